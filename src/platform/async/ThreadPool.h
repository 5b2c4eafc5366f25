// The process's thread pool. Work may block (a redirect waits on another process, a player stop waits
// up to seconds), so the pool grows a thread whenever every thread is busy, up to a generous bound.
// Threads live until the process ends.
#pragma once

#include "platform/async/UniqueFunction.h"

namespace pal {

class ThreadPool {
 public:
  using WorkItem = UniqueFunction<void()>;

  // Queues work for a pool thread. Never refuses.
  static void Submit(WorkItem work);
  static bool IsPoolThread();
  // Runs the work at once when called on a pool thread (which may block), else submits it.
  static void RunHereOrSubmit(WorkItem work);
};

}  // namespace pal
