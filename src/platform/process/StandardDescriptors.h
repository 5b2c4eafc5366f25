// The three standard descriptors of a program. A program started with one of them closed would hand
// that number to the first file or pipe it opens, and its own status lines would then land there (a
// settings file, the pipe of the close signals). Each program makes them valid first of all, from a
// constructor that runs ahead of every static initialiser. Any thread; async-signal-safe.
#pragma once

namespace pal {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is not open (read-only for 0, write-only for
// 1 and 2); open ones are left as they are. Nothing is reported: a process without /dev/null has no
// better place to put them.
void OpenClosedStandardDescriptors();

}  // namespace pal
