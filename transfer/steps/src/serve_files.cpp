// Serving the peer's commands on this terminal's files: delete, move, make
// a folder, and get or set a file's information. Every name is taken without
// its drive part and must be a name of this terminal's file tree: a name
// that would lead outside it is refused as not valid (0x0107).
#include <cstdint>

#include "ce/file.h"
#include "ce/text.h"
#include "kirp/dos_time.h"
#include "kirp/drive_part.h"
#include "kirp/engine_operations.h"
#include "kirp/file_access.h"
#include "kirp/make_folders.h"
#include "kirp/name_compare.h"
#include "kirp/name_list.h"
#include "kirp/send_list.h"
#include "kirp/split_path.h"
#include "kirp/text_convert.h"
#include "kirp/working_copy.h"
#include "transfer_run.h"

namespace kirp {

namespace {

constexpr std::size_t kPathBufferSize = 512;
constexpr std::size_t kNameMax = 511;  // bytes of a requested name
constexpr std::size_t kFolderNameMax = 255;
constexpr std::size_t kFileInfoSetDataMax = 267;
constexpr std::size_t kNoMatchAnswerSize = 24;  // zeros; 25 on the wire with the NUL

constexpr std::uint16_t kStatusMoveFailed = 0x0102;
constexpr std::uint16_t kStatusFrameTooLong = (EsProtocol << 8) | kProtoFrameTooLong;
constexpr std::uint16_t kStatusRootRefused = (EsProtocol << 8) | kProtoRootRefused;

bool Exists(std::string_view path, ce::DWORD* attributes) { return GetAttributes(path, attributes) == 0; }
bool IsFolder(ce::DWORD attributes) { return (attributes & ce::FILE_ATTRIBUTE_DIRECTORY) != 0; }

// True when `name` is `whole` or a leading part of it, without regard to case.
bool LeadingPartOf(std::string_view name, std::string_view whole) {
  return name.size() <= whole.size() && CompareNoCase(name, whole, name.size()) == 0;
}

// The name without a trailing separator (a root "\" stays).
std::string WithoutTrailingSeparator(std::string name) {
  std::size_t last = std::string::npos;
  for (std::size_t i = 0; i < name.size(); i += ce::Cp932CharLength(name, i)) {
    last = i;
  }
  if (last != std::string::npos && last > 0 && name[last] == '\\') name.erase(last);
  return name;
}

// ---- delete ----

// A name of a deletion with sub-folders must not take the root or the Windows folder with it.
std::optional<std::uint16_t> RefusedTree(std::string_view name) {
  if (LeadingPartOf(name, "\\*.*") || LeadingPartOf(name, "\\")) return kStatusRootRefused;
  if (LeadingPartOf(name, "\\windows\\*.*") || LeadingPartOf(name, "\\windows\\")) return kStatusWindowsFolderRefused;
  return std::nullopt;
}

// A name that matched no file: a folder of that name goes, if it is empty.
int DeleteFolderNamed(TransferRun& run, std::string_view name) {
  run.ShowFunction(kFunctionDeleteHere, name);
  const std::string plain = WithoutTrailingSeparator(DropDrive(name, kPathBufferSize));
  if (plain.empty() || plain == "\\") return run.Fail(kStatusRootRefused);
  if (LeadingPartOf(plain, "\\windows")) return run.Fail(kStatusWindowsFolderRefused);
  auto wide = ToWide(kFailOnInvalid, plain);
  if (!wide) return run.Fail(kStatusNotConverted);
  const ce::DWORD attributes = ce::GetFileAttributes(*wide);
  if (attributes != ce::INVALID_FILE_ATTRIBUTES && IsFolder(attributes) && !ce::RemoveDirectory(*wide)) {
    return run.Fail(kStatusRootRefused);
  }
  return 0;  // a name that names nothing is passed over
}

// Deletes one match; a read-only one only with the option O.
int DeleteMatch(TransferRun& run, const SearchMatch& match, bool read_only_too) {
  run.ShowFunction(kFunctionDeleteHere, match.path);
  if (DeletePath(match.path) == 0) return 0;
  const ce::DWORD attributes = match.entry.dwFileAttributes;
  if (!(attributes & ce::FILE_ATTRIBUTE_READONLY)) return run.Fail(kStatusNotConverted);
  if (read_only_too && SetAttributes(match.path, attributes & ~ce::FILE_ATTRIBUTE_READONLY) == 0) {
    if (DeletePath(match.path) == 0) return 0;
    SetAttributes(match.path, attributes);  // it stays as it was
  }
  return run.Fail(kStatusWriteProtected);
}

int DeleteName(TransferRun& run, std::string_view name, bool read_only_too, bool tree) {
  const std::string plain = DropDrive(name, kPathBufferSize);
  if (tree) {
    if (auto refused = RefusedTree(plain)) return run.Fail(*refused);
  }
  run.search.StartSearch(plain, tree ? SearchMode::kDelete : SearchMode::kFolder);
  SearchMatch match;
  int result = run.search.NextMatch(true, &match);
  if (result == kMatchNone) return DeleteFolderNamed(run, name);
  while (result > 0) {
    if (DeleteMatch(run, match, read_only_too) != 0) return kStepJobEnd;
    if (result == kMatchExact) break;
    result = run.search.NextMatch(false, &match);
  }
  run.search.CloseSearch();
  if (result == kMatchFailed) return run.Fail(SearchFailureStatus(run.search.Error()));
  return 0;
}

// ---- file information ----

constexpr std::uint8_t kKeep = 0xFF;  // a day or second byte that keeps the file's date or time

}  // namespace

int StepServeDelete(TransferRun& run) {
  const auto data = run.Data();
  const std::uint8_t sub_code = run.SubCode();
  const std::uint16_t count = data.size() >= 2 ? GetU16(data.data()) : 0;
  if (count == 0 || sub_code >= 4) return run.Fail(kStatusDataNotValid);
  const bool read_only_too = (sub_code & 1) != 0;
  const bool tree = (sub_code & 2) != 0;
  const auto names = SplitNames(TextField(data.subspan(2)));
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view name = i < names.size() ? names[i] : std::string_view();
    if (name.empty() || name.size() > kNameMax) return run.Fail(kStatusDataNotValid);
    if (DeleteName(run, name, read_only_too, tree) != 0) return kStepJobEnd;
  }
  if (AnswerDelete(run.engine) != 0) return kStepJobEnd;
  run.ShowFunction(kFunctionPercent100);
  return kStepAwaitNext;
}

int StepServeMove(TransferRun& run) {
  const std::string_view text = TextField(run.Data());
  const std::size_t separator = text.find(kNameSeparator);
  if (separator == std::string_view::npos) return run.Fail(kStatusDataNotValid);
  const std::string_view old_text = text.substr(0, separator);
  const std::string_view new_text = text.substr(separator + kNameSeparator.size());
  if (old_text.size() > kNameMax || new_text.size() > kNameMax) return run.Fail(kStatusDataNotValid);
  const PathParts old_parts = SplitPath(old_text);
  const PathParts new_parts = SplitPath(new_text);
  const bool new_is_folder = !new_parts.folder.empty() && new_parts.base_name.empty() && new_parts.extension.empty();
  if (old_parts.folder.empty() || old_parts.base_name.empty() ||
      (!new_is_folder && (new_parts.folder.empty() || new_parts.base_name.empty()))) {
    return run.Fail(kStatusDataNotValid);
  }
  const std::string old_name = DropDrive(old_text, kPathBufferSize);
  std::string new_name = DropDrive(new_text, kPathBufferSize);
  if (!ToPlatformPath(old_name) || !ToPlatformPath(WithoutTrailingSeparator(new_name))) {
    return run.Fail(kStatusNotConverted);
  }
  ce::DWORD attributes = 0;
  if (!Exists(old_name, &attributes) || IsFolder(attributes)) return run.Fail(kStatusNoFileMatched);
  if (old_name.front() != new_name.front()) return run.Fail(kStatusDataNotValid);
  if (new_is_folder) new_name += old_parts.base_name + old_parts.extension;
  if (MakeFolders(new_name) != 0) return run.Fail(kStatusMoveFailed);

  // The file stays in a work copy beside it until it is in its new place;
  // the copy never takes the new name, or it would go in the moved file's place.
  const auto work_copy = MakeBackupCopy(old_name, new_name);
  if (!work_copy) return run.Fail(kStatusMoveFailed);
  std::optional<std::uint16_t> failure;
  if (EqualNoCase(old_name, new_name) != 0) {
    ce::DWORD existing = 0;
    if (!ToPlatformPath(new_name)) {
      failure = kStatusMoveFailed;
    } else if (Exists(new_name, &existing) && (existing & ce::FILE_ATTRIBUTE_READONLY)) {
      failure = kStatusWriteProtected;
    } else {
      // The file of the new name is replaced in the same step as the file
      // moves, so that name never stands empty.
      run.ShowFunction(kFunctionMoveHere, old_name);
      if (PutInPlace(old_name, new_name, InUseTarget::kRefuse) != 0) failure = kStatusMoveFailed;
    }
    if (failure && !Exists(old_name, &existing)) MovePath(*work_copy, old_name);
  }
  int next = kStepAwaitNext;
  if (failure) {
    next = run.Fail(*failure);
  } else if (AnswerMove(run.engine) != 0) {
    next = kStepJobEnd;
  }
  DeleteWorkingCopy(*work_copy);
  if (next == kStepAwaitNext) run.ShowFunction(kFunctionPercent100);
  return next;
}

int StepServeMakeDir(TransferRun& run) {
  const auto record = UnpackFileInfo(run.Data());
  if (!record || !(record->attributes & kAttributeFolder) || record->name.size() > kFolderNameMax) {
    return run.Fail(kStatusDataNotValid);
  }
  const PathParts parts = SplitPath(record->name);
  if (parts.drive.empty() || parts.folder.size() <= 1) return run.Fail(kStatusDataNotValid);
  // The drive part goes, as in every other step.
  std::string folder = parts.folder;
  if (!parts.base_name.empty() || !parts.extension.empty()) folder += parts.base_name + parts.extension + "\\";
  if (!ToPlatformPath(WithoutTrailingSeparator(folder))) return run.Fail(kStatusNotConverted);
  if (MakeFolderLevels(folder, kRequestedStorageFolders) != 0) return run.Fail(kStatusDataNotValid);
  return AnswerMakeDirectory(run.engine) == 0 ? kStepAwaitNext : kStepJobEnd;
}

int StepServeFileInfoGet(TransferRun& run) {
  run.ShowFunction(kFunctionFileInfoGet);
  const std::uint8_t sub_code = run.SubCode();
  const auto data = run.Data();
  const auto nul = std::find(data.begin(), data.end(), std::uint8_t{0});
  if ((sub_code != kSubFirstMatch && sub_code != kSubNextMatch) || nul == data.end() ||
      static_cast<std::size_t>(nul - data.begin()) > kNameMax) {
    return run.Fail(kStatusDataNotValid);
  }
  SearchMatch match;
  int result = 0;
  if (sub_code == kSubFirstMatch) {
    run.search.StartSearch(TextField(data), SearchMode::kFolder);
    result = run.search.NextMatch(true, &match);
  } else {
    result = run.search.NextMatch(false, &match);
  }
  if (result == kMatchFailed) return run.Fail(SearchFailureStatus(run.search.Error()));
  std::vector<std::uint8_t> answer(kNoMatchAnswerSize, 0);
  if (result > 0) {
    FileInfoRecord record = FillFileInfo(match.entry);
    record.name = match.path;
    answer = FileInfoBytes(record);
  }
  if (AnswerFileInfo(run.engine, 10, sub_code == kSubNextMatch ? 1 : 0, answer) != 0) return kStepJobEnd;
  run.ShowFunction(kFunctionPercent100);
  return kStepAwaitNext;
}

int StepServeFileInfoSet(TransferRun& run) {
  run.ShowFunction(kFunctionFileInfoSet);
  const auto data = run.Data();
  if (data.size() > kFileInfoSetDataMax) return run.Fail(kStatusFrameTooLong);
  const auto record = UnpackFileInfo(data);
  if (!record) return run.Fail(kStatusDataNotValid);
  const std::string name = DropDrive(record->name, kPathBufferSize);
  if (!ToPlatformPath(name)) return run.Fail(kStatusNotConverted);
  ce::DWORD attributes = 0;
  if (!Exists(name, &attributes) || IsFolder(attributes)) return run.Fail(kStatusNoFileMatched);

  // The file is made writable while it changes; a failure gives it back its attributes.
  const bool read_only = (attributes & ce::FILE_ATTRIBUTE_READONLY) != 0;
  if (read_only) SetAttributes(name, attributes & ~ce::FILE_ATTRIBUTE_READONLY);
  auto fail = [&](std::uint16_t status) {
    if (read_only) SetAttributes(name, attributes);
    return run.Fail(status);
  };
  const TimeRecord& wanted = record->time;
  const bool keep_date = wanted.day == kKeep;
  const bool keep_time = wanted.second == kKeep;
  if (auto bad = DateTimeRefusal(!keep_date && !DateInRange(wanted), !keep_time && !TimeInRange(wanted))) {
    return fail(*bad);
  }

  ce::HANDLE file = nullptr;
  if (OpenExisting(name, ce::GENERIC_READ | ce::GENERIC_WRITE, &file) != 0) return fail(kStatusNoFileMatched);
  ce::FILETIME written{};
  ce::GetFileTime(file, nullptr, nullptr, &written);
  CloseFile(file);
  ce::WIN32_FIND_DATA entry{};
  entry.ftLastWriteTime = written;
  const TimeRecord now = FillFileInfo(entry).time;
  const TimeRecord& date_from = keep_date ? now : wanted;
  const TimeRecord& time_from = keep_time ? now : wanted;
  const std::uint16_t dos_date = DosDate(date_from.day, date_from.month, date_from.year);
  const std::uint16_t dos_time = DosTime(time_from.second, time_from.minute, time_from.hour);
  if (SetFileDate(name, dos_date, dos_time) != 0 ||
      SetAttributes(name, record->attributes != 0 ? record->attributes : ce::FILE_ATTRIBUTE_NORMAL) != 0) {
    return fail(kStatusNotConverted);
  }
  if (AnswerFileInfo(run.engine, 11, 0, {}) != 0) return kStepJobEnd;
  run.ShowFunction(kFunctionPercent100);
  return kStepAwaitNext;
}

}  // namespace kirp
