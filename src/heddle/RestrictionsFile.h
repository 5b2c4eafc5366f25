// The per-app restrictions file in the machine-wide program-data folder: where it lives, how it is read
// back (its content counts only when the Administrators group owns it) and how it is stored. Heddle's
// one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/process/Win32Types.h"
#include "platform/runtime/Json.h"
#include "platform/win32/KernelHandles.h"

namespace Heddle {

// A document of one small object per user never comes near this. A trusted file that is larger cannot be
// read, and the run stops: taking it as empty would throw away every other user's member.
inline constexpr std::int64_t kMaxRestrictionsFileBytes = 8 * 1024 * 1024;

// What a run found at the file's path before it writes. The file stays held (opened sharing nothing)
// until the new text replaces it, so no other run can replace it in between: a member that another run
// wrote at the same moment is either read here or makes this run's write fail, never silently lost.
struct StoredRestrictions {
  // False when nothing may be written: a file of the administrators that cannot be read whole (larger
  // than the bound, or a read that failed or came short), or a path that could not be opened safely (a
  // link, anything but a regular file, a folder of another owner or that others can write, a file that
  // another handle holds).
  bool readable = true;
  // The stored text (UTF-16LE bytes as text, an odd last byte dropped); empty when there is no file, or
  // another owner has it.
  std::wstring text;
  pal::unique_handle held;  // the open file, or nothing when none could be opened
};
struct StoredRestrictionsDocument {
  pal::JsonObjectPtr document;  // null when the file was not readable
  pal::unique_handle held;
};

// <program data>\Zelvin\<app>.Restrictions for the three apps that have one, else empty.
std::wstring GetRestrictionsFilePath();
StoredRestrictions ReadRestrictionsFile();
// The whole text of an open file: false when it is larger than the bound or the read fails or comes short.
bool ReadWholeRestrictionsFile(pal::HANDLE file, std::wstring& text);
// The stored document, or an empty object when there is none or it is no JSON object.
StoredRestrictionsDocument LoadRestrictionsDocument();
// The bytes of a stored file as text (UTF-16LE code units, an odd last byte dropped, a byte-order mark
// kept), and a stored text as a document (an empty object for empty text or anything but a JSON object).
std::wstring RestrictionsTextFromBytes(std::string_view bytes);
pal::JsonObjectPtr RestrictionsDocumentFromText(std::wstring_view text);
// Whether the open file's owner is BUILTIN\Administrators.
bool IsOwnedByAdministrators(pal::HANDLE file);
// Stores the text at path as UTF-16LE without byte-order mark or terminator, replacing the whole file
// that the read held (held: nothing when there was none), with the safeguards of an elevated writer (see
// SecureFileReplace.h). False when nothing was written, also for a text that would make the file larger
// than the read bound.
bool StoreRestrictionsText(const std::wstring& path, pal::HANDLE held, std::wstring_view text);

}  // namespace Heddle
