// Runs a test body in a forked child process, so that the process-wide computed-once values (package
// identity, application names, the resource loader) start empty and whatever the body computes dies with
// the child. Call it from the test's thread before starting other threads.
#pragma once

#include <functional>

namespace testing_support {

// The child's assertion failures are printed by the child and fail the calling test through its exit
// status; an exception escaping the body fails it too, and so does a body still running after two
// minutes, which is killed.
void InFreshProcess(const std::function<void()>& body);

}  // namespace testing_support
