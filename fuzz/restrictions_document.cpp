// Heddle's reader of a stored restrictions file on any bytes: it must give a document without fault,
// and what Heddle would write back from it must read back as the same document.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "heddle/RestrictionsFile.h"
#include "platform/runtime/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto document = Heddle::RestrictionsDocumentFromText(Heddle::RestrictionsTextFromBytes(bytes));
  if (!document) __builtin_trap();
  document->SetNamedValue(L"S-1-5-21-1-2-3-1001", pal::JsonObject::Create());
  const std::wstring written = document->Stringify();
  // The file's bytes of that text, read back.
  const auto again = Heddle::RestrictionsDocumentFromText(Heddle::RestrictionsTextFromBytes(pal::ToUtf16Le(written)));
  if (again->Stringify() != written) __builtin_trap();
  return 0;
}
