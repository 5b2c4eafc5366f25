#include "support/TempDir.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace testing_support {

namespace {

constexpr const char* kRunFolderPrefix = "korvo-test-";

// Whether the temporary folder is a run folder: a test program's own, or its parent's for a child such as a
// death test's, which execs the program afresh and makes its folders in its parent's.
bool InRunFolder() {
  std::error_code ec;
  return std::filesystem::temp_directory_path(ec).filename().string().starts_with(kRunFolderPrefix);
}

// Every temporary folder of a test program lies in one folder of the run, which the program removes as it
// ends. Its children inherit the folder as TMPDIR, so that what a child cannot remove itself goes with it,
// as the folders of a death test's child that ends through fail-fast before its fixture is destroyed.
class RunFolder {
 public:
  RunFolder() {
    if (InRunFolder()) return;
    std::string pattern =
        (std::filesystem::temp_directory_path() / (kRunFolderPrefix + std::string("XXXXXX"))).string();
    if (mkdtemp(pattern.data()) == nullptr) return;  // each folder is then made beside the others, as before
    path_ = pattern;
    owner_ = ::getpid();
    ::setenv("TMPDIR", pattern.c_str(), 1);
  }
  ~RunFolder() {
    // A forked child that ends through exit() runs this too: the folder is its parent's to remove.
    if (path_.empty() || ::getpid() != owner_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

 private:
  std::filesystem::path path_;
  pid_t owner_ = -1;
};

// Made before main, while the program has no other thread that could read the environment meanwhile.
const RunFolder runFolder;

}  // namespace

TempDir::TempDir() {
  // Inside a run folder the name is short: the paths of the instance's sockets below it must fit in an
  // address (107 bytes).
  const std::string name = InRunFolder() ? "XXXXXX" : kRunFolderPrefix + std::string("XXXXXX");
  std::string pattern = (std::filesystem::temp_directory_path() / name).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(std::string_view name, std::string_view text) const {
  const auto file = path_ / name;
  WriteText(file, text);
  return file;
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace testing_support
