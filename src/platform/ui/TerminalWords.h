// Words that a person types on the terminal, and the same as steps of the machine profile for runs
// without one: a process-wide registry where a unit adds a word with its handler, and the runners of a
// typed line and of the profile's list of steps. A handler gets the rest of the line and answers with an
// action that completes once the word's answer is printed; it runs on the thread that runs the line
// (the terminal's reader for typed lines, the UI thread for the profile's steps) and switches thread
// itself where it must. A failure of a word is printed as one line; it never ends the program.
// Any thread may add, remove or run words.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/async/Async.h"

namespace pal {

class TerminalWords {
 public:
  using Handler = std::function<IAsyncAction(const std::wstring& arguments)>;
  // A handler that is also told where the line came from: kTyped or kProfileStep.
  using HandlerWithOrigin = std::function<IAsyncAction(const std::wstring& arguments, std::wstring_view origin)>;
  static constexpr std::wstring_view kTyped = L"typed on the terminal";
  static constexpr std::wstring_view kProfileStep = L"from the profile's steps";

  // Adds a word (matched ignoring case), or replaces the handler of one added before. usage is shown by
  // "help", e.g. L"play <id>: start playback of an item".
  static void Add(std::wstring word, std::wstring usage, Handler handler);
  static void Add(std::wstring word, std::wstring usage, HandlerWithOrigin handler);
  static void Remove(std::wstring_view word);

  // Runs a line's word with the rest of the line. False when the line is empty or its word is unknown
  // (nothing runs); otherwise done, when given, completes after the word has answered, never with an
  // error. "help" is always known: it lists the words.
  // origin says where the line came from, for the words that tell it.
  static bool Run(std::wstring_view line, IAsyncAction* done = nullptr, std::wstring_view origin = kTyped);

  // A line's word and the rest of it, both without surrounding blanks.
  static std::pair<std::wstring, std::wstring> Split(std::wstring_view line);
  // The usages of every word, sorted by word.
  static std::vector<std::wstring> Usages();
};

// Runs the steps in order, each after the previous one has answered. Each step is echoed as "> step"; an
// unknown word is reported in one line and the next step runs. Stops early when the calling thread's
// dispatcher queue has shut down.
IAsyncAction RunSteps(std::vector<std::wstring> steps);

// What the platform does after the launch: runs the current machine's profile steps ("ui" / "steps").
void StartProfileSteps();

}  // namespace pal
