// The commands both ways: each request as it goes on the wire with the
// answer it takes back, and each request received with the answer sent.
#include <functional>

#include "engine_fixture.h"

namespace kirp::test {
namespace {

// Runs the engine's commands over a link in memory, first as the asking side and then as the
// answering one. For requests, Exchange puts the peer on a second thread that reads the frame and
// echoes its kind and sub-code with a given answer. For received commands, the peer's frame is
// queued first, the wait returns a code for it, and the matching Answer function replies. The
// steps of a test share one engine and one link, so an exchange has to end in WaitEventPhase
// before the next can start.
class CommandsTest : public EngineFixture {
 protected:
  CommandsTest() { Connect(); }
  // Runs `request` while the peer takes one frame and answers it with
  // `answer` (kind and sub-code as the request, lead 0).
  Frame Exchange(const std::function<int()>& request, const Bytes& answer, int expected = 0) {
    // The peer needs its own thread because the request call does not return until it is answered,
    // while the answer takes its kind and sub-code from the request. If no frame comes, Next gives
    // up after 20 seconds and no answer is sent.
    auto peer = std::async(std::launch::async, [&] {
      auto f = peer_.Next();
      if (f) peer_.Send(kLeadAnswer, f->header.kind, f->header.sub_code, answer);
      return f;
    });
    EXPECT_EQ(request(), expected) << std::hex << Status();
    // Waiting for the thread here also hands peer_ back to the test, so later steps can use it
    // without two threads reading the link.
    auto f = peer.get();
    EXPECT_TRUE(f);
    EXPECT_EQ(engine_.phase, WaitEventPhase);
    // An empty Frame stands in for a missing one, so the caller's checks fail instead of reading
    // an empty optional.
    return f.value_or(Frame{});
  }
};

TEST_F(CommandsTest, RequestsAndTheirAnswers) {
  const Bytes zeros(2, 0);
  Frame f = Exchange([&] { return RequestBuzzer(engine_); }, zeros);
  EXPECT_EQ(f.header.kind, kKindBuzzer);
  EXPECT_TRUE(f.data.empty());

  // The 3 travels as the sub-code and the 2 as the count of names, which are joined by "::".
  f = Exchange([&] { return RequestDelete(engine_, 3, 2, "\\A\\*.TXT::\\B\\C.TXT"); }, zeros);
  EXPECT_EQ(f.header.kind, kKindDelete);
  EXPECT_EQ(f.header.sub_code, 3);
  // The count goes first as two bytes, low byte first, then the names and one NUL. The length 2
  // given to std::string is needed because the literal holds a zero byte and would otherwise be
  // cut after the first.
  EXPECT_EQ(f.data, Text(std::string("\x02\x00", 2) + "\\A\\*.TXT::\\B\\C.TXT", 1));

  f = Exchange([&] { return RequestMove(engine_, "\\A\\B.TXT", "\\FlashDisk\\"); }, zeros);
  EXPECT_EQ(f.header.kind, kKindMove);
  EXPECT_EQ(f.data, WithNul(Text("\\A\\B.TXT::\\FlashDisk\\")));

  // InfoRecord leaves out the NUL behind the name, and the request adds it on the wire.
  f = Exchange([&] { return RequestMakeDirectory(engine_, InfoRecord("C:\\DIR", 0, kAttributeFolder)); }, zeros);
  EXPECT_EQ(f.header.kind, kKindMakeDirectory);
  EXPECT_EQ(f.data, WithNul(InfoRecord("C:\\DIR", 0, kAttributeFolder)));

  std::array<std::uint8_t, 268> info{};
  // Filling with 0xEE tells bytes the engine cleared from bytes it never touched; a buffer of
  // zeros would pass the check on its last byte either way.
  info.fill(0xEE);
  const Bytes match = WithNul(InfoRecord("\\A\\B.TXT", 77));
  f = Exchange([&] { return RequestFileInfo(engine_, 1, "\\A\\*.TXT", info); }, match);
  EXPECT_EQ(f.header.kind, kKindFileInfoGet);
  EXPECT_EQ(f.header.sub_code, kSubNextMatch);
  EXPECT_EQ(f.data, WithNul(Text("\\A\\*.TXT")));
  EXPECT_TRUE(std::equal(match.begin(), match.end(), info.begin()));
  EXPECT_EQ(info.back(), 0) << "the rest of the buffer is cleared";

  f = Exchange([&] { return RequestFileInfoSet(engine_, InfoRecord("\\A\\B.TXT", 0)); }, zeros);
  EXPECT_EQ(f.header.kind, kKindFileInfoSet);
  EXPECT_EQ(f.header.sub_code, 0);

  std::array<std::uint8_t, kDiskInfoRecordSize> disk{};
  const auto disk_answer = PackDiskInfo({1000000, 5000, 0});
  f = Exchange([&] { return RequestDiskInfo(engine_, "F:\\", disk); }, Bytes(disk_answer.begin(), disk_answer.end()));
  // Of the path "F:\" just the drive letter is sent.
  EXPECT_EQ(f.data, Bytes{'F'});
  EXPECT_EQ(UnpackDiskInfo(disk)->total_bytes, 1000000u);

  TimeRecord time{31, 12, 2004, 58, 59, 23};
  f = Exchange([&] { return RequestSystemTime(engine_, 0, time); }, zeros);
  EXPECT_EQ(f.header.kind, kKindTimeSet);
  const auto packed = PackTime(time);
  EXPECT_EQ(f.data, Bytes(packed.begin(), packed.end()));
  // The six values differ from each other and from those in `time`, so a field left over from the
  // set request or put in the wrong place would show in the year or the hour.
  const auto peer_time = PackTime({1, 2, 2006, 4, 5, 6});
  // With 1 in place of 0 the same call asks for the time: it sends no data and overwrites `time`
  // with the answer.
  f = Exchange([&] { return RequestSystemTime(engine_, 1, time); }, Bytes(peer_time.begin(), peer_time.end()));
  EXPECT_EQ(f.header.kind, kKindTimeGet);
  EXPECT_TRUE(f.data.empty());
  EXPECT_EQ(time.year, 2006);
  EXPECT_EQ(time.hour, 6);

  f = Exchange([&] { return RequestDisplay(engine_, "READY"); }, zeros);
  EXPECT_EQ(f.data, WithNul(Text("READY")));

  auto mine = PackId(TerminalIdRequestRecord());
  // A wrong version is put in on purpose. The frame still carries '1' at this place, which shows
  // that the engine writes the protocol version itself before sending.
  mine[2] = '9';
  std::uint16_t length = kIdRecordSize;
  const auto theirs = PackId(TerminalIdAnswerRecord());
  // The record is used both ways: it goes out as this side's identity and comes back holding the
  // peer's.
  f = Exchange([&] { return RequestIdGet(engine_, "x", length, mine); }, Bytes(theirs.begin(), theirs.end()));
  EXPECT_EQ(f.header.kind, kKindIdGet);
  EXPECT_EQ(f.header.sub_code, kSubId);
  EXPECT_EQ(f.data[2], '1') << "protocol version";
  EXPECT_EQ(length, kIdRecordSize);
  EXPECT_EQ(mine, theirs);

  // An answer of another kind ends nothing well: an unknown kind.
  peer_.Send(kLeadAnswer, kKindReceiveList, 0, zeros);
  // The stray answer is already queued when the request goes out, so this case needs no second
  // thread.
  EXPECT_EQ(RequestBuzzer(engine_), -1);
  EXPECT_EQ(Status(), 0x0100);
}

TEST_F(CommandsTest, RequestsReceivedAndAnswered) {
  struct Case {
    std::uint8_t kind;
    std::uint8_t sub;
    Bytes data;
    int code;
    // The row's own call into the engine, run after the wait has returned `code`; `answer_sub` and
    // `answer_data` are what the peer must then read.
    std::function<int()> answer;
    std::uint8_t answer_sub;
    Bytes answer_data;
  };
  const Bytes zeros(2, 0);
  const auto disk = PackDiskInfo({10, 5, 2});
  const TimeRecord now{6, 8, 2005, 30, 7, 14};
  const auto now_packed = PackTime(now);
  auto id = PackId(TerminalIdAnswerRecord());
  const Bytes record = InfoRecord("\\A\\B.TXT", 9);
  // The lambdas refer to the records above, which therefore have to outlive the loop. The kinds 10
  // and 11 run opposite ways in two functions: AnswerFileInfo takes 10 for a get and 11 for a set,
  // AnswerSystemTime 10 for a set and 11 for a get.
  const std::vector<Case> cases = {
      {kKindDelete, 1, Bytes{1, 0, '\\', 'A', 0}, 6, [&] { return AnswerDelete(engine_); }, 0, zeros},
      {kKindMove, 0, WithNul(Text("\\A\\B::\\C\\D")), 7, [&] { return AnswerMove(engine_); }, 0, zeros},
      {kKindMakeDirectory, 0, WithNul(InfoRecord("C:\\D", 0, 0x10)), 9, [&] { return AnswerMakeDirectory(engine_); }, 0,
       zeros},
      {kKindTimeSet, 0, Bytes(now_packed.begin(), now_packed.end()), 10,
       [&] { return AnswerSystemTime(engine_, 10, now); }, 0, zeros},
      {kKindFileInfoGet, 'n', WithNul(Text("\\A\\*.*")), 13, [&] { return AnswerFileInfo(engine_, 10, 1, record); },
       'n', WithNul(record)},
      {kKindFileInfoSet, 0, WithNul(record), 14, [&] { return AnswerFileInfo(engine_, 11, 0, {}); }, 0, zeros},
      {kKindDiskInformation, 0, Bytes{'C'}, 15, [&] { return AnswerDiskInfo(engine_, {10, 5, 2}); }, 0,
       Bytes(disk.begin(), disk.end())},
      {kKindTimeGet, 0, {}, 16, [&] { return AnswerSystemTime(engine_, 11, now); }, 0,
       Bytes(now_packed.begin(), now_packed.end())},
      {kKindDisplayData, 0, WithNul(Text("HELLO")), 17, [&] { return AnswerDisplay(engine_); }, 0, zeros},
      {kKindBuzzer, 0, {}, 18, [&] { return AnswerBuzzer(engine_); }, 0, zeros},
      {kKindIdGet, 'x', Bytes(id.begin(), id.end()), 19, [&] { return AnswerIdGet(engine_, "x", kIdRecordSize, id); },
       'x', Bytes(id.begin(), id.end())},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.kind));
    peer_.Send(kLeadRequest, c.kind, c.sub, c.data);
    // Clearing the buffer keeps the previous row's frame from satisfying the checks on kind and
    // length.
    buffer_.fill(0);
    // WaitCommand opens the waiting and sends an IdleNotice, so it runs just once. The later rows
    // use WaitFrame, which sends nothing, and the peer's next frame is then the answer itself.
    ASSERT_EQ(first ? WaitCommand(engine_, 1, "READY", buffer_) : WaitFrame(engine_, buffer_), c.code);
    if (first) {
      // The IdleNotice that opened the waiting carries its text.
      auto idle = peer_.Next();
      ASSERT_TRUE(idle);
      EXPECT_EQ(idle->header.kind, kKindIdleNotice);
      EXPECT_EQ(idle->header.sub_code, kSubIdleText);
      EXPECT_EQ(idle->data, Text("READY"));
      first = false;
    }
    EXPECT_EQ(engine_.phase, CommandAnswerPhase);
    EXPECT_EQ(buffer_[1], c.kind) << "the whole frame is the caller's";
    // The length stands behind lead, kind and sub-code, and the data starts at byte 5. The delete
    // row has five data bytes, so 5 is read here.
    EXPECT_EQ(GetU16(buffer_.data() + 3), c.data.size());
    // A failed answer stops the test, since the rows after it need the session in order and the
    // peer would wait 20 seconds for a frame.
    ASSERT_EQ(c.answer(), 0);
    EXPECT_EQ(engine_.phase, WaitEventPhase);
    auto f = peer_.Next();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->header.lead, kLeadAnswer);
    EXPECT_EQ(f->header.kind, c.kind);
    EXPECT_EQ(f->header.sub_code, c.answer_sub);
    EXPECT_EQ(f->data, c.answer_data);
  }
}

TEST_F(CommandsTest, IdleNoticesAndFileLists) {
  // The initiating side waits for the peer's IdleNotice: without text it
  // leaves the buffer alone.
  LinkClose(engine_);
  // The constructor connected as the waiting side, so the link is closed and opened again in the
  // other role.
  Connect(kRoleInitiate);
  // Any write by the engine would replace the 0xAA, which is how the buffer is seen to be left
  // alone.
  buffer_.fill(0xAA);
  peer_.Send(kLeadRequest, kKindIdleNotice, kSubNone);
  EXPECT_EQ(WaitFrame(engine_, buffer_), 8);
  EXPECT_EQ(buffer_[0], 0xAA);

  // Asking for files sends the list and reads nothing.
  EXPECT_EQ(RequestFileList(engine_, 2, "\\A\\*.*::\\B\\C.TXT"), 0);
  auto f = peer_.Next();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->header.kind, kKindReceiveList);
  EXPECT_EQ(f->header.sub_code, kSubListTree);
  // Two zero bytes close this list, where delete and move end theirs with one.
  EXPECT_EQ(f->data, Text("\\A\\*.*::\\B\\C.TXT", 2));
  EXPECT_EQ(engine_.phase, WaitEventPhase);

  // An IdleNotice with text is the caller's.
  peer_.Send(kLeadRequest, kKindIdleNotice, kSubIdleText, Text("GO"));
  EXPECT_EQ(WaitFrame(engine_, buffer_), 8);
  EXPECT_EQ(buffer_[5], 'G');

  // The waiting side takes a FileReceiveList after its IdleNotice.
  LinkClose(engine_);
  Connect();
  peer_.Send(kLeadRequest, kKindReceiveList, kSubListTree, Bytes{'\\', 'A', 0, 0});
  EXPECT_EQ(WaitCommand(engine_, 0, {}, buffer_), 4);
  EXPECT_EQ(buffer_[2], kSubListTree);

  // Both sides waiting: an IdleNotice after this side's own is not expected.
  LinkClose(engine_);
  Connect();
  peer_.Send(kLeadRequest, kKindIdleNotice, kSubNone);
  // The same frame gave 8 on the initiating side above; here WaitCommand has already sent its own
  // notice, so it ends in an error.
  EXPECT_EQ(WaitCommand(engine_, 0, {}, buffer_), -1);
  EXPECT_EQ(Status(), 0x0104);
}

}  // namespace
}  // namespace kirp::test
