// The wildcard search that expands a name of a job or of a request into the
// files it matches: in its folder only (mode "r"), with every sub-folder
// (mode "w"), or with every sub-folder for deletion (mode "d", which removes
// each folder it leaves once that folder has become empty). Names are 8-bit
// text in the system code page.
//
// The matches come depth first: within a folder, first the matches of its
// sub-folders (each sub-folder's sub-folders before its own files), then the
// folder's own files. Sub-folders and files come in the platform's order.
// The walk holds at most 16 levels, the searched folder included; a folder
// deeper than that is not skipped in silence: the walk fails there, so a
// transfer or deletion never reports success for a tree it did not cover.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ce/file.h"
#include "ce/handle.h"

namespace kirp {

enum class SearchMode : char {
  kFolder = 'r',  // this folder only
  kTree = 'w',    // with sub-folders
  kDelete = 'd',  // with sub-folders, removing the folders that the walk empties
};

inline constexpr std::size_t kSearchLevels = 16;
inline constexpr std::size_t kSearchPathMax = 512;  // bytes of a path, its NUL included

// NextMatch's results.
inline constexpr int kMatchMore = 1;    // a match; more may follow
inline constexpr int kMatchExact = 2;   // the searched name matched exactly; no more follow
inline constexpr int kMatchNone = -1;   // no more matches
inline constexpr int kMatchFailed = -2; // the walk cannot go on (Error() tells why)

struct SearchMatch {
  std::string path;  // the match's folder and name
  ce::WIN32_FIND_DATA entry{};
};

class WildcardSearch {
 public:
  WildcardSearch() = default;
  ~WildcardSearch();
  WildcardSearch(const WildcardSearch&) = delete;
  WildcardSearch& operator=(const WildcardSearch&) = delete;

  // Starts a search for `name`: its folder (or "\windows" when it has none)
  // and its base name and extension as the pattern ("*.*" when it has none).
  void StartSearch(std::string_view name, SearchMode mode);
  // The first match (`first`: the walk starts afresh) or the next one.
  int NextMatch(bool first, SearchMatch* match);
  // Closes the open platform search, if any.
  void CloseSearch();

  SearchMode Mode() const { return mode_; }
  // The folder searched, ending in "\".
  const std::string& Folder() const { return folder_; }
  // Why the walk failed: the platform's error (ERROR_INVALID_NAME for a name
  // outside the terminal's file tree, ERROR_FILENAME_EXCED_RANGE for a path
  // or a tree too deep, ERROR_NO_UNICODE_TRANSLATION for an entry without a
  // form in the code page, or what the platform's search gave).
  ce::DWORD Error() const { return error_; }

 private:
  struct Level {
    std::string folder;     // ending in "\"
    std::size_t counter = 0;  // 0 do not descend; else the 1-based number of the next sub-folder
  };
  void PushLevel(std::string folder);
  int Fail(ce::DWORD error);
  // The counter's sub-folder of the top level: 1 found, 0 none, -1 failed.
  int FindSubFolder(const Level& level, std::string* folder);
  // The next entry of the top level that is not a folder: 1 found, 0 none, -1 failed.
  int NextFile(bool first, SearchMatch* match);
  // Takes the level that has no more matches off the stack.
  void LeaveLevel();

  SearchMode mode_ = SearchMode::kFolder;
  std::string folder_;
  std::string pattern_;
  bool valid_ = false;  // the searched folder is a name of the terminal's tree
  std::vector<Level> levels_;
  bool descend_ = true;  // the top level looks for its sub-folder before its files
  bool done_ = true;
  ce::HANDLE find_ = nullptr;
  ce::DWORD error_ = 0;
};

// The platform's error for a character that has no form in the code page.
inline constexpr ce::DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

}  // namespace kirp
