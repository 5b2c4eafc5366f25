// The per-app restrictions file in the machine-wide program-data folder: where it lives, how it is read
// back (its content counts only when the Administrators group owns it) and how it is stored. Heddle's
// one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/Json.h"
#include "platform/process/Win32Types.h"

// Larger files are read as empty: a document of one small object per user never comes near this.
inline constexpr std::int64_t kMaxRestrictionsFileBytes = 8 * 1024 * 1024;

// <program data>\Zelvin\<app>.Restrictions for the three apps that have one, else empty.
std::wstring GetRestrictionsFilePath();
// The whole stored text (UTF-16LE bytes as text, an odd last byte dropped), or empty on any failure.
std::wstring ReadRestrictionsFile();
// The stored document, or an empty object when there is none or it is no JSON object.
pal::JsonObjectPtr LoadRestrictionsDocument();
// The bytes of a stored file as text (UTF-16LE code units, an odd last byte dropped, a byte-order mark
// kept), and a stored text as a document (an empty object for empty text or anything but a JSON object).
std::wstring RestrictionsTextFromBytes(std::string_view bytes);
pal::JsonObjectPtr RestrictionsDocumentFromText(std::wstring_view text);
// Whether the open file's owner is BUILTIN\Administrators.
bool IsOwnedByAdministrators(pal::HANDLE file);
// Stores the text at path as UTF-16LE without byte-order mark or terminator, replacing the whole file,
// with the safeguards of an elevated writer (see SecureFileReplace.h). False when nothing was written.
bool StoreRestrictionsText(const std::wstring& path, std::wstring_view text);
