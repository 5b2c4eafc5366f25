// Costs of the asynchrony that the shell leans on: awaiting a finished operation, a hop to the UI
// queue and back, a thread-pool hop, enqueue-to-run latency on an idle queue, and the CPU an idle
// queue burns (none: its loop blocks).
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/async/Async.h"
#include "platform/async/DispatcherQueue.h"

using namespace pal;

namespace {

// A dispatcher queue on its own thread, playing the UI thread.
struct UiQueue {
  UiQueue() : controller(DispatcherQueueController::CreateOnDedicatedThread()) {}
  ~UiQueue() { controller->ShutdownQueueAsync().get(); }
  std::shared_ptr<DispatcherQueue> Queue() const { return controller->DispatcherQueue(); }
  std::shared_ptr<DispatcherQueueController> controller;
};

IAsyncOperation<int> AwaitFinished(IAsyncOperation<int> operation) { co_return co_await operation; }

IAsyncAction HopToQueueAndBack(std::shared_ptr<DispatcherQueue> queue) {
  // Named first: g++ 12 miscompiles a co_await inside an if condition (the resumed frame is corrupt).
  const bool onQueue = co_await resume_foreground(queue);
  if (!onQueue) throw HResultError(E_UNEXPECTED);
}

IAsyncAction HopToThreadPool() { co_await resume_background(); }

void BM_AwaitFinishedOperation(benchmark::State& state) {
  const auto finished = MakeCompletedOperation(42);
  for (auto _ : state) benchmark::DoNotOptimize(AwaitFinished(finished).GetResults());
}
BENCHMARK(BM_AwaitFinishedOperation);

// From a thread without a queue to the UI queue, and the waiting thread woken by the completion.
void BM_HopToUiQueueAndBack(benchmark::State& state) {
  UiQueue ui;
  for (auto _ : state) HopToQueueAndBack(ui.Queue()).get();
}
BENCHMARK(BM_HopToUiQueueAndBack)->UseRealTime();

void BM_ThreadPoolHop(benchmark::State& state) {
  for (auto _ : state) HopToThreadPool().get();
}
BENCHMARK(BM_ThreadPoolHop)->UseRealTime();

// From TryEnqueue on another thread to the first line of the handler, with the queue's loop asleep
// (parked on its condition variable) before each enqueue. Reports the median and the 99th percentile.
void BM_EnqueueToRunOnIdleQueue(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  UiQueue ui;
  std::vector<double> samples;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // let the loop go back to sleep
    std::promise<Clock::time_point> ran;
    auto ranAt = ran.get_future();
    const auto enqueuedAt = Clock::now();
    ui.Queue()->TryEnqueue([&ran] { ran.set_value(Clock::now()); });
    const std::chrono::duration<double> latency = ranAt.get() - enqueuedAt;
    state.SetIterationTime(latency.count());
    samples.push_back(latency.count() * 1e6);
  }
  std::sort(samples.begin(), samples.end());
  state.counters["median_us"] = samples[samples.size() / 2];
  state.counters["p99_us"] = samples[samples.size() * 99 / 100];
}
BENCHMARK(BM_EnqueueToRunOnIdleQueue)->UseManualTime()->Iterations(3000);

double ThreadCpuMicroseconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

double ProcessCpuMicroseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto us = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) * 1e6 + static_cast<double>(tv.tv_usec); };
  return us(usage.ru_utime) + us(usage.ru_stime);
}

// One second of an idle queue (optionally with a timer due in an hour): the CPU time its thread and the
// whole process use meanwhile. A polling loop would show milliseconds; a blocked one shows (almost) zero.
void BM_IdleQueueCpuPerSecond(benchmark::State& state) {
  UiQueue ui;
  std::shared_ptr<DispatcherQueueTimer> timer;
  if (state.range(0) != 0) {
    timer = ui.Queue()->CreateTimer();
    timer->Interval(std::chrono::hours(1));
    timer->Start();
  }
  std::promise<clockid_t> clock;
  ui.Queue()->TryEnqueue([&clock] {
    clockid_t id{};
    pthread_getcpuclockid(pthread_self(), &id);
    clock.set_value(id);
  });
  const clockid_t queueClock = clock.get_future().get();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  double queueCpu = 0, processCpu = 0;
  for (auto _ : state) {
    const double queueBefore = ThreadCpuMicroseconds(queueClock), processBefore = ProcessCpuMicroseconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    queueCpu += ThreadCpuMicroseconds(queueClock) - queueBefore;
    processCpu += ProcessCpuMicroseconds() - processBefore;
  }
  if (timer) timer->Stop();
  state.counters["queue_thread_cpu_us"] = queueCpu / static_cast<double>(state.iterations());
  state.counters["process_cpu_us"] = processCpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleQueueCpuPerSecond)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("timer_pending")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
