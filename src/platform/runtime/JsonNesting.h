// How deep both JSON readers let objects and arrays nest: the object model's parser (Json.h: heddle's
// restrictions file, toast arguments) and the reader of outside input (JsonInput.h: machine profiles,
// resource files, settings files, jump lists, activation descriptions).
#pragma once

#include <cstddef>

namespace pal {

// Deep enough for every document of ours: the deepest, a settings file, nests under 70 levels (32
// containers of two levels each, under its root); heddle's restrictions file nests three. Shallow enough
// that nothing that walks a document recursively (the writer, the object model's destructors, a section
// copied from a profile) can run out of stack, on any thread and under the sanitizers.
constexpr std::size_t kMaxJsonNesting = 100;

}  // namespace pal
