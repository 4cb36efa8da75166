#include "mirrel/transfer_script.h"

#include "ce/file.h"
#include "ce/text.h"
#include "kirp/split_path.h"
#include "mirrel/dump_record.h"
#include "mirrel/file_sets.h"

namespace mirrel {

namespace {

constexpr std::size_t kScriptPathMax = 254;  // characters
constexpr std::size_t kDumpPathMax = 127;    // bytes

std::string Quoted(const std::string& path) {
  return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

std::string LineOf(const std::string& path) { return "/SO " + Quoted(path) + " " + Quoted(path) + "\r\n"; }

// The files (not folders) of the temporary folder.
std::vector<std::u16string> TempFiles(const Paths& paths) {
  std::vector<std::u16string> files;
  ce::WIN32_FIND_DATA d{};
  const ce::HANDLE find = ce::FindFirstFile(paths.temp + u"\\*.*", &d);
  if (!ce::IsValidHandle(find)) return files;
  do {
    if (!(d.dwFileAttributes & ce::FILE_ATTRIBUTE_DIRECTORY)) files.push_back(d.cFileName);
  } while (ce::FindNextFile(find, &d));
  ce::FindClose(find);
  return files;
}

// Deletes a temporary file, read-only or not.
void DeleteTemp(const std::u16string& path) {
  ce::SetFileAttributes(path, ce::FILE_ATTRIBUTE_NORMAL);
  ce::DeleteFile(path);
}

// The name a start-up file is moved aside to: in \Windows, its three-letter
// extension replaced by "#$%" (the move-aside rule of the set).
std::optional<std::u16string> AsideName(const std::u16string& name) {
  auto narrow = ce::Utf16ToCp932(u"\\Windows\\" + name);
  if (!narrow) return std::nullopt;
  return ce::Cp932ToUtf16(kirp::MoveAsideName(*narrow));
}

// Why an entry that the walk or its script line refused cannot be carried.
UncarriedEntry Uncarried(const std::u16string& path) {
  return {path, ce::Utf16ToCp932(path) ? UncarriedEntry::Why::kTooLong : UncarriedEntry::Why::kNoCodePageForm};
}

}  // namespace

bool ScriptLine(const Paths& paths, const std::u16string& path, std::string* line) {
  line->clear();
  if (path.size() > 4 && path.substr(path.size() - 4) == u".#$%") return true;
  if (path.size() > kScriptPathMax) return false;
  const std::size_t cut = path.rfind(u'\\');
  std::u16string listed = path;
  if (cut != std::u16string::npos && path.substr(0, cut) == kStartupFolder) {
    listed = paths.temp + path.substr(cut);
    if (listed.size() > kScriptPathMax) return false;
    // A copy that fails is listed all the same: the transfer reports the missing file.
    ce::CreateDirectory(paths.temp);
    ce::SetFileAttributes(listed, ce::FILE_ATTRIBUTE_NORMAL);
    ce::CopyFile(path, listed, 0);
  }
  auto narrow = ce::Utf16ToCp932(listed);
  if (!narrow) return false;
  *line = LineOf(*narrow);
  return true;
}

CopyResult WriteTransferScript(const Paths& paths, const SelectionFlags& selection, Progress& progress,
                               std::optional<UncarriedEntry>* uncarried) {
  progress.SetTexts(kTextSend, kTextScanningFiles);
  progress.ShowPercent(0);
  DumpFile script;
  if (!script.Create(paths.script)) return kSendFailed;
  progress.ShowPercent(40);
  DirectoryWalker walker;
  for (const FileSet& set : FileSetTable(paths.temp)) {
    if (!selection[set.index]) continue;
    walker.Start(set.folder, set.pattern, set.skip_attributes, set.exclusions);
    std::u16string wide;
    std::string narrow, line;
    for (;;) {
      const auto step = walker.Next(&wide, &narrow);
      if (step == DirectoryWalker::Step::kEnd) break;
      if (step == DirectoryWalker::Step::kFailed || !ScriptLine(paths, wide, &line)) {
        if (uncarried) *uncarried = Uncarried(wide);
        return kSendFailed;
      }
      if (!script.Write(line.data(), line.size())) return kSendFailed;
    }
  }
  for (const std::u16string* dump : {&paths.registry_dump, &paths.database_dump}) {
    auto narrow = ce::Utf16ToCp932(*dump);
    if (!narrow || narrow->size() > kDumpPathMax) return kSendFailed;
    const std::string line = LineOf(*narrow);
    if (!script.Write(line.data(), line.size())) return kSendFailed;
  }
  progress.ShowPercent(60);
  if (!script.Close()) return kSendFailed;
  progress.ShowPercent(100);
  TickWait(500);
  return kCopyDone;
}

void RemoveTemporaryFiles(const Paths& paths) {
  for (const std::u16string* file : {&paths.script, &paths.registry_dump, &paths.database_dump}) DeleteTemp(*file);
  for (const auto& name : TempFiles(paths)) DeleteTemp(paths.temp + u"\\" + name);
  ce::RemoveDirectory(paths.temp);
}

void PlaceStartupFiles(const Paths& paths, bool received) {
  DeleteTemp(paths.registry_dump);
  DeleteTemp(paths.database_dump);
  for (const auto& name : TempFiles(paths)) {
    const std::u16string from = paths.temp + u"\\" + name;
    const std::u16string to = std::u16string(kStartupFolder) + u"\\" + name;
    if (received && !ce::CopyFile(from, to, 0)) {
      // The old file is in use (or read-only): it moves aside, and comes back
      // if the new copy cannot be made either.
      if (auto aside = AsideName(name)) {
        ce::DeleteFile(*aside);
        if (ce::MoveFile(to, *aside) && !ce::CopyFile(from, to, 0)) ce::MoveFile(*aside, to);
      }
    }
    DeleteTemp(from);
  }
  ce::RemoveDirectory(paths.temp);
}

}  // namespace mirrel
