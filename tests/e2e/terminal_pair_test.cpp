// Two terminals against each other, as processes started with the terminal
// tool: one waits (as the backup tool's receiving side starts it), the other
// initiates with its jobs. Each case runs over IrDA (a private infrared
// space) and over COM1 of both joined by `termsim serial-link`.
#include <gtest/gtest.h>

#include <algorithm>

#include "ce/file.h"
#include "ce/terminal.h"
#include "ce/testing/irda_space.h"
#include "ce/testing/wait_until.h"
#include "kirp/dos_time.h"
#include "kirp/file_access.h"
#include "kirp/test_files.h"
#include "tool_terminal.h"

namespace e2e {
namespace {


struct Link {
  const char* name;
  const char* waiting;     // the receiving terminal's link option
  const char* initiating;  // the sending terminal's
  bool cable;              // COM1 of both joined by the terminal tool
};

// A file made on a terminal, with its date and attributes.
struct Made {
  std::string path;
  std::string content;
  kirp::TimeRecord time;  // local, even seconds
  ce::DWORD attributes;
};

void Make(const Made& f) {
  ASSERT_TRUE(kirp::WriteTestFile(f.path, f.content)) << f.path;
  ASSERT_EQ(kirp::SetFileDate(f.path, kirp::DosDate(f.time.day, f.time.month, f.time.year),
                              kirp::DosTime(f.time.second, f.time.minute, f.time.hour)),
            0)
      << f.path;
  ASSERT_EQ(kirp::SetAttributes(f.path, f.attributes), 0) << f.path;
}

void MakeFolder(const std::string& path) { ASSERT_TRUE(ce::CreateDirectory(*kirp::ToPlatformPath(path))) << path; }

// The file as it is on the current terminal: its content, date and attributes.
void ExpectFile(const std::string& path, const Made& as) {
  SCOPED_TRACE(path);
  EXPECT_EQ(kirp::ReadTestFile(path).value_or("<missing>"), as.content);
  kirp::FileInfoRecord record;
  ASSERT_EQ(kirp::FindFileDate(0, path, &record), 0);
  EXPECT_EQ(kirp::PackTime(record.time), kirp::PackTime(as.time));
  EXPECT_EQ(kirp::TestFileAttributes(path), as.attributes);
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::string Pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 256) & 0xFF);
  return s;
}

class TerminalPairTest : public ::testing::TestWithParam<Link> {
 protected:
  void SetUp() override {
    if (!GetParam().cable) return;
    cable_ = std::make_unique<Process>(sender_.Root(), std::vector<std::string>{"termsim", "serial-link",
                                                                                 sender_.Root().string(),
                                                                                 receiver_.Root().string(), "--rate", "0"});
    ASSERT_TRUE(ce::test::WaitUntil(
        [&] {
          return ce::Terminal(sender_.Root()).Conf().Get("com1") && ce::Terminal(receiver_.Root()).Conf().Get("com1");
        },
        "the cable is in"));
  }
  void TearDown() override {
    if (cable_) {
      EXPECT_EQ(cable_->Interrupt(), 0u);
    }
  }

  // The waiting terminal, then the initiating one with `jobs`; both must end with `code`.
  void Run(const std::vector<std::string>& jobs, ce::DWORD code = 0) {
    auto receiving = receiver_.StartRunner({GetParam().waiting});
    std::vector<std::string> line{GetParam().initiating};
    line.insert(line.end(), jobs.begin(), jobs.end());
    auto sending = sender_.StartRunner(line);
    EXPECT_EQ(sending->Wait(), code) << "sender\n" << sender_.StatusLog();
    EXPECT_EQ(receiving->Wait(), code) << "receiver\n" << receiver_.StatusLog();
  }

  ce::test::TempIrdaSpace space_;  // before the terminals: their processes take it over
  ToolTerminal sender_;
  ToolTerminal receiver_;
  std::unique_ptr<Process> cable_;
};

TEST_P(TerminalPairTest, AFolderTreeTravelsBothWaysWithDatesAndAttributesIntact) {
  const std::string kSo = "\x83\x5C";                   // a folder whose second byte is "\"
  const std::string kJapanese = "\x93\xFA\x96\x7B.txt";  // Shift-JIS
  const std::vector<Made> tree = {
      {"\\Temp\\Tree\\a.txt", "alpha", {5, 3, 2004, 30, 20, 10}, ce::FILE_ATTRIBUTE_READONLY | ce::FILE_ATTRIBUTE_ARCHIVE},
      {"\\Temp\\Tree\\Sub\\b.bin", Pattern(10000), {31, 12, 2001, 58, 59, 23}, ce::FILE_ATTRIBUTE_HIDDEN},
      {"\\Temp\\Tree\\Sub\\Deep\\empty.txt", "", {1, 1, 1999, 0, 0, 0}, ce::FILE_ATTRIBUTE_ARCHIVE},
      {"\\Temp\\Tree\\" + kSo + "\\" + kJapanese, "nihon", {6, 8, 2005, 30, 7, 14}, ce::FILE_ATTRIBUTE_ARCHIVE},
  };
  const std::vector<Made> data = {
      {"\\Data\\log.txt", "log", {2, 2, 2006, 2, 2, 2}, ce::FILE_ATTRIBUTE_ARCHIVE},
      {"\\Data\\Old\\z.dat", Pattern(7000), {3, 3, 2003, 4, 5, 6}, ce::FILE_ATTRIBUTE_SYSTEM},
  };
  sender_.Use();
  for (const char* folder : {"\\Temp\\Tree", "\\Temp\\Tree\\Sub", "\\Temp\\Tree\\Sub\\Deep"}) MakeFolder(folder);
  MakeFolder("\\Temp\\Tree\\" + kSo);
  for (const Made& f : tree) Make(f);
  receiver_.Use();
  MakeFolder("\\Backup");
  Make({"\\Backup\\a.txt", "an older copy", {1, 1, 2000, 0, 0, 0}, ce::FILE_ATTRIBUTE_ARCHIVE});
  for (const char* folder : {"\\Data", "\\Data\\Old"}) MakeFolder(folder);
  for (const Made& f : data) Make(f);

  // The tree goes to the receiver's \Backup; the receiver's \Data comes to \Got.
  Run({"/SR", "\\Temp\\Tree\\*.*", "\\Backup\\", "/RR", "\\Data\\*.*", "\\Got\\"});

  receiver_.Use();
  for (const Made& f : tree) ExpectFile("\\Backup\\" + f.path.substr(std::string("\\Temp\\Tree\\").size()), f);
  EXPECT_EQ(Sorted(kirp::FolderNames(u"\\Backup")), (std::vector<std::string>{"Sub", "a.txt", "ソ"}));
  // The waiting side asked for the identity: its log names the sender.
  const std::string log = receiver_.StatusLog();
  EXPECT_NE(log.find("Target ID.   : 603"), std::string::npos) << log;
  EXPECT_NE(log.find("End Status   : 0000"), std::string::npos) << log;
  sender_.Use();
  ExpectFile("\\Got\\log.txt", data[0]);
  ExpectFile("\\Got\\Old\\z.dat", data[1]);
}

TEST_P(TerminalPairTest, TheBackupToolsCopyWithTheClockAndAListFile) {
  sender_.Use();
  const Made note{"\\My Documents\\note 1.txt", "a note with a blank in its name", {7, 7, 2005, 8, 9, 10},
                  ce::FILE_ATTRIBUTE_ARCHIVE};
  const Made settings{"\\Windows\\settings.dat", Pattern(5000), {8, 8, 2005, 10, 11, 12}, ce::FILE_ATTRIBUTE_ARCHIVE};
  const Made monitor{"\\Windows\\Hotwatcher.exe", "the key monitor, new", {9, 9, 2005, 0, 0, 0},
                     ce::FILE_ATTRIBUTE_ARCHIVE};
  const std::string aside = "\\Windows\\Hotwatcher.#$%";
  Make(note);
  Make(settings);
  Make(monitor);
  // As the backup tool writes it: "/SO", the path and the same path, quoted when it holds a blank.
  ASSERT_TRUE(kirp::WriteTestFile("\\Temp\\MIRREL.LST",
                                  "/SO \"\\My Documents\\note 1.txt\" \"\\My Documents\\note 1.txt\"\r\n"
                                  "/SO \\Windows\\settings.dat \\Windows\\settings.dat\r\n"
                                  "/SO \\Windows\\Hotwatcher.exe \\Windows\\Hotwatcher.exe\r\n"));

  // The receiver has no key monitor: it answers the question for it with
  // zeros, and nothing is moved aside there.
  receiver_.Use();
  kirp::DeletePath(monitor.path);
  // A read-only older copy: the list's overwrite flag replaces it.
  Make({"\\Windows\\settings.dat", "old", {1, 1, 2000, 0, 0, 0}, ce::FILE_ATTRIBUTE_READONLY});
  Run({"/T", "/P", "\\Temp\\MIRREL.LST"});
  receiver_.Use();
  ExpectFile(note.path, note);
  ExpectFile(settings.path, settings);
  ExpectFile(monitor.path, monitor);
  EXPECT_EQ(kirp::TestFileAttributes(aside), ce::INVALID_FILE_ATTRIBUTES);

  // Now the receiver's key monitor is another build: it goes aside first.
  Make({monitor.path, "the key monitor, old", {1, 1, 2002, 0, 0, 0}, ce::FILE_ATTRIBUTE_ARCHIVE});
  Run({"/T", "/P", "\\Temp\\MIRREL.LST"});
  receiver_.Use();
  ExpectFile(monitor.path, monitor);
  EXPECT_EQ(kirp::ReadTestFile(aside), "the key monitor, old");
}

TEST_P(TerminalPairTest, TheInitiatorAppendsMovesAndDeletesOnItsPeer) {
  sender_.Use();
  ASSERT_TRUE(kirp::WriteTestFile("\\Temp\\more.txt", "+more"));
  receiver_.Use();
  MakeFolder("\\Work");
  MakeFolder("\\Work\\Old");
  MakeFolder("\\Work\\Old\\Older");
  ASSERT_TRUE(kirp::WriteTestFile("\\Work\\journal.txt", "entries"));
  ASSERT_TRUE(kirp::WriteTestFile("\\Work\\report.txt", "report"));
  ASSERT_TRUE(kirp::WriteTestFile("\\Work\\WB.TMP", "the user's own"));
  ASSERT_TRUE(kirp::WriteTestFile("\\Work\\Old\\x.log", "x"));
  ASSERT_TRUE(kirp::WriteTestFile("\\Work\\Old\\Older\\y.log", "y"));

  Run({"/A", "\\Temp\\more.txt", "\\Work\\journal.txt", "/N", "\\Work\\report.txt", "\\Work\\Done\\", "/DR",
       "\\Work\\Old\\*.log"});

  receiver_.Use();
  EXPECT_EQ(kirp::ReadTestFile("\\Work\\journal.txt"), "entries+more");
  EXPECT_EQ(kirp::ReadTestFile("\\Work\\Done\\report.txt"), "report");
  EXPECT_EQ(kirp::ReadTestFile("\\Work\\WB.TMP"), "the user's own");
  EXPECT_EQ(Sorted(kirp::FolderNames(u"\\Work")), (std::vector<std::string>{"Done", "Old", "WB.TMP", "journal.txt"}));
  EXPECT_EQ(kirp::FolderNames(u"\\Work\\Old"), std::vector<std::string>{}) << "the emptied sub-folder goes";
}

TEST_P(TerminalPairTest, AFailingJobEndsBothSidesWithItsStatus) {
  // No match on the sender: 0x0202, before any file goes; the later job never runs.
  sender_.Use();
  ASSERT_TRUE(kirp::WriteTestFile("\\Temp\\t.txt", "t"));
  auto receiving = receiver_.StartRunner({GetParam().waiting});
  auto sending = sender_.StartRunner({GetParam().initiating, "/S", "\\Temp\\none*.txt", "\\In\\", "/S", "\\Temp\\t.txt",
                                      "\\In\\"});
  const auto sender_code = sending->Wait();
  const auto receiver_code = receiving->Wait();
  ASSERT_TRUE(sender_code && receiver_code);
  EXPECT_NE(*sender_code, 0u);
  EXPECT_EQ(*receiver_code, *sender_code) << "the receiver took the sender's status over";
  EXPECT_NE(sender_.StatusLog().find("End Status   : 0x202"), std::string::npos) << sender_.StatusLog();
  EXPECT_NE(receiver_.StatusLog().find("End Status   : 0x202"), std::string::npos) << receiver_.StatusLog();
  receiver_.Use();
  EXPECT_EQ(kirp::TestFileAttributes("\\In"), ce::INVALID_FILE_ATTRIBUTES);
}

INSTANTIATE_TEST_SUITE_P(Links, TerminalPairTest,
                         ::testing::Values(Link{"IrDA", "/Y={IrDA,,}", "/Y={IrDA,,H}", false},
                                           Link{"Serial", "/Y={COM1,115200,}", "/Y={COM1,115200,H}", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
