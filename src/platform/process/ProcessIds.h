// Process ids that outlive their process in a name: a writer puts its id into the names of its temporary
// files, and a later writer reads it back to tell a leftover of a killed writer from a write under way.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace pal {

// The decimal number at the front of text, taken off it: one to nine digits, enough for every process
// id; nothing, with text unchanged, when text does not begin with a digit or a tenth digit follows.
std::optional<pid_t> TakeDecimal(std::string_view& text);

// Whether no process has the id any more. A process of another user counts as running.
bool ProcessHasEnded(pid_t pid);

}  // namespace pal
