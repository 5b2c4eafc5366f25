/*
 * Produces and parses command lines by the platform's quoting rules. GetCommandLineW reads this
 * process's arguments from /proc/self/cmdline once, quotes them with BuildCommandLine and caches
 * the text. A ScopedCommandLine can publish a replacement text through an atomic pointer.
 * SplitCommandLine reverses the quoting, and CommandLineToArgvW packs its result into one malloc
 * block that LocalFree releases.
 */
#include "platform/process/CommandLine.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/runtime/BoundedRead.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/FileDescriptor.h"
#include "platform/runtime/Text.h"

namespace pal {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Linux starts no program whose arguments and environment together pass a quarter of its stack limit or
// 6 MiB, whichever is less: no real command line comes near this bound, which only keeps a damaged answer
// from exhausting memory.
constexpr std::size_t kMaxCommandLineBytes = 16 * 1024 * 1024;

// Read with plain calls: a file stream would construct the C++ locale, which a short run never needs.
std::string ReadProcessFile(const char* path) {
  // A file that cannot be opened yields empty text, which ReadOwnArguments replaces with a default
  // name.
  const FileDescriptor fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return {};
  // A failed read, or one past the bound, ends the text as the end of the file would.
  return ReadBounded(fd.get(), kMaxCommandLineBytes).bytes;
}

std::vector<std::wstring> ReadOwnArguments() {
  const std::string bytes = ReadProcessFile("/proc/self/cmdline");
  std::vector<std::wstring> argv;
  std::size_t start = 0;
  while (start < bytes.size()) {
    // Each NUL ends an argument; a last piece without a NUL still counts, and at npos the substr
    // length clamps to the rest. Both "a\0b\0" and "a\0b" give a, b.
    const auto end = bytes.find('\0', start);
    argv.push_back(FromUtf8(std::string_view(bytes).substr(start, end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Keeps argv[0] present even when nothing could be read.
  if (argv.empty()) argv.push_back(L"korvo");
  return argv;
}

std::wstring OwnProgramPath() {
  char path[4096];
  // readlink writes no NUL, so only the n bytes returned are used; a failure (-1) or an empty
  // answer falls back to the default name.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return n > 0 ? FromUtf8(std::string_view(path, static_cast<std::size_t>(n))) : std::wstring(L"korvo");
}

std::atomic<const std::wstring*> g_replaced{nullptr};

}  // namespace

const wchar_t* GetCommandLineW() {
  // Checked on every call, so a scope takes effect even after the cached text exists.
  if (const std::wstring* replaced = g_replaced.load()) return replaced->c_str();
  static const std::wstring commandLine = BuildCommandLine(ReadOwnArguments());
  return commandLine.c_str();
}

ScopedCommandLine::ScopedCommandLine(std::wstring text)
    : text_(std::move(text)), previous_(g_replaced.exchange(&text_)) {}

ScopedCommandLine::~ScopedCommandLine() { g_replaced.store(previous_); }

std::wstring QuoteCommandLineArgument(std::wstring_view argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
    return std::wstring(argument);
  std::wstring out = L"\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < argument.size() && argument[i] == L'\\') ++i, ++backslashes;
    if (i == argument.size()) {
      out.append(backslashes * 2, L'\\');  // they stand before the closing quote
      break;
    }
    if (argument[i] == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    out += argument[i];
  }
  out += L'"';
  return out;
}

std::wstring BuildCommandLine(const std::vector<std::wstring>& argv) {
  std::wstring out;
  if (!argv.empty()) {
    std::wstring program;
    // Quotes are dropped because the splitter reads a quoted program only up to the next quote,
    // with no escapes.
    for (wchar_t c : argv[0])
      if (c != L'"') program += c;
    // An empty program becomes "" so it still takes the first position.
    const bool quote = program.empty() || program.find_first_of(L" \t") != std::wstring::npos;
    out = quote ? L"\"" + program + L"\"" : program;
  }
  for (std::size_t i = 1; i < argv.size(); ++i) {
    out += L' ';
    out += QuoteCommandLineArgument(argv[i]);
  }
  return out;
}

std::vector<std::wstring> SplitCommandLine(std::wstring_view s) {
  std::vector<std::wstring> argv;
  std::size_t pos = 0;
  const std::size_t n = s.size();

  std::wstring program;
  if (n > 0 && s[0] == L'"') {
    const auto close = s.find(L'"', 1);
    program = std::wstring(s.substr(1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1));
    // An unclosed quote takes the rest of the text; text right after a closing quote starts the
    // first argument with no blank needed.
    pos = close == std::wstring_view::npos ? n : close + 1;
  } else {
    while (pos < n && !IsBlank(s[pos])) program += s[pos++];
  }
  // Always pushed, even when empty, so the result has at least one element.
  argv.push_back(std::move(program));

  for (;;) {
    while (pos < n && IsBlank(s[pos])) ++pos;
    if (pos >= n) break;
    std::wstring current;
    bool quoted = false;
    while (pos < n) {
      const wchar_t c = s[pos];
      if (IsBlank(c) && !quoted) break;
      if (c == L'\\') {
        std::size_t backslashes = 0;
        while (pos < n && s[pos] == L'\\') ++pos, ++backslashes;
        // Example: \\" gives one backslash and leaves the quote to toggle quoting; \\\" gives one
        // backslash and a literal quote.
        if (pos < n && s[pos] == L'"') {
          current.append(backslashes / 2, L'\\');
          if (backslashes % 2 == 1) {
            current += L'"';
            ++pos;
          }
        } else {
          current.append(backslashes, L'\\');
        }
        continue;
      }
      if (c == L'"') {
        // Example: "a""b" gives a"b: the pair adds a quote and closes, and the last quote reopens
        // until the end.
        if (quoted && pos + 1 < n && s[pos + 1] == L'"') {
          current += L'"';
          pos += 2;
          quoted = false;
          continue;
        }
        quoted = !quoted;
        ++pos;
        continue;
      }
      current += c;
      ++pos;
    }
    // A lone "" still yields an empty argument.
    argv.push_back(std::move(current));
  }
  return argv;
}

wchar_t** CommandLineToArgvW(const wchar_t* commandLine, int* numArgs) {
  if (numArgs == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::wstring_view text = commandLine == nullptr ? std::wstring_view() : std::wstring_view(commandLine);
  const std::vector<std::wstring> argv =
      text.empty() ? std::vector<std::wstring>{OwnProgramPath()} : SplitCommandLine(text);

  std::size_t characters = 0;
  for (const auto& arg : argv) characters += arg.size() + 1;
  // The pointer array, with one extra slot for the terminating null, comes first, and the
  // characters follow it. For {"p","ab"} that is 3 pointers and 5 wide characters.
  const std::size_t pointerBytes = (argv.size() + 1) * sizeof(wchar_t*);
  auto* block = static_cast<unsigned char*>(std::malloc(pointerBytes + characters * sizeof(wchar_t)));
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto** pointers = reinterpret_cast<wchar_t**>(block);
  auto* chars = reinterpret_cast<wchar_t*>(block + pointerBytes);
  for (std::size_t i = 0; i < argv.size(); ++i) {
    pointers[i] = chars;
    std::memcpy(chars, argv[i].c_str(), (argv[i].size() + 1) * sizeof(wchar_t));
    chars += argv[i].size() + 1;
  }
  pointers[argv.size()] = nullptr;
  *numArgs = static_cast<int>(argv.size());
  return pointers;
}

void* LocalFree(void* memory) {
  // Matches the malloc in CommandLineToArgvW and always answers null.
  std::free(memory);
  return nullptr;
}

}  // namespace pal
