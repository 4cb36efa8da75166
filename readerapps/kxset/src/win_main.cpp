// Start: the library's connection, the settings loaded, the sheet, the save
// once the sheet was applied, and the connection closed again.
#include "ce/process.h"
#include "ce/resource.h"
#include "kxset.h"
#include "readerapps/error_message.h"

namespace kxset {

ce::DWORD WinMain(ce::HINSTANCE instance) {
  Program& p = State();
  p.instance = instance;
  if (KXConnect() != KX_SUCCESS) {
    readerapps::ShowErrorMessage(instance, kProgramName, kStringConnectFailed);
    return 0;
  }
  LoadAllSettings();
  RunSettingsSheet();
  SaveAllSettings(p.apply_seen);
  KXDisconnect();
  return 0;
}

}  // namespace kxset

int main(int argc, char** argv) {
  return ce::RunProgram(argc, argv, u"KXSet",
                        [](const std::u16string&) { return kxset::WinMain(ce::ProgramInstance()); });
}
