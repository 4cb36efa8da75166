// Loading the settings file into the library and the working copy at the
// start; saving everything once the sheet has been applied.
//
// The settings file is replaced in one step with the library's sections and
// the reader programs' sections together: the library saves into a staging
// file beside it, the programs' sections are added to that text, and the
// whole goes into the file's place at once. A failure, or a kill at any
// moment, leaves the old file whole. A file that exists but was not taken in
// whole at the start (unreadable, or holding values the library refused) is
// not saved over: the working copy does not hold all it said.
#include <string>

#include "ce/file.h"
#include "ce/resource.h"
#include "kx/settings_file_io.h"
#include "kxset.h"
#include "readerapps/error_message.h"

namespace kxset {

namespace {

constexpr char16_t kStagingSuffix[] = u".new";

void ShowError(ce::UINT id) { readerapps::ShowErrorMessage(State().instance, kProgramName, id); }

bool FileExists(const std::u16string& path) { return ce::GetFileAttributes(path) != ce::INVALID_FILE_ATTRIBUTES; }

// The library's sections and the programs' sections, in one replace.
int SaveSettingsFile(const std::u16string& path, const readerapps::ReaderProgramSettings& program) {
  const std::u16string staging = path + kStagingSuffix;
  int r = KXSaveConfigFile(staging.c_str());
  std::string text;
  if (r == KX_SUCCESS) r = kx::settings::ReadSettingsFile(staging, text);
  ce::DeleteFile(staging);
  if (r != KX_SUCCESS) return r;
  readerapps::AppendReaderSections(text, program);
  return kx::settings::ReplaceSettingsFile(path, text, nullptr);
}

}  // namespace

Program& State() {
  static Program program;
  return program;
}

bool LoadAllSettings() {
  Program& p = State();
  ce::HCURSOR previous = ce::SetCursor(ce::LoadCursor(nullptr, ce::IDC_WAIT));
  const bool found = readerapps::FindSettingsPath(&p.settings_path);
  if (!found) p.settings_path = std::u16string(readerapps::kNoSettingsPath);
  // A missing file is no failure: the library keeps what it has and the
  // programs' sections take their defaults.
  const bool exists = found && FileExists(p.settings_path);
  const int loaded = KXLoadConfigFile(p.settings_path.c_str());
  const int sections = readerapps::ReadReaderSections(p.settings_path, &p.settings.program);
  if (loaded == KX_BAD_PARAMETER || sections == KX_BAD_PARAMETER) ShowError(kStringBadParameter);
  p.file_kept = exists && (loaded != KX_SUCCESS || sections != readerapps::kSettingsOk);
  const int read = ReadAllSettings();
  ce::SetCursor(previous);
  if (read != 0) {
    ShowError(kStringReadFailed);
    return false;
  }
  return true;
}

bool SaveAllSettings(bool applied) {
  if (!applied) return true;
  if (WriteAllSettings() != 0) ShowError(kStringBadParameter);
  Program& p = State();
  std::u16string path;
  const bool found = readerapps::FindSettingsPath(&path);
  if (!found || p.file_kept || SaveSettingsFile(path, p.settings.program) != KX_SUCCESS) {
    ShowError(kStringWriteFailed);
    return false;
  }
  return true;
}

}  // namespace kxset
