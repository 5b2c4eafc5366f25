#include "tools/korvo-settings/JumpListCommand.h"

#include "platform/machine/Machine.h"
#include "platform/runtime/Text.h"
#include "platform/ui/JumpListFile.h"

namespace korvo_tools {

void PrintJumpList(const std::wstring& familyName, std::ostream& out) {
  const auto stored = pal::ReadStoredJumpList(familyName);
  const auto machine = pal::CurrentMachine();
  // Until the first save, the platform answers with the machine's own list.
  const pal::JumpListData& list = stored ? *stored : machine->jumpList.prefill;
  out << "Source\t"
      << (stored ? pal::ForTerminal(pal::JumpListFilePath(familyName).string()) : "machine profile (never saved)")
      << '\n';
  out << "SystemGroupKind\t" << pal::JumpListSystemGroupKindName(list.systemGroupKind) << '\n';
  for (const auto& item : list.items) {
    if (item.kind == pal::JumpListItemKind::Separator) {
      out << "Separator\n";
      continue;
    }
    out << "Arguments";
    for (const auto* text : {&item.arguments, &item.displayName, &item.description, &item.groupName}) {
      std::string field = pal::ToUtf8(*text);
      // One entry stays on one line whatever its texts hold, and its fields apart; read by a person, a
      // tab or line break is as good as a space. Nothing else of the file reaches the terminal raw.
      for (char& c : field)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
      out << '\t' << pal::ForTerminal(field);
    }
    out << '\n';
  }
}

}  // namespace korvo_tools
