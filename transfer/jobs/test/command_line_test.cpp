// Command lines to jobs, or to rejection, as one table; then the settings
// that a line lets through.
#include "kirp/command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "ce/testing/temp_terminal.h"
#include "kirp/irda_transport.h"
#include "kirp/kirp_settings.h"
#include "kirp/lan_transport.h"
#include "kirp/serial_transport.h"
#include "kirp/stored_settings.h"

namespace kirp {
namespace {

// One table row: a line, the jobs it must give, and an optional look at the table, skipped when
// null or when the line is to be rejected.
struct Case {
  std::string line;
  int jobs;  // 0: rejected
  std::function<void(const JobTable&)> check;
};

// `n` tokens: groups of "/D" and seven names, the last group shorter.
std::string Tokens(int n) {
  // A group is eight tokens, so 128 make 16 groups; the blank after every eighth token parts it
  // from the next "/D".
  std::string line;
  for (int i = 0; i < n; ++i) line += (i % 8 == 0 ? "/D" : " n" + std::to_string(i)) + std::string(i % 8 == 7 ? " " : "");
  return line;
}

// `n` option groups, each "/T".
std::string Groups(int n, bool link_option) {
  // The first "/T" falls into the link option's group, so 20 of them still make 20 jobs with it.
  // With 21, CountedOptions gives 20 and passes; the count of groups, 21, is what refuses the
  // line.
  std::string line = link_option ? "/Y={IrDA,,H}" : "";
  for (int i = 0; i < n; ++i) line += " /T";
  return line;
}

template <class T>
bool Is(const JobTable& t) {
  return dynamic_cast<T*>(t.link.transport.get()) != nullptr;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // The Part's own examples.
      {"/Y={IrDA,,H} /T /P \\Temp\\list.txt", 2,
       [](const JobTable& t) {
         EXPECT_EQ(t.jobs[0].type, JobSendTime);
         EXPECT_EQ(t.jobs[1].type, JobListFile);
         EXPECT_EQ(t.jobs[1].names, "\\Temp\\list.txt");
         for (int i : {0, 1}) {
           // The link option stands only in the first group; the second job gets the same role,
           // link and rate because the link choice lives on in the table from group to group.
           EXPECT_EQ(t.jobs[i].role, kJobRoleInitiate);
           EXPECT_EQ(t.jobs[i].link, kLinkIrda);
           EXPECT_EQ(t.jobs[i].irdaBaud, 1152);
         }
         EXPECT_TRUE(Is<IrdaTransport>(t));
       }},
      {"/Y={IrDA,,}", 1,
       [](const JobTable& t) {
         EXPECT_EQ(t.jobs[0].type, JobWaitForHost);
         EXPECT_EQ(t.jobs[0].role, kJobRoleWait);
         EXPECT_EQ(t.jobs[0].link, kLinkIrda);
       }},
      {"/S a.txt b.txt \\HOST\\", 1,
       [](const JobTable& t) {
         EXPECT_EQ(t.jobs[0].type, JobSendFiles);
         EXPECT_EQ(t.jobs[0].names, "a.txt::b.txt");
         EXPECT_EQ(t.jobs[0].secondName, "\\HOST\\");
         // ApplyOption writes optO only when the letter O is there, so this 1 is what a new job
         // starts with.
         EXPECT_EQ(t.jobs[0].optO, 1);
       }},
      {"/S a.txt \\HOST", 0, nullptr},
      {"/SOR a.txt \\H\\", 1,
       [](const JobTable& t) {
         EXPECT_EQ(t.jobs[0].optO, 2);
         EXPECT_EQ(t.jobs[0].optR, 2);
       }},
      {"/rRo \\H\\*.dat \\FlashDisk\\", 1,
       [](const JobTable& t) {
         EXPECT_EQ(t.jobs[0].type, JobReceiveFiles);
         EXPECT_EQ(t.jobs[0].optO, 2);
         EXPECT_EQ(t.jobs[0].optR, 2);
       }},
      {"/SX a.txt \\H\\", 0, nullptr},
      {"/SOROR a.txt \\H\\", 0, nullptr},
      {"/AO a.txt \\H\\b.txt", 0, nullptr},
      {"/Y={IrDA,19200,}", 0, nullptr},
      {"/Y={COM1,19200,}", 1,
       [](const JobTable& t) {
         EXPECT_EQ(t.jobs[0].link, kLinkSerial);
         EXPECT_EQ(t.jobs[0].serialBaud, 192);
         EXPECT_TRUE(Is<SerialTransport>(t));
       }},
      {"/Y={COM1,,}", 1, [](const JobTable& t) { EXPECT_EQ(t.jobs[0].serialBaud, 192); }},
      {"/Y={IrDA,96000,}", 0, nullptr},  // no entry is the start of a longer field
      {"/Y={COM1,96000,}", 0, nullptr},
      {"/Y={IrDA,9600,H} /T", 1, [](const JobTable& t) { EXPECT_EQ(t.jobs[0].irdaBaud, 96); }},
      {"/Y={LAN,192.168.0.5,} /T", 1,
       [](const JobTable& t) {
         EXPECT_EQ(t.jobs[0].link, kLinkLan);
         // The field matches no rate, which on LAN makes it the host address instead of an error.
         EXPECT_EQ(t.jobs[0].lanAddress, "192.168.0.5");
         EXPECT_EQ(t.jobs[0].lanPort, kDefaultLanPort);
         EXPECT_EQ(t.jobs[0].role, kJobRoleWait);
         EXPECT_TRUE(Is<LanTransport>(t));
       }},
      {"/Y={LAN,192.168.0.5,H} /T", 0, nullptr},
      {"/Y={LAN,,}", 1, [](const JobTable& t) { EXPECT_EQ(t.jobs[0].lanAddress, ""); }},
      {"/Y={LAN,1234567890123456,}", 0, nullptr},  // an address field over 15 bytes
      {"/T /Y={IrDA,,H}", 0, nullptr},
      {"/Y={IrDA,,H} /T /y={IrDA,,H} /S a \\H\\", 0, nullptr},
      {"\"hello\"", 1,
       [](const JobTable& t) {
         EXPECT_EQ(t.jobs[0].type, JobWaitForHost);
         // Seven bytes with the quotes, within the 14 allowed; the text between the first quote
         // and the last byte is kept.
         EXPECT_EQ(t.jobs[0].names, "hello");
       }},
      {"\"abcdefghijklmn\"", 0, nullptr},  // fourteen letters in quotes: 16 characters
      {"\"abcdefghijkl\"", 1, [](const JobTable& t) { EXPECT_EQ(t.jobs[0].names, "abcdefghijkl"); }},  // 14
      {"\"abcdefghijklm\"", 0, nullptr},  // 15
      {"\"\"", 0, nullptr},
      {"hello", 0, nullptr},
      {"", 1,
       [](const JobTable& t) {
         EXPECT_EQ(t.jobs[0].type, JobWaitForHost);
         EXPECT_EQ(t.jobs[0].names, "");
         EXPECT_TRUE(Is<IrdaTransport>(t));
       }},
      {"/Y={IrDA,,I}", 1,
       [](const JobTable& t) {
         EXPECT_EQ(t.jobs[0].role, kJobRoleWait);
         EXPECT_EQ(t.jobs[0].irdaConnectWait, 0);
         EXPECT_EQ(t.jobs[0].serialConnectWait, 60);
       }},
      {"/y={irda,115200,h} /t", 1,
       [](const JobTable& t) {
         EXPECT_EQ(t.jobs[0].type, JobSendTime);
         EXPECT_EQ(t.jobs[0].role, kJobRoleInitiate);
       }},
      {"/Y={IrDA,,H,}", 0, nullptr},
      {"/Y={IrDA,,}x", 0, nullptr},
      {"/Y={IrDA,,HH} /T", 0, nullptr},
      {"/Y={IRDAX,,} /T", 0, nullptr},
      {"/Y={IR,,} /T", 0, nullptr},
      {"/Y={IrDA,,} \"Hi there\"", 1, [](const JobTable& t) { EXPECT_EQ(t.jobs[0].names, "Hi there"); }},
      {"/Y={IrDA,,} a b", 0, nullptr},
      {Tokens(128), 16, nullptr},
      {Tokens(129), 0, nullptr},
      {Groups(20, true), 20, nullptr},
      {Groups(21, true), 0, nullptr},
      {Groups(20, false), 20, nullptr},
      {Groups(21, false), 0, nullptr},
      {"/S a/b c \\H\\", 0, nullptr},  // a "/" in a name starts a group: "/b c \H\" has no option letter b
      {"/S \"a b \\H\\", 0, nullptr},  // unbalanced quote
      {"/S \"a b.txt\" \\H\\", 1, [](const JobTable& t) { EXPECT_EQ(t.jobs[0].names, "a b.txt"); }},
      {"/S \"\" \\H\\", 0, nullptr},  // an empty name
      {"/W", 1,
       [](const JobTable& t) {
         // The option fills the link choice, not the job, which keeps the type ParseGroup gave it
         // before and still counts as one.
         EXPECT_EQ(t.link.displayMode, kDisplayHidden);
         EXPECT_EQ(t.jobs[0].type, JobWaitForHost);
       }},
      {"/W0", 1, [](const JobTable& t) { EXPECT_EQ(t.link.displayMode, kDisplayHidden); }},
      {"/w1", 1, [](const JobTable& t) { EXPECT_EQ(t.link.displayMode, kDisplayShrunk); }},
      {"/W2", 0, nullptr},
      {"/W name", 0, nullptr},
      {"/8", 1,
       [](const JobTable& t) {
         EXPECT_TRUE(t.link.nineWireOff);
         EXPECT_EQ(t.jobs[0].type, JobWaitForHost);
       }},
      {"/X", 0, nullptr},
      {"/Xa b", 0, nullptr},
      {"/", 0, nullptr},
      {"/S", 0, nullptr},
      {"/S \\H\\", 0, nullptr},
      {"/P", 0, nullptr},
      {"/D", 0, nullptr},
      {"/T name", 0, nullptr},
      {"/T0", 0, nullptr},
      {"/A a.txt \\H\\b.txt", 1,
       [](const JobTable& t) {
         // The option takes exactly one source, and a second name that ends in "\" is refused, the
         // reverse of /S.
         EXPECT_EQ(t.jobs[0].type, JobAppend);
         EXPECT_EQ(t.jobs[0].names, "a.txt");
         EXPECT_EQ(t.jobs[0].secondName, "\\H\\b.txt");
       }},
      {"/A a.txt \\H\\", 0, nullptr},
      {"/A a.txt", 0, nullptr},
      {"/N \\H\\old.txt \\H\\new.txt", 1, [](const JobTable& t) { EXPECT_EQ(t.jobs[0].type, JobMoveOnHost); }},
      {"/N a b c", 0, nullptr},
      {"/D a b c", 1,
       [](const JobTable& t) {
         EXPECT_EQ(t.jobs[0].type, JobDeleteOnHost);
         EXPECT_EQ(t.jobs[0].names, "a::b::c");
       }},
      {"/P one.txt two.txt", 1, [](const JobTable& t) { EXPECT_EQ(t.jobs[0].names, "two.txt"); }},
      // Shift-JIS: "表" is 0x95 0x5C, whose trail byte is no separator.
      {"/S a.txt \\\x95\x5C", 0, nullptr},
      {"/S a.txt \\\x95\x5C\\", 1, [](const JobTable& t) { EXPECT_EQ(t.jobs[0].secondName, "\\\x95\x5C\\"); }},
      {"/A a.txt \\H\\\x95\x5C", 1, nullptr},
      {"/D " + std::string(252, 'n'), 1, nullptr},  // a group of 255 bytes
      {"/D " + std::string(253, 'n'), 0, nullptr},  // 256: too long for its buffer
      {"/S a \\H\\ " + std::string(1020, ' '), 0, nullptr},  // over 1023 bytes
      {"junk /T", 1, [](const JobTable& t) { EXPECT_EQ(t.jobs[0].type, JobSendTime); }},
  };
  return cases;
}

class CommandLineTest : public ::testing::Test {
 protected:
  int Parse(const std::string& line) {
    // A fresh table for each line: ParseCommandLine resets only the link sources and the count, so
    // rates, names and option flags of an earlier line would show through.
    table_ = std::make_unique<JobTable>();
    return ParseCommandLine(*table_, line);
  }

  // Declared before table_, so it is set up first and outlives the table and its transport.
  ce::test::TempTerminal term_;
  std::unique_ptr<JobTable> table_;
};

TEST_F(CommandLineTest, LinesToJobsOrRejection) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE("line: " + c.line);
    const int made = Parse(c.line);
    if (c.jobs == 0) {
      // Any result of 0 or less counts as rejection; what the table then holds is left unchecked.
      EXPECT_LE(made, 0);
      continue;
    }
    // ASSERT, as the checks read jobs that a wrong count may not have filled; it ends the whole
    // loop, so later lines are not tried.
    ASSERT_EQ(made, c.jobs);
    EXPECT_EQ(table_->count, c.jobs);
    if (c.check) c.check(*table_);
  }
}

TEST_F(CommandLineTest, RateFromBaud) {
  // 9600 / 100 gives 96, which takes the place of the 1152 that the empty rate field chose on
  // IrDA.
  StoreNumber(u"BAUD", 9600);
  ASSERT_EQ(Parse("/Y={IrDA,,H} /T"), 1);
  EXPECT_EQ(table_->jobs[0].irdaBaud, 96);
  ASSERT_EQ(Parse("/Y={IrDA,115200,H} /T"), 1);  // a rate in the option: BAUD is not read
  EXPECT_EQ(table_->jobs[0].irdaBaud, 1152);
  StoreNumber(u"BAUD", 19200);
  EXPECT_LE(Parse("/Y={IrDA,,H} /T"), 0);  // 19200 is refused on IrDA
  ASSERT_EQ(Parse("/Y={COM1,,H} /T"), 1);
  EXPECT_EQ(table_->jobs[0].serialBaud, 192);
  // 65632 hundreds are above 0x7FFF and become -1, which neither IrDA nor serial takes; a plain
  // cut to 16 bits would give 96 and pass.
  StoreNumber(u"BAUD", (65536u + 96u) * 100u);  // past 16 bits: no rate, not 9600
  EXPECT_LE(Parse("/T"), 0);
}

TEST_F(CommandLineTest, WaitsFromTheSettings) {
  // 0x8000 is the first value that stands for the default, 60 for CONWAIT; 0x9000 gives RECVWAIT's
  // 30, and 5 is taken as it is.
  StoreNumber(u"CONWAIT", 0x8000);
  StoreNumber(u"RECVWAIT", 0x9000);
  StoreNumber(u"DISCONWAIT", 5);
  StoreNumber(u"DISP", 1);
  ASSERT_EQ(Parse("/Y={IrDA,,I}"), 1);
  const TransferJob& job = table_->jobs[0];
  EXPECT_EQ(job.irdaConnectWait, 60);  // CONWAIT replaces the zero of role I; 0x8000 stands for 60
  EXPECT_EQ(job.serialConnectWait, 60);
  EXPECT_EQ(job.lanReceiveWait, 30);
  EXPECT_EQ(job.irdaDisconnectWait, 5);
  EXPECT_EQ(job.serialDisconnectWait, 5);
  EXPECT_EQ(job.disp, 1);
  // One setting feeds the waits of all three links, whichever link the job uses.
  StoreNumber(u"CONWAIT", 20);
  ASSERT_EQ(Parse("/Y={IrDA,,I}"), 1);
  EXPECT_EQ(table_->jobs[0].irdaConnectWait, 20);
  EXPECT_EQ(table_->jobs[0].serialConnectWait, 20);
  EXPECT_EQ(table_->jobs[0].lanConnectWait, 20);
}

TEST_F(CommandLineTest, LinkFromDevnm) {
  // DEVNM is matched by its first letters, so LANX is LAN, but it is first held to nine bytes. The
  // 9600 in some lines suits IrDA and serial alike, so the rate refuses neither outcome.
  struct {
    std::u16string devnm;
    const char* line;
    std::int16_t link;
  } cases[] = {
      {u"irda", "/T", kLinkIrda},
      {u"Com1", "/Y={,9600,} /T", kLinkSerial},
      {u"LANX", "/T", kLinkLan},
      {u"COM1XXXXX", "/Y={,9600,} /T", kLinkSerial},   // nine characters
      {u"COM1XXXXXX", "/Y={,9600,} /T", kLinkIrda},    // ten: as if missing
      {u"SERIAL", "/T", kLinkIrda},                    // not a link name: the link stays
      {u"COM1", "/Y={IrDA,9600,} /T", kLinkIrda},      // a link in the option: DEVNM is not read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    StoreText(u"DEVNM", c.devnm);
    ASSERT_EQ(Parse(c.line), 1);
    EXPECT_EQ(table_->jobs[0].link, c.link);
  }
}

TEST_F(CommandLineTest, HostAddressAndPortFromTheSettings) {
  ASSERT_EQ(Parse("/Y={LAN,192.168.0.5,} /T"), 1);
  EXPECT_EQ(table_->jobs[0].lanAddress, "192.168.0.5");
  StoreText(u"ADDR", u"10.0.0.9");
  StoreNumber(u"PORT", 0x11F90);  // the low 16 bits: 8080
  // An address in the rate field leaves the kSourceBaudAndAddress flag set, so ADDR is still read
  // and wins over it; a rate there would clear the flag.
  ASSERT_EQ(Parse("/Y={LAN,192.168.0.5,} /T"), 1);
  EXPECT_EQ(table_->jobs[0].lanAddress, "10.0.0.9");
  EXPECT_EQ(table_->jobs[0].lanPort, 8080);
  StoreText(u"ADDR", u"100.100.100.1000");  // 16 characters: as if missing
  ASSERT_EQ(Parse("/Y={LAN,192.168.0.5,} /T"), 1);
  EXPECT_EQ(table_->jobs[0].lanAddress, "192.168.0.5");
  // Every job's transport connects to job 0's host.
  StoreText(u"ADDR", u"127.0.0.1");
  // SetUpLink runs once per job and puts a new transport in the table each time, so the one seen
  // here comes from the second run.
  ASSERT_EQ(Parse("/Y={LAN,,} /T /S a \\H\\"), 2);
  EXPECT_TRUE(Is<LanTransport>(*table_));
}

}  // namespace
}  // namespace kirp

namespace kirp {
namespace {

// Lines put together at random from the pieces command lines are made of:
// none may crash the parser, and what it accepts stays within its bounds.
TEST_F(CommandLineTest, RandomLinesStayWithinBounds) {
  // Seven of these in one group make 280 bytes, past the group limit of 255.
  const std::string long_name(40, 'n');
  // Among the pieces are a Shift-JIS character whose trail byte equals "\" and a lone lead byte,
  // 0x82, which can land before any other piece or at the end of the line.
  const char* const pieces[] = {"/",   "/Y={", "/y={", "IrDA", "COM1", "LAN", ",",    "}",  "H",     "I",
                                "\"",  " ",    "  ",   "S",    "R",    "O",   "A",    "D",  "N",     "T",
                                "W",   "8",    "P",    "1",    "\\",   "a",   ".txt", "::", "\x95\x5C", "\x82",
                                "115200", "192.168.0.1", "\t", "X", "0", long_name.c_str()};
  // The standard fixes the output of mt19937 for a given seed, so each run tries the same lines
  // and a failure can be repeated.
  std::mt19937 random(7);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string line;
    const int count = static_cast<int>(random() % 24);
    for (int i = 0; i < count; ++i) line += pieces[random() % std::size(pieces)];
    const int made = Parse(line);
    if (made <= 0) continue;
    ++accepted;
    ASSERT_LE(made, kMaxJobs) << line;
    for (int j = 0; j < made; ++j) {
      const TransferJob& job = table_->jobs[static_cast<std::size_t>(j)];
      EXPECT_LE(job.names.size(), kNamesMax) << line;
      EXPECT_LE(job.secondName.size(), kNamesMax) << line;
      EXPECT_LE(job.lanAddress.size(), kLanAddressMax) << line;
      // The middle test relies on the order of the job types from JobSendFiles to JobMoveOnHost; a
      // type outside that range needs its own term here.
      EXPECT_TRUE(job.type == JobWaitForHost || (job.type >= JobSendFiles && job.type <= JobMoveOnHost) ||
                  job.type == JobListFile || job.type == JobSendTime)
          << line;
    }
    EXPECT_TRUE(table_->link.transport) << line;
  }
  // Guards against a loop that passes because every line was refused. An empty line, one round in
  // 24 on average, is accepted and keeps the count above 0.
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace kirp
