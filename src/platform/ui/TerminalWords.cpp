/*
 * Keeps a process-wide map from lower-cased word to usage and handler, which Add, Remove, Usages
 * and Run share under one mutex. Run splits a line, picks "help" or the registered handler, copies
 * it out under the lock and runs it through AnswerWord, which turns a throw or an unsuccessful
 * action into one printed line and always completes its own action. RunSteps hands the steps to a
 * StepRun, which echoes and runs each one with the kProfileStep origin and, after a pending
 * answer, resumes in the context where the steps began. StartProfileSteps feeds the current
 * machine's ui steps to RunSteps.
 */
#include "platform/ui/TerminalWords.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <map>
#include <mutex>

#include "platform/async/ThreadPool.h"
#include "platform/machine/Machine.h"
#include "platform/runtime/Text.h"
#include "platform/ui/Terminal.h"

namespace pal {
namespace {

struct WordEntry {
  std::wstring usage;
  TerminalWords::HandlerWithOrigin handler;
};

struct WordRegistry {
  std::mutex mutex;
  std::map<std::wstring, WordEntry> words;  // guarded by mutex; keyed by the lower-case word
};

// Allocated on first use and never deleted, so no destructor runs on it at exit.
WordRegistry& Words() {
  static auto* registry = new WordRegistry();  // words may be run while the process exits
  return *registry;
}

// Only space, tab, CR and LF separate words; any other character, other Unicode spaces included,
// is part of a word.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

void PrintWordLine(const std::wstring& line) { Terminal::Current()->PrintLine(line); }

// "help" comes first, then each registered usage in word order; the action is already completed
// when returned.
IAsyncAction ListWords() {
  PrintWordLine(L"words:");
  for (const auto& usage : TerminalWords::Usages()) PrintWordLine(L"  " + usage);
  return MakeCompletedAction();
}

// Called here only inside catch blocks; the result is printed as eight hex digits, so 5 shows as
// 0x00000005.
void PrintFailure(const std::wstring& word) {
  PrintWordLine(
      fmt::format(L"{}: failed with 0x{:08X}: {}", word, static_cast<std::uint32_t>(CaughtHr()), CaughtMessage()));
}

// Runs one word, turning its failure into one printed line. (Written without coroutines: the platform
// library is also built by clang 14 for the fuzz targets, which cannot compile these coroutines there.)
IAsyncAction AnswerWord(std::wstring word, const TerminalWords::HandlerWithOrigin& handler,
                        const std::wstring& arguments, std::wstring_view origin) {
  // The returned action completes once on every path: at once when the handler threw or returned a
  // null action, else when the handler's action finishes with any status.
  auto [answered, completer] = MakePendingAction();
  auto done = std::make_shared<AsyncCompleter<void>>(std::move(completer));
  IAsyncAction action;
  try {
    // A throw is printed and then handled like a null action, so Run still answers true.
    action = handler(arguments, origin);
  } catch (...) {
    PrintFailure(word);
  }
  if (!action) {
    done->Complete();
    return answered;
  }
  action.Completed([done, word = std::move(word)](IAsyncAction finished, AsyncStatus status) {
    // GetResults is called only to bring the failure into a catch block for PrintFailure; if it
    // throws nothing, no line is printed.
    if (status != AsyncStatus::Completed) {
      try {
        finished.GetResults();
      } catch (...) {
        PrintFailure(word);
      }
    }
    done->Complete();
  });
  return answered;
}

// The profile's steps under way: each next step runs in the context where the steps began (that
// thread's queue, or the pool for a thread without one) once the previous one has answered.
class StepRun : public std::enable_shared_from_this<StepRun> {
 public:
  // A thread without a dispatcher queue leaves queue_ null, which sends every resumption to the
  // thread pool.
  StepRun(std::vector<std::wstring> steps, AsyncCompleter<void> done)
      : steps_(std::move(steps)), queue_(DispatcherQueue::GetForCurrentThread()), done_(std::move(done)) {}

  // Runs steps one after another while each answers at once, and returns after hooking Resume onto
  // the first one still pending; done_ completes when the steps run out or the queue has shut
  // down.
  void Next() {
    while (next_ < steps_.size()) {
      if (queue_ && queue_->IsShutDown()) break;
      // next_ advances before the step runs, so a resumption carries on with the step after it.
      const std::wstring step = steps_[next_++];
      PrintWordLine(L"> " + step);
      IAsyncAction answered;
      if (!TerminalWords::Run(step, &answered, TerminalWords::kProfileStep)) {
        PrintWordLine(L"(\"" + TerminalWords::Split(step).first + L"\" is not a known word; \"help\" lists them)");
        continue;
      }
      if (answered.Status() != AsyncStatus::Started) continue;  // answered at once: go straight on
      // The captured shared pointer keeps the run alive while its step is pending.
      answered.Completed([self = shared_from_this()](auto, auto) { self->Resume(); });
      return;
    }
    done_.Complete();
  }

 private:
  // Runs on whichever thread completed the step, and moves Next back to the starting context
  // instead of running it there.
  void Resume() {
    auto self = shared_from_this();
    if (!queue_) {
      ThreadPool::Submit([self] { self->Next(); });
      return;
    }
    // A queue that is gone ends the steps.
    if (!queue_->TryEnqueue([self] { self->Next(); })) done_.Complete();
  }

  const std::vector<std::wstring> steps_;
  std::size_t next_ = 0;  // used by one step at a time
  const std::shared_ptr<DispatcherQueue> queue_;
  AsyncCompleter<void> done_;
};

}  // namespace

void TerminalWords::Add(std::wstring word, std::wstring usage, Handler handler) {
  Add(std::move(word), std::move(usage),
      [handler = std::move(handler)](const std::wstring& arguments, std::wstring_view) { return handler(arguments); });
}

void TerminalWords::Add(std::wstring word, std::wstring usage, HandlerWithOrigin handler) {
  auto& registry = Words();
  std::lock_guard lock(registry.mutex);
  // Assigning replaces an entry under the same lower-cased key, so "Play" and "play" are one word.
  registry.words[ToLowerAscii(word)] = {std::move(usage), std::move(handler)};
}

void TerminalWords::Remove(std::wstring_view word) {
  // Declared before the lock, so the old handler is destroyed after the lock_guard has unlocked.
  WordEntry removed;  // released outside the lock
  auto& registry = Words();
  std::lock_guard lock(registry.mutex);
  if (auto it = registry.words.find(ToLowerAscii(word)); it != registry.words.end()) {
    removed = std::move(it->second);
    registry.words.erase(it);
  }
}

// Example: L"  play  42 x \t" gives begin 2, end 6, restBegin 8, restEnd 12, so {L"play", L"42
// x"}; a blank line gives two empty strings.
std::pair<std::wstring, std::wstring> TerminalWords::Split(std::wstring_view line) {
  std::size_t begin = 0;
  while (begin < line.size() && IsBlank(line[begin])) ++begin;
  std::size_t end = begin;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  std::size_t restBegin = end;
  while (restBegin < line.size() && IsBlank(line[restBegin])) ++restBegin;
  std::size_t restEnd = line.size();
  while (restEnd > restBegin && IsBlank(line[restEnd - 1])) --restEnd;
  return {std::wstring(line.substr(begin, end - begin)), std::wstring(line.substr(restBegin, restEnd - restBegin))};
}

std::vector<std::wstring> TerminalWords::Usages() {
  auto& registry = Words();
  std::lock_guard lock(registry.mutex);
  std::vector<std::wstring> usages{L"help: this list"};
  // An empty usage shows the word alone, in its lower-case form.
  for (const auto& [word, entry] : registry.words) usages.push_back(entry.usage.empty() ? word : entry.usage);
  return usages;
}

bool TerminalWords::Run(std::wstring_view line, IAsyncAction* done, std::wstring_view origin) {
  auto [word, arguments] = Split(line);
  if (word.empty()) return false;
  HandlerWithOrigin handler;
  // Checked before the registry, so an added word named "help" is never run here.
  if (EqualsIgnoreCase(word, L"help")) {
    handler = [](const std::wstring&, std::wstring_view) { return ListWords(); };
  } else {
    auto& registry = Words();
    std::lock_guard lock(registry.mutex);
    auto it = registry.words.find(ToLowerAscii(word));
    if (it == registry.words.end()) return false;
    // Copied under the lock and called after it is released, so a handler may add or remove words
    // without deadlocking.
    handler = it->second.handler;
  }
  auto answered = AnswerWord(std::move(word), handler, arguments, origin);
  if (done != nullptr) *done = std::move(answered);
  return true;
}

// The StepRun is owned only by the pointer here and those its pending completions hold; when every
// step answers at once it is freed on return.
IAsyncAction RunSteps(std::vector<std::wstring> steps) {
  auto [finished, done] = MakePendingAction();
  std::make_shared<StepRun>(std::move(steps), std::move(done))->Next();
  return finished;
}

void StartProfileSteps() {
  auto steps = CurrentMachine()->ui.steps;
  if (steps.empty()) return;
  RunSteps(std::move(steps));  // runs on by itself; it never fails
}

}  // namespace pal
