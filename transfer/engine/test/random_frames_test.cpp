// Whatever bytes a peer sends, RunMatrix ends with a result and a status,
// reads nothing outside its buffers and writes no more file data than came.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kirp/engine.h"
#include "kirp/memory_link.h"
#include "kirp/stand_in_handlers.h"
#include "kirp/test_timer_flags.h"

namespace kirp {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds the engine random streams of roughly frame-shaped bytes and checks what must hold whatever
// came. Each round makes a new link, engine and stream, then sends the whole stream and closes the
// peer's end before RunMatrix starts, so one thread is enough. CountWritten takes the place of the
// file writer: it accepts every block and only adds its size to g_written, which has to be zeroed
// before each run.
std::size_t g_written = 0;

int CountWritten(Engine&, const std::uint8_t*, std::size_t count) {
  g_written += count;
  return 0;
}

Bytes RandomStream(std::mt19937& random) {
  static const std::uint8_t kKinds[] = {'S', 'A', 'R', 'I', 'E', 'D', 'M', 'K', 'V', 'U',
                                        'C', 'T', 'J', 'P', 'G', 'X', 'Z', 0,   1,   0xFF};
  static const std::uint8_t kSubs[] = {0, 't', 'i', 'd', 'r', 'w', 's', 'f', 'n', 'x', 3};
  // The pairs 2041/2042, 3065/3066 and 65000/65001 lie on either side of the limits for plain
  // frames, the file-data buffer and file data.
  static const std::uint16_t kLengths[] = {0, 1, 2, 6, 7, 12, 22, 23, 2041, 2042, 3065, 3066, 3067, 9000, 65000, 65001, 0xFFFF};
  Bytes stream;
  const int frames = static_cast<int>(random() % 4) + 1;
  for (int f = 0; f < frames; ++f) {
    if (random() % 4 == 0) {
      for (int i = static_cast<int>(random() % 8); i > 0; --i) stream.push_back(static_cast<std::uint8_t>(random()));
    }
    const std::uint16_t length = random() % 3 == 0 ? kLengths[random() % std::size(kLengths)]
                                                   : static_cast<std::uint16_t>(random() % 40);
    Bytes frame(length + kFrameOverhead);
    frame[0] = static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : 1);
    frame[1] = kKinds[random() % std::size(kKinds)];
    frame[2] = kSubs[random() % std::size(kSubs)];
    // Low byte first: 3066 (0x0BFA) goes out as FA 0B.
    frame[3] = static_cast<std::uint8_t>(length);
    frame[4] = static_cast<std::uint8_t>(length >> 8);
    for (std::size_t i = 0; i < length; ++i) frame[kFrameHeaderSize + i] = static_cast<std::uint8_t>(random());
    if (length >= 2 && random() % 2 == 0) frame[kFrameHeaderSize] = 0;  // a first sequence number
    const std::uint16_t check = FrameCheckSum(frame.data(), kFrameHeaderSize + length);
    frame[kFrameHeaderSize + length] = static_cast<std::uint8_t>(check);
    frame[kFrameHeaderSize + length + 1] = static_cast<std::uint8_t>(check >> 8);
    // The mask is 1 to 255, never 0, so the chosen byte really changes; the check was computed
    // before and no longer fits.
    if (random() % 5 == 0) frame[random() % frame.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
    // Now and then the stream stops in the middle of a frame.
    if (random() % 6 == 0) frame.resize(random() % frame.size());
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  return stream;
}

TEST(RandomFrames, EveryStreamEndsCleanly) {
  const PhaseEventMatrix matrix(KeepReadingHandlers());
  // A fixed seed repeats the same rounds, so the round number in a failure message is enough to
  // find its stream again.
  std::mt19937 random(20051);
  for (int round = 0; round < 400; ++round) {
    auto link = MemoryLink::Make();
    MemoryTransport transport(link, 0);
    RawEnd peer(link, 1);
    StatusLog log;
    TestTimerFlags flags;
    Engine engine(matrix, log, flags);
    engine.SetLink(&transport);
    engine.write_received_data = &CountWritten;
    engine.append_state = round % 2 == 0 ? kAppendReceiving : kAppendNone;
    g_written = 0;
    const Bytes stream = RandomStream(random);
    peer.Send(stream);
    peer.Close();  // when the bytes run out the link is lost
    // With append_state changing every round and this every third, six rounds cover both start
    // phases in both append states.
    const bool file_data = round % 3 == 0;
    engine.phase = file_data ? FileInformationReceivePhase : WaitEventPhase;
    engine.event = file_data ? HtFileReceive : HtWaitCommand;
    const int result = engine.RunMatrix();
    ASSERT_TRUE(result == -1 || (result > 0 && result < kEventCount)) << "round " << round << " result " << result;
    if (result == -1) {
      ASSERT_NE(engine.end_status.Value(), 0) << "round " << round;
    }
    // A loose bound: the stream also counts noise, headers and checks.
    ASSERT_LE(g_written, stream.size()) << "round " << round;
    ASSERT_LE(engine.received_length, kMaxFileDataFrameData);
  }
}

}  // namespace
}  // namespace kirp
