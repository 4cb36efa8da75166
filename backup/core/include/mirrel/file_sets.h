// The files of a send: the RAM disk ("\") and the flash disk ("\FlashDisk\")
// walked folder by folder, less their exclusion lists, ROM entries and
// storage-card mounts.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ce/file.h"
#include "ce/types.h"

namespace mirrel {

// The start-up folder, whose files the receiving tool puts in place itself.
inline constexpr char16_t kStartupFolder[] = u"\\Windows\\\u30B9\u30BF\u30FC\u30C8\u30A2\u30C3\u30D7";

inline constexpr ce::DWORD kSkipAttributes = ce::FILE_ATTRIBUTE_INROM | ce::FILE_ATTRIBUTE_ROMMODULE;
inline constexpr int kDirectoryLevels = 16;
inline constexpr std::size_t kNarrowPathMax = 1023;  // bytes of a path in the system code page

struct FileSet {
  int index;  // the SelectionFlags index
  std::u16string folder;
  std::u16string pattern;
  ce::DWORD skip_attributes;
  std::vector<std::u16string> exclusions;  // whole paths, compared without regard to case
};
// The file sets of the selection indexes that have one (0 and 3); the RAM
// disk's list names the program's own temporary folder.
std::vector<FileSet> FileSetTable(const std::u16string& temp_folder);

// Walks a folder: each entry (a folder before its contents, each folder in
// the platform's search order) as a full path in UTF-16 and in the system
// code page. An entry with a skip attribute, a storage-card mount or a path
// on the exclusion list is neither given out nor entered. 16 levels: a folder
// found at the last level is given out but not entered. The walk fails at an
// entry whose name has no form in the system code page or whose path is over
// 1023 bytes (the entry's UTF-16 path is then given out).
class DirectoryWalker {
 public:
  void Start(const std::u16string& folder, const std::u16string& pattern, ce::DWORD skip_attributes,
             const std::vector<std::u16string>& exclusions);
  enum class Step { kEntry, kEnd, kFailed };
  Step Next(std::u16string* wide_path, std::string* narrow_path);
  ~DirectoryWalker();

 private:
  struct Level {
    ce::HANDLE search = nullptr;
    bool started = false;
    std::u16string folder;  // ends in "\"
    std::u16string search_text;
    ce::WIN32_FIND_DATA found{};
  };
  void Close();

  ce::DWORD skip_ = 0;
  const std::vector<std::u16string>* exclusions_ = nullptr;
  bool enter_ = false;
  int current_ = 0;
  std::vector<Level> levels_;
};

}  // namespace mirrel
