// The transfer script of a send (the file sets walked, each line as
// KIRP_MRL reads it), and the temporary files on both sides.
#include <gtest/gtest.h>

#include <fstream>

#include "backup_test_support.h"
#include "ce/file.h"
#include "ce/text.h"
#include "kirp/list_file.h"
#include "mirrel/file_sets.h"
#include "mirrel/transfer_script.h"

namespace mirrel::test {
namespace {

// A string object rather than the bare constant, so that the tests can append file names with +.
const std::u16string kStartup = kStartupFolder;

void Put(std::u16string_view path, const std::string& content = "x") {
  WriteFileBytes(path, std::vector<std::uint8_t>(content.begin(), content.end()));
}
// Makes one folder, so parents have to be made first, as the tests do with \My Documents before
// \My Documents\sub. A failed ASSERT here returns from this helper only; the calling test runs on
// with the failure recorded.
void Folder(std::u16string_view path) { ASSERT_TRUE(ce::CreateDirectory(path)) << ce::Utf16ToUtf8(path); }
std::string Content(std::u16string_view path) {
  const auto b = ReadFileBytes(path);
  return std::string(b.begin(), b.end());
}

// Each index is an item constant such as kRamDisk. The flags start out all false, so an item that
// is not named stays unchosen.
SelectionFlags Choose(std::initializer_list<int> indexes) {
  SelectionFlags s{};
  for (int i : indexes) s[i] = true;
  return s;
}

// The script's lines, each checked to be one that KIRP_MRL sends from the
// path to the same path; the paths in UTF-8.
std::vector<std::string> ScriptPaths(const Paths& paths) {
  const std::string script = Content(paths.script);
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < script.size()) {
    const std::size_t end = script.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    // The EXPECT above does not stop the loop. Without this break, end + 2 would wrap round from
    // npos to 1 and the scan would start over near the beginning without end.
    if (end == std::string::npos) break;
    const std::string line = script.substr(at, end - at);
    at = end + 2;
    const auto entry = kirp::ParseListLine(line);
    EXPECT_TRUE(entry) << line;
    // The position has already moved past this line, so skipping a line that does not parse still
    // makes progress, and the empty result is never dereferenced.
    if (!entry) continue;
    EXPECT_TRUE(entry->overwrite) << line;
    EXPECT_EQ(entry->source, entry->destination) << line;
    // Comparing the two tests for equality catches both errors: a path with a blank that lacks
    // quotes, and quotes round a path that has no blank.
    EXPECT_EQ(line.find('"') != std::string::npos, entry->source.find(' ') != std::string::npos)
        << line << ": quoted exactly when it holds a blank";
    out.push_back(ce::Utf16ToUtf8(*ce::Cp932ToUtf16(entry->source)));
  }
  return out;
}

TEST(TransferScript, TheRamDiskSetListsTheTreeLessItsExclusionsRomEntriesAndStorageCards) {
  BackupTerminal term;
  // Two mounted volumes, the second with a blank and half-width kana in its name. A file is put on
  // each below, and neither the volumes nor their files may turn up in the RAM disk's list.
  term.Temp().AddMount(u"FlashDisk");
  term.Temp().AddMount(u"\uFF92\uFF93\uFF98 \uFF76\uFF70\uFF84\uFF9E");
  for (const char16_t* f : {u"\\My Documents", u"\\My Documents\\sub", u"\\Temp", u"\\Recycled", u"\\Windows\\www",
                            u"\\\u30CD\u30C3\u30C8\u30EF\u30FC\u30AF", kStartupFolder})
    Folder(f);
  // The temporary folder must exist before the junk file is put into it, and before the script is
  // written, since the start-up file is copied there.
  ASSERT_TRUE(ce::CreateDirectory(term.paths().temp));
  for (const char16_t* f :
       {u"\\My Documents\\a b.txt", u"\\My Documents\\sub\\c.txt", u"\\Temp\\old.#$%", u"\\Recycled\\gone.txt",
        u"\\\u30CD\u30C3\u30C8\u30EF\u30FC\u30AF\\n.txt", u"\\FlashDisk\\f.txt",
        u"\\\uFF92\uFF93\uFF98 \uFF76\uFF70\uFF84\uFF9E\\card.txt", u"\\Windows\\Mirrel.exe", u"\\Windows\\KIRP_MRL.exe",
        u"\\Windows\\KIRP.LOG", u"\\Windows\\FTPD.TMP", u"\\Windows\\imejppu.dic", u"\\Windows\\rom.dll",
        u"\\Windows\\www\\current-httpd.log", u"\\Windows\\www\\index.htm", u"\\Windows\\$MirrelTmp\\junk"})
    Put(f);
  // Distinct content, so that the check at the end can tell that the copy in the temporary folder
  // was made from this file.
  Put(kStartup + u"\\run.exe", "a start-up program");
  // The ROM's files, as the image marks them.
  std::ofstream(term.Files() / "Windows" / ":attributes", std::ios::app) << "2041 0 rom.dll\n";

  RecordingProgress progress;
  ASSERT_EQ(WriteTransferScript(term.paths(), Choose({kRamDisk}), progress), kCopyDone);
  EXPECT_EQ(progress.texts, (std::vector<std::pair<ce::UINT, ce::UINT>>{{kTextSend, kTextScanningFiles}}));
  EXPECT_EQ(progress.percents, (std::vector<int>{0, 40, 60, 100}));
  EXPECT_EQ(ce::GetFileAttributes(term.paths().script), ce::FILE_ATTRIBUTE_HIDDEN);
  // The comparison covers order as well: a folder comes before what it holds, so that it can exist
  // before its files arrive. run.exe appears under the temporary folder instead of the start-up
  // folder, while junk, which lay there beforehand, is left out. The two dumps close the list.
  EXPECT_EQ(ScriptPaths(term.paths()),
            (std::vector<std::string>{"\\My Documents", "\\My Documents\\a b.txt", "\\My Documents\\sub",
                                      "\\My Documents\\sub\\c.txt", "\\Temp", "\\Windows", "\\Windows\\KIRP_MRL.exe",
                                      "\\Windows\\Mirrel.exe", "\\Windows\\www", "\\Windows\\www\\index.htm",
                                      "\\Windows\\スタートアップ", "\\Windows\\$MirrelTmp\\run.exe",
                                      "\\Windows\\$MirrelTmp\\$CopyStart.$$$", "\\Windows\\$MirrelTmp\\$DBStart.$$$"}));
  EXPECT_EQ(Content(term.paths().temp + u"\\run.exe"), "a start-up program") << "listed from its copy";
}

TEST(TransferScript, TheFlashDiskSetListsEverythingButTheCalibrationFile) {
  BackupTerminal term;
  term.Temp().AddMount(u"FlashDisk");
  Folder(u"\\FlashDisk\\Data");
  for (const char16_t* f : {u"\\FlashDisk\\Calibrate.dat", u"\\FlashDisk\\Data\\d.bin", u"\\FlashDisk\\z.txt"}) Put(f);
  ASSERT_TRUE(ce::CreateDirectory(term.paths().temp));
  RecordingProgress progress;
  ASSERT_EQ(WriteTransferScript(term.paths(), Choose({kFlashDisk}), progress), kCopyDone);
  // The volume's root has no line of its own; the list begins with what lies inside it.
  // Calibrate.dat is the one file put there that is missing.
  EXPECT_EQ(ScriptPaths(term.paths()),
            (std::vector<std::string>{"\\FlashDisk\\Data", "\\FlashDisk\\Data\\d.bin", "\\FlashDisk\\z.txt",
                                      "\\Windows\\$MirrelTmp\\$CopyStart.$$$",
                                      "\\Windows\\$MirrelTmp\\$DBStart.$$$"}));
  // The same script path is written a second time. Two lines instead of the earlier five show that
  // the old script is replaced, not appended to.
  ASSERT_EQ(WriteTransferScript(term.paths(), Choose({kDatabases}), progress), kCopyDone);
  EXPECT_EQ(ScriptPaths(term.paths()).size(), 2u) << "the dumps, also without a file set";
}

TEST(TransferScript, InAProgramFolderWithABlankEveryPathThatHoldsOneIsQuoted) {
  BackupTerminal term;
  Folder(u"\\Program Files");
  Folder(kStartup);
  Put(kStartup + u"\\run.exe");
  // The temporary folder follows the program's own folder, so here the copies and dumps get a
  // blank in their paths although the start-up folder has none. ScriptPaths checks the quotes on
  // each line.
  const Paths paths = MakePaths(u"\\Program Files\\Mirrel.exe");
  ASSERT_TRUE(ce::CreateDirectory(paths.temp));
  RecordingProgress progress;
  ASSERT_EQ(WriteTransferScript(paths, Choose({kRamDisk}), progress), kCopyDone);
  const auto lines = ScriptPaths(paths);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "\\Program Files\\$MirrelTmp\\run.exe"), lines.end())
      << "the start-up file's copy, quoted by the path listed";
  EXPECT_EQ(lines.back(), "\\Program Files\\$MirrelTmp\\$DBStart.$$$");
}

TEST(TransferScript, AnEntryTheTransferCannotCarryFailsTheScriptAndIsNamed) {
  using Why = UncarriedEntry::Why;
  // The file is what gets created, and named is the path the report must give. They differ in the
  // second case, where the folder's name already fails and so the folder is reported, not the file
  // in it.
  struct Case {
    const char* what;
    std::vector<std::u16string> folders;
    std::u16string file;
    std::u16string named;
    Why why;
  };
  const Case cases[] = {
      {"a name without a code page 932 form",
       {u"\\Temp"},
       u"\\Temp\\caf\u00E9.txt",
       u"\\Temp\\caf\u00E9.txt",
       Why::kNoCodePageForm},
      {"a folder's name without one",
       {u"\\Temp", u"\\Temp\\\u00E8"},
       u"\\Temp\\\u00E8\\a.txt",
       u"\\Temp\\\u00E8",
       Why::kNoCodePageForm},
      {"a path of 255 characters",
       {u"\\Temp"},
       u"\\Temp\\" + std::u16string(249, u'n'),
       u"\\Temp\\" + std::u16string(249, u'n'),
       Why::kTooLong},
      {"a start-up file whose copy's path would be too long",
       {kStartup},
       kStartup + u"\\" + std::u16string(236, u's'),
       kStartup + u"\\" + std::u16string(236, u's'),
       Why::kTooLong},
  };
  // Each case gets a fresh terminal, so that a file left by one case cannot be the entry that
  // fails the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BackupTerminal term;
    for (const auto& f : c.folders) Folder(f);
    Put(c.file);
    ASSERT_TRUE(ce::CreateDirectory(term.paths().temp));
    RecordingProgress progress;
    std::optional<UncarriedEntry> uncarried;
    EXPECT_EQ(WriteTransferScript(term.paths(), Choose({kRamDisk}), progress, &uncarried), kSendFailed);
    // This has to be an ASSERT, since the lines below dereference the result.
    ASSERT_TRUE(uncarried);
    EXPECT_EQ(ce::Utf16ToUtf8(uncarried->path), ce::Utf16ToUtf8(c.named));
    EXPECT_EQ(uncarried->why, c.why);
  }
  BackupTerminal term;
  Folder(u"\\Temp");
  Put(u"\\Temp\\" + std::u16string(248, u'n'));
  ASSERT_TRUE(ce::CreateDirectory(term.paths().temp));
  RecordingProgress progress;
  std::optional<UncarriedEntry> uncarried;
  EXPECT_EQ(WriteTransferScript(term.paths(), Choose({kRamDisk}), progress, &uncarried), kCopyDone)
      << "254 characters fit";
  EXPECT_FALSE(uncarried);
}

TEST(TransferScript, AFolderFoundAtTheLastLevelIsListedButNotEntered) {
  BackupTerminal term;
  std::u16string path;
  std::vector<std::string> listed;
  for (int level = 0; level < 17; ++level) {
    // The path grows by one level each time, \d, then \d\d, up to 17 folders. Only the first 16
    // are expected. With the leaf the path is 43 characters, so depth and not length is what cuts
    // the list short.
    Folder(path += u"\\d");
    if (level < 16) listed.push_back(ce::Utf16ToUtf8(path));
  }
  Put(path + u"\\leaf.txt");
  ASSERT_TRUE(ce::CreateDirectory(term.paths().temp));
  RecordingProgress progress;
  ASSERT_EQ(WriteTransferScript(term.paths(), Choose({kRamDisk}), progress), kCopyDone);
  auto lines = ScriptPaths(term.paths());
  // Searching backwards from position 0 can match only at the start, so this keeps the lines
  // beginning with \d and drops \Windows and the dumps.
  std::erase_if(lines, [](const std::string& l) { return l.rfind("\\d", 0) != 0; });
  EXPECT_EQ(lines, listed) << "the folders down to the 16th level, not what lies in the last one";
}

TEST(TemporaryFiles, ASendLeavesNothingBehind) {
  BackupTerminal term;
  ASSERT_TRUE(ce::CreateDirectory(term.paths().temp));
  for (const auto& f : {term.paths().script, term.paths().registry_dump, term.paths().database_dump,
                        term.paths().temp + u"\\run.exe"})
    Put(f);
  // A read-only file resists plain deletion, and a file left inside would keep the folder from
  // being removed. The folder's absence afterwards therefore shows that the attribute was dealt
  // with.
  ASSERT_TRUE(ce::SetFileAttributes(term.paths().temp + u"\\run.exe", ce::FILE_ATTRIBUTE_READONLY));
  CleanUpAfterSend(term.paths());
  EXPECT_EQ(ce::GetFileAttributes(term.paths().temp), ce::INVALID_FILE_ATTRIBUTES) << "a read-only copy goes too";
}

TEST(TemporaryFiles, AReceivePutsTheStartupFilesInPlace) {
  BackupTerminal term;
  Folder(kStartup);
  ASSERT_TRUE(ce::CreateDirectory(term.paths().temp));
  Put(term.paths().registry_dump);
  Put(term.paths().database_dump);
  // Four situations: new.exe has no old version, busy.exe and run replace files that are held
  // open, and locked.exe has an old version held open and a new one that cannot be read.
  Put(term.paths().temp + u"\\new.exe", "new");
  Put(term.paths().temp + u"\\busy.exe", "new busy");
  Put(term.paths().temp + u"\\run", "new run");
  Put(term.paths().temp + u"\\locked.exe", "new locked");
  Put(kStartup + u"\\busy.exe", "old busy");
  Put(kStartup + u"\\run", "old run");
  Put(kStartup + u"\\locked.exe", "old locked");
  // The name that busy.exe is moved to is already taken, so the older file there has to give way
  // before the move can succeed.
  Put(u"\\Windows\\busy.#$%", "an older one moved aside");
  // Programs running from the start-up folder hold their files open.
  ce::UniqueHandle busy(ce::CreateFile(kStartup + u"\\busy.exe", ce::GENERIC_READ, ce::FILE_SHARE_READ,
                                       ce::OPEN_EXISTING, 0));
  ce::UniqueHandle run(ce::CreateFile(kStartup + u"\\run", ce::GENERIC_READ, ce::FILE_SHARE_READ, ce::OPEN_EXISTING, 0));
  ce::UniqueHandle locked(ce::CreateFile(kStartup + u"\\locked.exe", ce::GENERIC_READ, ce::FILE_SHARE_READ,
                                         ce::OPEN_EXISTING, 0));
  // And the new copy of one cannot be read either.
  ce::UniqueHandle unreadable(ce::CreateFile(term.paths().temp + u"\\locked.exe", ce::GENERIC_READ, 0,
                                             ce::OPEN_EXISTING, 0));
  // If one of these opens had failed, its file would not be held and the checks below would prove
  // nothing.
  ASSERT_TRUE(busy && run && locked && unreadable);

  // The second argument says whether the receive succeeded; the next test passes false.
  PlaceStartupFiles(term.paths(), true);
  EXPECT_EQ(Content(kStartup + u"\\new.exe"), "new");
  EXPECT_EQ(Content(kStartup + u"\\busy.exe"), "new busy");
  EXPECT_EQ(Content(u"\\Windows\\busy.#$%"), "old busy") << "the old one moved aside";
  EXPECT_EQ(Content(kStartup + u"\\run"), "new run");
  EXPECT_EQ(Content(u"\\Windows\\run.#$%"), "old run") << "a name without an extension gets one";
  EXPECT_EQ(Content(kStartup + u"\\locked.exe"), "old locked") << "put back when the new copy fails too";
  // The old locked.exe was moved back, not copied back, so nothing is left under the set-aside
  // name.
  EXPECT_EQ(ce::GetFileAttributes(u"\\Windows\\locked.#$%"), ce::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ce::GetFileAttributes(term.paths().registry_dump), ce::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ce::GetFileAttributes(term.paths().database_dump), ce::INVALID_FILE_ATTRIBUTES);
  // Now the new copy can be read, while the old file is still held open. The second call can
  // succeed only if the first one kept the new copy in the temporary folder, which goes away once
  // nothing is left to place.
  unreadable.reset();
  PlaceStartupFiles(term.paths(), true);
  EXPECT_EQ(Content(kStartup + u"\\locked.exe"), "new locked");
  EXPECT_EQ(ce::GetFileAttributes(term.paths().temp), ce::INVALID_FILE_ATTRIBUTES);
}

TEST(TemporaryFiles, AFailedReceivePutsNothingInPlace) {
  BackupTerminal term;
  Folder(kStartup);
  ASSERT_TRUE(ce::CreateDirectory(term.paths().temp));
  Put(term.paths().registry_dump);
  Put(term.paths().temp + u"\\new.exe", "new");
  Put(kStartup + u"\\old.exe", "old");
  // After a failed receive the start-up folder stays as it was, yet the temporary folder is still
  // removed, together with the new.exe that was never placed.
  PlaceStartupFiles(term.paths(), false);
  EXPECT_EQ(ce::GetFileAttributes(kStartup + u"\\new.exe"), ce::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Content(kStartup + u"\\old.exe"), "old");
  EXPECT_EQ(ce::GetFileAttributes(term.paths().temp), ce::INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace mirrel::test
