// The only identity by which instances of the program find each other. A header of its own, free of
// any other, so that whatever speaks to a running instance (the entry, the tests) names the same key.
#pragma once

namespace AppCommon {

inline constexpr const wchar_t* kSingleInstanceKey = L"Korvo-{6D2A9E41-3B7C-4F08-A5D2-91C4E7B03F6A}";

}  // namespace AppCommon
