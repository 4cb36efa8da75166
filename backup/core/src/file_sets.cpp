/*
 * Names the folder trees to copy and walks such a tree depth first, one entry per call of Next.
 * Start sets the folder, pattern and exclusions; the walker then keeps one open search per folder
 * level until the tree ends, a path fails or Close is called. A folder is reported before its
 * contents, because the step into it waits for the following call.
 */
#include "mirrel/file_sets.h"

#include "ce/text.h"

namespace mirrel {

std::vector<FileSet> FileSetTable(const std::u16string& temp_folder) {
  return {
      {0, u"\\", u"*.*", kSkipAttributes,
       {u"\\FlashDisk", u"\\Recycled", u"\\\u30CD\u30C3\u30C8\u30EF\u30FC\u30AF", temp_folder,
        u"\\Windows\\www\\current-httpd.log", u"\\Windows\\KIRP.LOG", u"\\Windows\\FTPD.TMP",
        u"\\Windows\\imejppu.dic"}},
      {3, u"\\FlashDisk\\", u"*.*", kSkipAttributes, {u"\\FlashDisk\\Calibrate.dat"}},
  };
}

DirectoryWalker::~DirectoryWalker() { Close(); }

void DirectoryWalker::Close() {
  for (Level& l : levels_) {
    if (ce::IsValidHandle(l.search)) ce::FindClose(l.search);
  }
  levels_.clear();
}

void DirectoryWalker::Start(const std::u16string& folder, const std::u16string& pattern, ce::DWORD skip_attributes,
                            const std::vector<std::u16string>& exclusions) {
  Close();
  skip_ = skip_attributes;
  // Only the address is kept, so the caller's list must outlive the walk.
  exclusions_ = &exclusions;
  enter_ = false;
  Level first;
  first.folder = folder;
  // The two are joined as they are, so folder must end in a backslash.
  first.search_text = folder + pattern;
  levels_.push_back(std::move(first));
  current_ = 0;
}

DirectoryWalker::Step DirectoryWalker::Next(std::u16string* wide_path, std::string* narrow_path) {
  if (levels_.empty()) return Step::kEnd;
  for (;;) {
    if (enter_) {
      enter_ = false;
      Level next;
      // From "\" a found folder "Data" gives "\Data\", searched with "\Data\*.*"; the caller's
      // pattern applies to the first level only.
      next.folder = levels_[current_].folder + levels_[current_].found.cFileName + u"\\";
      next.search_text = next.folder + u"*.*";
      levels_.push_back(std::move(next));
      ++current_;
    }
    // Taken after the push above, which may move the levels in memory.
    Level& level = levels_[current_];
    bool found;
    if (!level.started) {
      level.started = true;
      level.search = ce::FindFirstFile(level.search_text, &level.found);
      found = ce::IsValidHandle(level.search);
    } else {
      found = ce::FindNextFile(level.search, &level.found);
    }
    if (!found) {
      if (ce::IsValidHandle(level.search)) ce::FindClose(level.search);
      levels_.pop_back();
      if (current_ == 0) return Step::kEnd;
      --current_;
      continue;
    }
    const ce::DWORD attributes = level.found.dwFileAttributes;
    const bool folder = (attributes & ce::FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A folder passed over here or below is not entered either, since enter_ stays false.
    if ((attributes & skip_) != 0) continue;
    if (folder && (attributes & ce::FILE_ATTRIBUTE_TEMPORARY) != 0) continue;  // a storage card
    const std::u16string path = level.folder + level.found.cFileName;
    bool excluded = false;
    for (const auto& e : *exclusions_) excluded = excluded || ce::EqualsNoCase(path, e);
    if (excluded) continue;
    auto narrow_folder = ce::Utf16ToCp932(level.folder);
    auto narrow_name = ce::Utf16ToCp932(level.found.cFileName);
    *wide_path = path;
    // The limit counts CP932 bytes, not characters. One bad path ends the whole walk, with
    // *wide_path already set to it.
    if (!narrow_folder || !narrow_name || narrow_folder->size() + narrow_name->size() > kNarrowPathMax) {
      Close();
      return Step::kFailed;
    }
    // A folder on the deepest level is still reported, but its contents are not.
    if (folder && current_ < kDirectoryLevels - 1) enter_ = true;
    *narrow_path = *narrow_folder + *narrow_name;
    return Step::kEntry;
  }
}

}  // namespace mirrel
