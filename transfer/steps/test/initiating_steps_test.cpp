// The jobs in which the terminal asks its host: send (/S), receive (/R),
// append (/A), delete (/D), move (/N), the time (/T) and a ListFile (/P),
// each against the host peer serving them.
#include <cstdlib>

#include "ce/clock.h"
#include "kirp/frame.h"
#include "transfer_fixture.h"

namespace kirp::test {
namespace {

using vanto::HostFile;

// Plays the host at the other end of the link while the terminal works through a command line,
// then compares what the host holds, what it was asked and how the run ended. RunServed lets the
// host answer a whole line by itself and keeps the terminal's outcome for later checks. Tests that
// look at single frames call Start and then take the host's part step by step: accept, answer the
// identity exchange, expect a request, reply, and finally Finish. Host files stay from one run to
// the next inside a test until they are cleared.
class InitiatingStepsTest : public TransferFixture {
 protected:
  // Runs `line` against the host serving it; the terminal's end status as the host saw it.
  std::optional<std::uint16_t> RunServed(std::string_view line) {
    Start(line);
    EXPECT_TRUE(host_.Accept());
    const auto status = host_.Serve();
    host_.Close();
    outcome_ = Finish();
    run_ = {};
    return status;
  }
  TransferOutcome outcome_;
};

TEST_F(InitiatingStepsTest, ASendJobSendsTheMatchesUnderTheHostFolder) {
  Folder("\\Temp\\Src");
  Folder("\\Temp\\Src\\Sub");
  File("\\Temp\\Src\\a.txt", "alpha");
  File("\\Temp\\Src\\Sub\\b.bin", "beta", ce::FILE_ATTRIBUTE_READONLY | ce::FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(RunServed("/Y={LAN,127.0.0.1,} /SR \\Temp\\Src\\*.* \\HOST\\"), 0) << host_.Error();
  // The size is checked before the lookups below, because indexing a map with a missing name would
  // add an entry for it.
  ASSERT_EQ(host_.files.size(), 2u);
  EXPECT_EQ(AsText(host_.files["\\HOST\\a.txt"].content), "alpha");
  const HostFile& b = host_.files["\\HOST\\Sub\\b.bin"];
  EXPECT_EQ(AsText(b.content), "beta");
  // Read-only (0x01) and archive (0x20) travel together as 0x21.
  EXPECT_EQ(b.attributes, 0x21);
  FileInfoRecord local;
  ASSERT_EQ(FindFileDate(0, "\\Temp\\Src\\Sub\\b.bin", &local), 0);
  EXPECT_EQ(PackTime(b.time), PackTime(local.time));
  // Step 1 connects and exchanges identities, 23 sends the files, 40 ends the job and 41 closes
  // the link. RunTransfer leaves its loop after the close, so the finishing step that StepClose
  // returns is not in the list.
  EXPECT_EQ(outcome_.steps, (std::vector<int>{1, 23, 40, 41}));
  EXPECT_EQ(log_.Line(1), "Protocl Ver. : 1");

  // Without this, Sub\b.bin from the recursive run would still be counted.
  host_.files.clear();
  EXPECT_EQ(RunServed("/Y={LAN,127.0.0.1,} /S \\Temp\\Src\\*.* \\HOST\\"), 0);
  EXPECT_EQ(host_.files.size(), 1u) << "this folder only";
  EXPECT_TRUE(host_.files.contains("\\HOST\\a.txt"));
}

TEST_F(InitiatingStepsTest, TheOptionOSetsTheOverwriteFlagAndANameWithoutAMatchEndsTheJob) {
  File("\\Temp\\a.txt", "alpha");
  Start("/Y={LAN,127.0.0.1,} /SO \\Temp\\a.txt \\Temp\\none.txt \\H\\");
  ASSERT_TRUE(host_.Accept());
  ASSERT_TRUE(host_.AnswerIdentity());
  const auto info = host_.Expect(1, kKindTransfer, kSubTransInfo);
  ASSERT_TRUE(info) << host_.Error();
  // The count takes two bytes and the size four, both low byte first, followed by the overwrite
  // flag. The name without a match adds nothing to these totals and stops the job only after a.txt
  // has been sent.
  EXPECT_EQ(info->data, (Bytes{1, 0, 5, 0, 0, 0, 1})) << "one file of 5 bytes, overwrite";
  const auto files = host_.ReceiveFiles(info);
  ASSERT_TRUE(files) << host_.Error();
  EXPECT_EQ(files->front().name, "\\H\\a.txt");
  EXPECT_EQ(host_.AwaitEnd(), 0x0202) << "the second name has no match";
  host_.Close();
  EXPECT_EQ(Finish().exit_code, 0x0280);
}

TEST_F(InitiatingStepsTest, AReceiveJobPutsTheFilesBelowItsFolder) {
  // Times are written as day, month, year, second, minute, hour: this one is 1 February 2003,
  // 06:05:04.
  host_.files["\\HOST\\a.txt"] = HostFile{"\\HOST\\a.txt", AsBytes("alpha"), {1, 2, 2003, 4, 5, 6}, 0x20};
  host_.files["\\HOST\\sub\\b.txt"] = HostFile{"\\HOST\\sub\\b.txt", AsBytes("beta"), {7, 8, 2004, 10, 11, 12}, 0x21};
  EXPECT_EQ(RunServed("/Y={LAN,127.0.0.1,} /RR \\HOST\\*.* \\Temp\\In\\"), 0) << host_.Error();
  EXPECT_EQ(Content("\\Temp\\In\\a.txt"), "alpha");
  EXPECT_EQ(Content("\\Temp\\In\\sub\\b.txt"), "beta");
  FileInfoRecord b;
  ASSERT_EQ(FindFileDate(0, "\\Temp\\In\\sub\\b.txt", &b), 0);
  EXPECT_EQ(PackTime(b.time), PackTime({7, 8, 2004, 10, 11, 12}));
  EXPECT_EQ(TestFileAttributes("\\Temp\\In\\sub\\b.txt"), 0x21u);
  EXPECT_EQ(host_.served, (std::vector<std::string>{"R \\HOST\\*.*"}));

  // This folder only: the base names; a read-only file here stays without O.
  Folder("\\Temp\\Flat");
  File("\\Temp\\Flat\\b.txt", "old", ce::FILE_ATTRIBUTE_READONLY);
  // Without R the folder below the host's is not rebuilt, so sub\b.txt is aimed at Flat\b.txt and
  // meets the read-only file. With O, two lines down, the same file is replaced.
  EXPECT_EQ(RunServed("/Y={LAN,127.0.0.1,} /R \\HOST\\*.* \\Temp\\Flat\\"), 0x0400);
  EXPECT_EQ(Content("\\Temp\\Flat\\b.txt"), "old");
  EXPECT_EQ(RunServed("/Y={LAN,127.0.0.1,} /RO \\HOST\\*.* \\Temp\\Flat\\"), 0);
  EXPECT_EQ(Content("\\Temp\\Flat\\a.txt"), "alpha");
  EXPECT_EQ(Content("\\Temp\\Flat\\b.txt"), "beta");
}

TEST_F(InitiatingStepsTest, AppendDeleteMoveAndTimeJobsAskTheHost) {
  File("\\Temp\\add.txt", "def");
  host_.files["\\HOST\\log.txt"] = HostFile{"\\HOST\\log.txt", AsBytes("abc")};
  host_.files["\\HOST\\a.txt"] = HostFile{"\\HOST\\a.txt", AsBytes("a")};
  EXPECT_EQ(RunServed("/Y={LAN,127.0.0.1,} /A \\Temp\\add.txt \\HOST\\log.txt /DOR \\HOST\\x.txt \\HOST\\y.txt "
                      "/N \\HOST\\a.txt \\HOST\\Dir\\ /T"),
            0)
      << host_.Error();
  // Only the first job connects: step 3 leads to 25, and after each success step 40 goes straight
  // to the next job's step (26, 27, 35) on the same link. The last 40 finds no job left and goes
  // to 41.
  EXPECT_EQ(outcome_.steps, (std::vector<int>{3, 25, 40, 26, 40, 27, 40, 35, 40, 41}));
  EXPECT_EQ(AsText(host_.files["\\HOST\\log.txt"].content), "abcdef");
  // The 3 is the delete sub-code with both options, O and R, set. The move names only a folder as
  // its target, and the terminal adds the old base name, giving \HOST\Dir\a.txt.
  EXPECT_EQ(host_.served, (std::vector<std::string>{"A \\HOST\\log.txt", "D 3 \\HOST\\x.txt::\\HOST\\y.txt",
                                                    "M \\HOST\\a.txt::\\HOST\\Dir\\a.txt"}));
  ASSERT_EQ(host_.times_set.size(), 1u);
  ce::SYSTEMTIME now{};
  ce::GetLocalTime(&now);
  // Only the year is compared, since the clock has moved on between the request and this reading.
  EXPECT_EQ(host_.times_set[0].year, now.wYear);
  EXPECT_EQ(dialog_.Field(kFieldFunction), "(System Time:VANTO --> HOST)");
  EXPECT_EQ(dialog_.Field(kFieldPercent), "100");
}

TEST_F(InitiatingStepsTest, AListFileWithAMissingSourceSendsTheRestAndEndsWithAFileError) {
  File("\\Temp\\a.txt", "a");
  File("\\Temp\\c.txt", "c");
  Folder("\\Temp\\Dir");
  File("\\Temp\\list.txt",
       "/SO \\Temp\\a.txt \\Dst\\a.txt\r\n/SO \\Temp\\gone.txt \\Dst\\gone.txt\r\n/S \\Temp\\Dir \\Dst\\Dir\r\n"
       "/SO \\Temp\\c.txt \\Dst\\c.txt");
  // The missing source does not stop the list: the entries after it are still sent, and the file
  // error is reported once they are done.
  EXPECT_EQ(RunServed("/Y={LAN,127.0.0.1,} /P \\Temp\\list.txt"), 0x0202) << host_.Error();
  EXPECT_EQ(outcome_.exit_code, 0x0280);
  // These are a.txt, the folder Dir as an entry of its own, and c.txt; nothing is made for
  // gone.txt.
  ASSERT_EQ(host_.files.size(), 3u);
  EXPECT_TRUE(host_.files["\\Dst\\Dir"].folder);
  EXPECT_EQ(AsText(host_.files["\\Dst\\c.txt"].content), "c");

  EXPECT_EQ(RunServed("/Y={LAN,127.0.0.1,} /P \\Temp\\nolist.txt"), 0x0202) << "no list: a file error";
}

TEST_F(InitiatingStepsTest, TheKeyMonitorIsMovedAsideOnTheHostUnlessItIsTheSameProgram) {
  File("\\Windows\\Hotwatcher.exe", "new key monitor");
  File("\\Temp\\list.txt", "/SO \\Windows\\Hotwatcher.exe \\Windows\\Hotwatcher.exe\r\n");
  const std::string name = "\\Windows\\Hotwatcher.exe";
  const std::string aside = "\\Windows\\Hotwatcher.#$%";
  struct Row {
    const char* what;
    std::optional<HostFile> hosts;
    bool moved;
  };
  // The local file has 15 bytes, so the host's copy is not measured against it: 16384 bytes dated
  // 2003 or 2004 count as the same program, and a different size or the year 2005 leads to the
  // move.
  const std::vector<Row> rows = {
      {"none on the host", std::nullopt, false},
      {"the same program", HostFile{name, Bytes(16384, 1), {1, 2, 2004, 0, 0, 0}}, false},
      {"the same size from 2003", HostFile{name, Bytes(16384, 1), {1, 2, 2003, 0, 0, 0}}, false},
      {"another size", HostFile{name, Bytes(100, 1), {1, 2, 2004, 0, 0, 0}}, true},
      {"another year", HostFile{name, Bytes(16384, 1), {1, 2, 2005, 0, 0, 0}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A copy moved aside in one row would otherwise still be there in the next and upset the check
    // for it.
    host_.files.clear();
    host_.served.clear();
    if (row.hosts) host_.files[name] = *row.hosts;
    EXPECT_EQ(RunServed("/Y={LAN,127.0.0.1,} /P \\Temp\\list.txt"), 0) << host_.Error();
    // The host is asked about its file in each row, even when it has none; the move request
    // follows only if the answer calls for it. The new program is sent either way.
    std::vector<std::string> served = {"V " + name};
    if (row.moved) served.push_back("M " + name + "::" + aside);
    EXPECT_EQ(host_.served, served);
    EXPECT_EQ(AsText(host_.files[name].content), "new key monitor");
    EXPECT_EQ(host_.files.contains(aside), row.moved);
  }
}

TEST_F(InitiatingStepsTest, AKeyMonitorMoveThatFailsStopsTheRun) {
  File("\\Windows\\Hotwatcher.exe", "new key monitor");
  File("\\Temp\\list.txt", "/SO \\Windows\\Hotwatcher.exe \\Windows\\Hotwatcher.exe\r\n/S \\Temp\\list.txt \\l\r\n");
  Start("/Y={LAN,127.0.0.1,} /P \\Temp\\list.txt");
  ASSERT_TRUE(host_.Accept());
  ASSERT_TRUE(host_.AnswerIdentity());
  ASSERT_TRUE(host_.Expect(1, kKindFileInfoGet, kSubFirstMatch));
  // The size of 100 bytes and the year 2005 both differ from the expected program, so the terminal
  // must ask for the move.
  ASSERT_TRUE(host_.Send(0, kKindFileInfoGet, kSubFirstMatch,
                         vanto::InfoBytes({100, {1, 2, 2005, 0, 0, 0}, 0x20, "\\Windows\\Hotwatcher.exe"})));
  ASSERT_TRUE(host_.Expect(1, kKindMove, 0));
  ASSERT_TRUE(host_.End(0x0205));  // the host cannot move it
  // The status came from the host, so StepJobEnd sends no EndIndication back and goes on to close
  // the link. The second list entry is never sent.
  EXPECT_TRUE(host_.TerminalClosed());
  EXPECT_FALSE(host_.Read(100ms)) << "nothing more is sent";
  EXPECT_EQ(Finish().end_status, 0x0205);
}

}  // namespace
}  // namespace kirp::test
