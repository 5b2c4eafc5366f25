// A fresh temporary folder for one test, removed with everything in it at the end of the scope.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Writes text to a file of that name in the folder and answers its path.
  std::filesystem::path Write(std::string_view name, std::string_view text) const;

 private:
  std::filesystem::path path_;
};

// The whole content of a file as bytes (empty when it cannot be read).
std::string ReadText(const std::filesystem::path& file);

// Replaces the file's content with text, creating the folders above it; throws when it cannot.
void WriteText(const std::filesystem::path& file, std::string_view text);

}  // namespace testing_support
