// The process command line in the platform's form: one text in which the program's arguments are quoted
// by the platform's rules, and the platform's splitter that turns such a text back into arguments.
// Pure functions, except GetCommandLineW, which reads this process's arguments once (tests may put
// another text in their place with ScopedCommandLine).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pal {

// This process's command line: its arguments (as the system started it) quoted so that
// CommandLineToArgvW splits the text back into the same arguments. Valid for the life of the process.
const wchar_t* GetCommandLineW();

// For tests: GetCommandLineW answers text while the object lives (set it before the code under test
// runs on other threads). Scopes nest; the pointer handed out stays valid until the scope ends.
class ScopedCommandLine {
 public:
  explicit ScopedCommandLine(std::wstring text);
  ~ScopedCommandLine();
  ScopedCommandLine(const ScopedCommandLine&) = delete;
  ScopedCommandLine& operator=(const ScopedCommandLine&) = delete;

 private:
  std::wstring text_;
  const std::wstring* previous_;
};

// One argument quoted by the platform's rules: unchanged when it has no blank, tab, line feed, vertical
// tab or quote and is not empty; otherwise in quotes, with each quote escaped by a backslash and the
// backslashes in front of a quote (or of the closing quote) doubled.
std::wstring QuoteCommandLineArgument(std::wstring_view argument);
// The program path first (the platform reads it up to the next quote, so it is quoted when it holds a
// blank or tab, and cannot carry a quote: quotes in it are left out), then the quoted arguments.
std::wstring BuildCommandLine(const std::vector<std::wstring>& argv);

// The platform's split. The program is read without escapes: up to the next quote when it begins with
// one, else up to the first blank or tab. The arguments are separated by blanks and tabs outside quotes;
// 2n backslashes before a quote give n backslashes and the quote opens or closes a quoted part, 2n+1 give
// n backslashes and a literal quote, other backslashes are literal; inside a quoted part, two quotes give
// one literal quote and end the quoted part.
std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);

// CommandLineToArgvW: the split as one allocation of *numArgs pointers, released with LocalFree. An
// empty text yields the program's own path. Null (with ERROR_INVALID_PARAMETER) when numArgs is null.
wchar_t** CommandLineToArgvW(const wchar_t* commandLine, int* numArgs);
// Releases what CommandLineToArgvW gave; answers null.
void* LocalFree(void* memory);

}  // namespace pal
