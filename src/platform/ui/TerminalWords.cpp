#include "platform/ui/TerminalWords.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <map>
#include <mutex>

#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/ui/Terminal.h"

namespace pal {
namespace {

struct WordEntry {
  std::wstring usage;
  TerminalWords::Handler handler;
};

struct WordRegistry {
  std::mutex mutex;
  std::map<std::wstring, WordEntry> words;  // guarded by mutex; keyed by the lower-case word
};

WordRegistry& Words() {
  static auto* registry = new WordRegistry();  // words may be run while the process exits
  return *registry;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring Lower(std::wstring_view text) {
  std::wstring lower(text);
  for (auto& c : lower)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return lower;
}

void PrintWordLine(const std::wstring& line) { Terminal::Current()->PrintLine(line); }

IAsyncAction ListWords() {
  PrintWordLine(L"words:");
  for (const auto& usage : TerminalWords::Usages()) PrintWordLine(L"  " + usage);
  co_return;
}

// Runs one word, turning its failure into one printed line.
IAsyncAction AnswerWord(std::wstring word, TerminalWords::Handler handler, std::wstring arguments) {
  try {
    co_await handler(arguments);
  } catch (...) {
    PrintWordLine(fmt::format(L"{}: failed with 0x{:08X}: {}", word, static_cast<std::uint32_t>(CaughtHr()), CaughtMessage()));
  }
}

bool QueueHasShutDown() {
  const auto queue = DispatcherQueue::GetForCurrentThread();
  return queue && queue->IsShutDown();
}

}  // namespace

void TerminalWords::Add(std::wstring word, std::wstring usage, Handler handler) {
  auto& registry = Words();
  std::lock_guard lock(registry.mutex);
  registry.words[Lower(word)] = {std::move(usage), std::move(handler)};
}

void TerminalWords::Remove(std::wstring_view word) {
  WordEntry removed;  // released outside the lock
  auto& registry = Words();
  std::lock_guard lock(registry.mutex);
  if (auto it = registry.words.find(Lower(word)); it != registry.words.end()) {
    removed = std::move(it->second);
    registry.words.erase(it);
  }
}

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
  for (const auto& [word, entry] : registry.words) usages.push_back(entry.usage.empty() ? word : entry.usage);
  return usages;
}

bool TerminalWords::Run(std::wstring_view line, IAsyncAction* done) {
  auto [word, arguments] = Split(line);
  if (word.empty()) return false;
  Handler handler;
  if (EqualsIgnoreCase(word, L"help")) {
    handler = [](const std::wstring&) { return ListWords(); };
  } else {
    auto& registry = Words();
    std::lock_guard lock(registry.mutex);
    auto it = registry.words.find(Lower(word));
    if (it == registry.words.end()) return false;
    handler = it->second.handler;
  }
  auto answered = AnswerWord(std::move(word), std::move(handler), std::move(arguments));
  if (done != nullptr) *done = std::move(answered);
  return true;
}

IAsyncAction RunSteps(std::vector<std::wstring> steps) {
  for (const auto& step : steps) {
    if (QueueHasShutDown()) co_return;
    PrintWordLine(L"> " + step);
    IAsyncAction answered;
    if (!TerminalWords::Run(step, &answered)) {
      PrintWordLine(L"(\"" + TerminalWords::Split(step).first + L"\" is not a known word; \"help\" lists them)");
      continue;
    }
    try {
      co_await answered;
    } catch (...) {
      co_return;  // the answer could not come back to this thread: its queue is gone
    }
  }
}

void StartProfileSteps() {
  auto steps = CurrentMachine()->ui.steps;
  if (steps.empty()) return;
  RunSteps(std::move(steps));  // runs on by itself; it never fails
}

}  // namespace pal
