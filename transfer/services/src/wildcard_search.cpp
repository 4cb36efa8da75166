/*
 * Walks a folder tree depth first with a stack of levels, giving at most one match per call. In
 * the modes with sub-folders a level first pushes its next sub-folder; when none is left it lists
 * its own files, is popped, and the parent goes on. Only the file listing keeps a platform search
 * open between calls, while sub-folders are found by listing the parent again and counting.
 * StartSearch comes first, then NextMatch with `first` true, which rebuilds the stack. A failure
 * is repeated by later calls until a fresh start.
 */
#include "kirp/wildcard_search.h"

#include "ce/last_error.h"
#include "kirp/drive_part.h"
#include "kirp/file_access.h"
#include "kirp/name_compare.h"
#include "kirp/split_path.h"
#include "kirp/text_convert.h"

namespace kirp {

namespace {

constexpr std::string_view kAllEntries = "*.*";

bool IsFolder(const ce::WIN32_FIND_DATA& entry) { return (entry.dwFileAttributes & ce::FILE_ATTRIBUTE_DIRECTORY) != 0; }

// The platform's search found nothing there (no such entry, no such folder).
bool NothingThere(ce::DWORD error) {
  return error == ce::ERROR_FILE_NOT_FOUND || error == ce::ERROR_PATH_NOT_FOUND || error == ce::ERROR_NO_MORE_FILES;
}

// A folder of the terminal's tree (ending in "\") whose search path fits.
bool UsableFolder(const std::string& folder) {
  // The folder, "*.*" and the NUL have to fit into 512 bytes: a folder of 508 bytes passes, one of
  // 509 does not.
  if (folder.size() + kAllEntries.size() >= kSearchPathMax) return false;
  // The root would be empty once its separator is cut off below, so it is accepted first.
  if (folder == "\\") return true;
  return ToPlatformPath(std::string_view(folder).substr(0, folder.size() - 1)).has_value();
}

std::optional<std::u16string> Wide(const std::string& text) { return ToWide(kFailOnInvalid, text); }

}  // namespace

WildcardSearch::~WildcardSearch() { CloseSearch(); }

void WildcardSearch::CloseSearch() {
  if (find_ != nullptr) {
    ce::FindClose(find_);
    find_ = nullptr;
  }
}

void WildcardSearch::StartSearch(std::string_view name, SearchMode mode) {
  CloseSearch();
  levels_.clear();
  mode_ = mode;
  error_ = 0;
  // Until NextMatch is called with `first` true, it gives kMatchNone.
  done_ = true;
  name = name.substr(0, name.find('\0'));
  const PathParts parts = SplitPath(name);
  folder_ = parts.folder.empty() ? std::string(kWindowsFolder) + "\\" : parts.folder;
  pattern_ = parts.base_name + parts.extension;
  if (pattern_.empty()) pattern_ = kAllEntries;
  // An empty name names nothing (it does not stand for every file of \windows).
  valid_ = !name.empty();
  PushLevel(folder_);
}

void WildcardSearch::PushLevel(std::string folder) {
  levels_.push_back(Level{std::move(folder), mode_ == SearchMode::kFolder ? 0u : 1u});
}

int WildcardSearch::Fail(ce::DWORD error) {
  error_ = error;
  done_ = true;
  CloseSearch();
  return kMatchFailed;
}

int WildcardSearch::NextMatch(bool first, SearchMatch* match) {
  if (first) {
    CloseSearch();
    levels_.clear();
    PushLevel(folder_);
    descend_ = true;
    error_ = 0;
    done_ = !valid_;
    // An empty name ends quietly with no match, whereas an unusable folder or a pattern of "." or
    // ".." fails the walk.
    if (valid_ && (!UsableFolder(folder_) || pattern_ == "." || pattern_ == "..")) return Fail(ce::ERROR_INVALID_NAME);
  }
  if (done_) return error_ != 0 ? kMatchFailed : kMatchNone;
  for (;;) {
    int found = 0;
    if (descend_) {
      Level& top = levels_.back();
      if (top.counter != 0) {
        std::string sub;
        const int sub_found = FindSubFolder(top, &sub);
        if (sub_found < 0) return kMatchFailed;
        if (sub_found > 0) {
          // The sixteenth level may still be pushed; a sub-folder found below it fails the walk.
          if (levels_.size() >= kSearchLevels) return Fail(ce::ERROR_FILENAME_EXCED_RANGE);
          PushLevel(std::move(sub));
          // The push may have moved the levels and left `top` dangling, so the loop takes the new
          // top level afresh, with descend_ still true.
          continue;
        }
      }
      descend_ = false;
      found = NextFile(true, match);
    } else {
      found = NextFile(false, match);
    }
    if (found < 0) return kMatchFailed;
    if (found > 0) {
      const std::string_view name = std::string_view(match->path).substr(levels_.back().folder.size());
      // A file name cannot hold wildcards, so only a plain name can be equal here. The tree modes
      // go on, since other folders may hold a file of the same name.
      if (mode_ == SearchMode::kFolder && EqualNoCase(name, pattern_) == 0) {
        done_ = true;
        CloseSearch();
        return kMatchExact;
      }
      return kMatchMore;
    }
    // The listing is closed before LeaveLevel, as an open one can keep its folder from being
    // removed.
    CloseSearch();
    // The searched folder itself never reaches LeaveLevel, so a deletion does not remove it.
    if (levels_.size() == 1) {
      done_ = true;
      return kMatchNone;
    }
    LeaveLevel();
    descend_ = true;
  }
}

int WildcardSearch::FindSubFolder(const Level& level, std::string* folder) {
  auto path = Wide(level.folder + std::string(kAllEntries));
  if (!path) {
    Fail(ce::ERROR_INVALID_NAME);
    return -1;
  }
  ce::WIN32_FIND_DATA entry{};
  const ce::HANDLE find = ce::FindFirstFile(*path, &entry);
  if (!ce::IsValidHandle(find)) {
    const ce::DWORD error = ce::GetLastError();
    if (NothingThere(error)) return 0;
    Fail(error);
    return -1;
  }
  std::size_t number = 0;
  int result = 0;
  for (;;) {
    // Only folders are counted: for the entries A (folder), x.txt, B (folder) and a counter of 2,
    // A is number 1, x.txt is passed over and B is taken.
    if (IsFolder(entry) && ++number == level.counter) {
      auto name = ToNarrow(entry.cFileName);
      if (!name) {
        result = -1;
        Fail(ERROR_NO_UNICODE_TRANSLATION);
      } else if (level.folder.size() + name->size() + 1 + kAllEntries.size() >= kSearchPathMax) {
        result = -1;
        Fail(ce::ERROR_FILENAME_EXCED_RANGE);
      } else {
        *folder = level.folder + *name + "\\";
        result = 1;
      }
      break;
    }
    if (!ce::FindNextFile(find, &entry)) {
      const ce::DWORD error = ce::GetLastError();
      if (!NothingThere(error)) {
        result = -1;
        Fail(error);
      }
      break;
    }
  }
  // This handle is not find_, so Fail does not close it; each way out of the loop has to come
  // through here.
  ce::FindClose(find);
  return result;
}

int WildcardSearch::NextFile(bool first, SearchMatch* match) {
  const std::string& folder = levels_.back().folder;
  ce::WIN32_FIND_DATA entry{};
  if (first) {
    CloseSearch();
    auto path = Wide(folder + pattern_);
    if (!path) {
      Fail(ce::ERROR_INVALID_NAME);
      return -1;
    }
    find_ = ce::FindFirstFile(*path, &entry);
    if (!ce::IsValidHandle(find_)) {
      // An invalid handle is not null, so it is reset to keep CloseSearch from closing it.
      find_ = nullptr;
      const ce::DWORD error = ce::GetLastError();
      if (NothingThere(error)) return 0;
      Fail(error);
      return -1;
    }
  } else if (find_ == nullptr || !ce::FindNextFile(find_, &entry)) {
    const ce::DWORD error = find_ == nullptr ? ce::ERROR_NO_MORE_FILES : ce::GetLastError();
    if (NothingThere(error)) return 0;
    Fail(error);
    return -1;
  }
  // The pattern can match folders as well, and those are passed over. When nothing else follows,
  // find_ stays open and NextMatch closes it.
  while (IsFolder(entry)) {
    if (!ce::FindNextFile(find_, &entry)) {
      const ce::DWORD error = ce::GetLastError();
      if (NothingThere(error)) return 0;
      Fail(error);
      return -1;
    }
  }
  auto name = ToNarrow(entry.cFileName);
  if (!name) {
    Fail(ERROR_NO_UNICODE_TRANSLATION);
    return -1;
  }
  if (folder.size() + name->size() >= kSearchPathMax) {
    Fail(ce::ERROR_FILENAME_EXCED_RANGE);
    return -1;
  }
  match->path = folder + *name;
  match->entry = std::move(entry);
  return 1;
}

void WildcardSearch::LeaveLevel() {
  // Copied, because pop_back destroys the level that holds the text.
  const std::string folder = levels_.back().folder;
  levels_.pop_back();
  Level& parent = levels_.back();
  if (mode_ == SearchMode::kDelete) {
    // A folder that the walk has emptied goes; the next sub-folder then takes its place.
    auto path = ToPlatformPath(std::string_view(folder).substr(0, folder.size() - 1));
    // RemoveDirectory fails for a folder that still has entries, so a folder with a file that was
    // kept also stays.
    if (path && ce::RemoveDirectory(*path)) return;
  }
  // A folder that stays is stepped over: if A of A, B, C remains, the counter goes from 1 to 2 and
  // B is next. Had A been removed, B would now be number 1.
  ++parent.counter;
}

}  // namespace kirp
