// Reading real pictures through the library in a running terminal: every
// supported format under the default options, code page 932 text, the three
// read modes, the keep-going function, the good-read LED and buzzer in the
// device host, and pictures or buffers that must not take the program down.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "ce/text.h"
#include "running_reader.h"

namespace kx::testing {
namespace {

std::string Cp932(const std::string& utf8) { return *ce::Utf16ToCp932(U16(utf8)); }

class ReaderReading : public RunningReaderTest {
 protected:
  void SetUp() override {
    RunningReaderTest::SetUp();
    ASSERT_EQ(KXConnect(), KX_SUCCESS);
  }
};

TEST_F(ReaderReading, SamplesOfEverySupportedFormatWithTheirTextAndIdentifiers) {
  ASSERT_TRUE(ce::test::SamplePicturesPresent());
  // What the terminal sends by default: Codabar without its start/stop
  // characters, UPC-A as 12 digits.
  auto same = [](const std::string& t) { return t; };
  auto no_start_stop = [](const std::string& t) { return t.substr(1, t.size() - 2); };
  auto upc_a = [](const std::string& t) { return t.substr(1); };
  const struct {
    const char* picture;
    std::function<std::string(const std::string&)> expect;  // UTF-8
    char16_t code, aim, modifier;
  } cases[] = {
      {"aztec-1/7.png", same, u'z', u'z', u'0'},
      {"codabar-1/01.png", no_start_stop, u'a', u'F', u'0'},
      {"code128-1/2.png", same, u'j', u'C', u'0'},
      {"code39-1/1.png", same, u'b', u'A', u'0'},
      {"code93-1/2.png", same, u'i', u'G', u'0'},
      {"datamatrix-1/0123456789.png", same, u'w', u'd', u'1'},
      {"ean13-1/10.png", same, u'd', u'E', u'0'},
      {"ean8-1/1.png", same, u'd', u'E', u'4'},
      {"itf-1/#220.png", same, u'e', u'I', u'0'},
      {"maxicode-1/MODE2.png", same, u'x', u'U', u'1'},
      {"pdf417-1/01.png", same, u'r', u'L', u'2'},
      {"qrcode-1/13.png", same, u's', u'Q', u'1'},
      {"qrcode-2/26.png", same, u's', u'Q', u'1'},
      {"rss14-1/1.png", same, u'y', u'e', u'0'},
      {"rssexpanded-1/1.png", same, u'y', u'e', u'0'},
      {"upca-1/16.png", upc_a, u'c', u'E', u'0'},
      {"upce-1/1.png", [](const std::string&) { return std::string("01234565"); }, u'c', u'E', u'0'},
  };
  for (const auto& c : cases) {
    ShowSample(c.picture);
    const Reading r = Read();
    ASSERT_EQ(r.result, KX_SUCCESS) << c.picture;
    const std::string text = c.expect(SampleText(c.picture));
    EXPECT_EQ(r.message, U16(text)) << c.picture;
    EXPECT_EQ(r.length, Cp932(text).size()) << c.picture;  // bytes as read
    EXPECT_EQ(r.code, c.code) << c.picture;
    EXPECT_EQ(r.aim, c.aim) << c.picture;
    EXPECT_EQ(r.modifier, c.modifier) << c.picture;
  }
  std::uint32_t time = 0;
  EXPECT_EQ(KXGetDecodeTime(&time), KX_SUCCESS);
  std::uint16_t chars = 0;
  EXPECT_EQ(KXGetMaxMessageChars(&chars), KX_SUCCESS);
  EXPECT_EQ(chars, 4096);
}

TEST_F(ReaderReading, JapaneseTextComesAsUtf16AndTheRawReadKeepsItsBytes) {
  const std::string text = "バーコード読み取り ｶﾅ ABC";
  Show({Drawn("QRCode", text)});
  const Reading r = Read();
  ASSERT_EQ(r.result, KX_SUCCESS);
  EXPECT_EQ(r.message, U16(text));
  const std::string bytes = Cp932(text);
  EXPECT_EQ(r.length, bytes.size());

  std::uint8_t raw[KX_MESSAGE_BUFFER_CHARS] = {};
  std::uint16_t code = 0, aim = 0, modifier = 0, length = 0;
  ASSERT_EQ(KXWaitForDecodeRaw(2000, raw, &code, &aim, &modifier, &length, nullptr), KX_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), length), bytes);
  EXPECT_EQ(code, u's');
  EXPECT_EQ(aim, u'Q');
}

int g_keep_going_calls = 0;
int StopReading() { return ++g_keep_going_calls, 0; }
int GoOn() { return ++g_keep_going_calls, 1; }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(ReaderReading, GoodAndFailedReadsShowOnTheTerminalsLedAndBuzzer) {
  Show({Drawn("Code128", "GOOD READ")});
  ClearRequests(u"LED1:");
  ClearRequests(u"BUZ1:");
  ASSERT_EQ(Read().result, KX_SUCCESS);
  const std::string good_led = Requests(u"LED1:");
  const std::string good_sound = Requests(u"BUZ1:");
  // The good-read pattern is prepared, then shown; the scan-end sound plays.
  const std::string prepared = "prepare 3 count 1 on 1 off 3\n";
  EXPECT_EQ(good_led, prepared + "update 1\n");
  EXPECT_TRUE(Contains(good_sound, "play OemScanend")) << good_sound;
  EXPECT_TRUE(Contains(Termsim({"devices", dir}), "last sound OemScanend")) << Termsim({"devices", dir});

  // Nothing in view: the time limit passes, a failure shows, no sound.
  ShowNothing();
  ClearRequests(u"LED1:");
  ClearRequests(u"BUZ1:");
  ASSERT_EQ(Read(200).result, KX_NO_DECODE);
  const std::string failed_led = Requests(u"LED1:");
  EXPECT_EQ(failed_led, prepared + "update 2\n");
  EXPECT_TRUE(Requests(u"BUZ1:").empty());

  // The operator lets go of the trigger: 20, and neither a failure nor a sound.
  ClearRequests(u"LED1:");
  g_keep_going_calls = 0;
  ASSERT_EQ(Read(5000, StopReading).result, KX_STOPPED);
  EXPECT_GE(g_keep_going_calls, 1);
  const std::string stopped_led = Requests(u"LED1:");
  EXPECT_EQ(stopped_led, prepared);
  EXPECT_TRUE(Requests(u"BUZ1:").empty());

  // A keep-going function that goes on does not change a failure.
  EXPECT_EQ(Read(100, GoOn).result, KX_NO_DECODE);

  // With both flags off nothing is shown or sounded at all.
  ASSERT_EQ(KXSetIndicator(0, 0), KX_SUCCESS);
  Show({Drawn("Code128", "QUIET")});
  ClearRequests(u"LED1:");
  ClearRequests(u"BUZ1:");
  EXPECT_EQ(Read().result, KX_SUCCESS);
  ShowNothing();
  EXPECT_EQ(Read(100).result, KX_NO_DECODE);
  EXPECT_TRUE(Requests(u"LED1:").empty());
  EXPECT_TRUE(Requests(u"BUZ1:").empty());
}

// The operator moves the imager from one code to the next while a read
// looks on (the keep-going function is asked between attempts).
std::function<void()> g_move_on;
int MoveOnOnce() {
  if (g_move_on) std::exchange(g_move_on, nullptr)();
  return 1;
}

TEST_F(ReaderReading, MultiStepReadingDeliversEachCodeOncePerSeries) {
  Show({Drawn("Code128", "LEFT CODE")});
  ASSERT_EQ(KXSetDecodeMode(1, 2, 0), KX_SUCCESS);
  ASSERT_EQ(Read().message, u"LEFT CODE");
  // The same code is still in view: the read goes on looking until the
  // operator brings the other code in.
  g_move_on = [this] { Show({Drawn("QRCode", "right code")}); };
  const Reading second = Read(5000, MoveOnOnce);
  ASSERT_EQ(second.result, KX_SUCCESS);
  EXPECT_EQ(second.message, u"right code");
  EXPECT_EQ(g_move_on, nullptr);
  // Two codes make the series: the next call starts a new one.
  EXPECT_EQ(Read().message, u"right code");

  // One code held under the imager, three wanted: the second call finds
  // nothing new within its time, and the series ends.
  Show({Drawn("Code128", "ONLY ONE")});
  ASSERT_EQ(KXSetDecodeMode(1, 3, 0), KX_SUCCESS);  // the series under way goes on
  EXPECT_EQ(Read().message, u"ONLY ONE");
  EXPECT_EQ(Read(400).result, KX_NO_DECODE);
  // After the failure a new series delivers the code again; while it looks
  // for another, letting go of the trigger stops it.
  ASSERT_EQ(Read().message, u"ONLY ONE");
  g_keep_going_calls = 0;
  EXPECT_EQ(Read(5000, StopReading).result, KX_STOPPED);
  EXPECT_GE(g_keep_going_calls, 1);
  // Read Times lowered in the middle of a series: the series ends after the
  // next code, as it has more than enough, and the first code counts again.
  ASSERT_EQ(KXSetDecodeMode(1, 3, 0), KX_SUCCESS);
  Show({Drawn("Code128", "CODE A")});
  ASSERT_EQ(Read().message, u"CODE A");
  Show({Drawn("Code128", "CODE B")});
  ASSERT_EQ(Read().message, u"CODE B");
  ASSERT_EQ(KXSetDecodeMode(1, 1, 0), KX_SUCCESS);
  Show({Drawn("Code128", "CODE C")});
  ASSERT_EQ(Read().message, u"CODE C");
  Show({Drawn("Code128", "CODE A")});
  EXPECT_EQ(Read(1000).message, u"CODE A");

  // The raw read keeps its own series.
  Show({Drawn("Code128", "ONLY ONE")});
  std::uint8_t raw[KX_MESSAGE_BUFFER_CHARS];
  std::uint16_t code = 0, aim = 0, modifier = 0, length = 0;
  ASSERT_EQ(KXWaitForDecodeRaw(2000, raw, &code, &aim, &modifier, &length, nullptr), KX_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), length), "ONLY ONE");
}

std::vector<std::u16string> Split(const std::u16string& text, char16_t separator) {
  std::vector<std::u16string> parts(1);
  for (char16_t c : text) {
    if (c == separator)
      parts.emplace_back();
    else
      parts.back().push_back(c);
  }
  return parts;
}

TEST_F(ReaderReading, MultiCodeReadingJoinsSeveralCodesOfOneFrame) {
  Show({Drawn("QRCode", "first"), Drawn("Code128", "SECOND"), Drawn("EAN13", "590123412345")});
  const std::multiset<std::u16string> all{u"first", u"SECOND", u"5901234123457"};

  ASSERT_EQ(KXSetDecodeMode(2, 3, u','), KX_SUCCESS);
  Reading r = Read(3000);
  ASSERT_EQ(r.result, KX_SUCCESS) << ce::Utf16ToUtf8(r.message);
  const auto parts = Split(r.message, u',');
  EXPECT_EQ(std::multiset<std::u16string>(parts.begin(), parts.end()), all) << ce::Utf16ToUtf8(r.message);
  EXPECT_EQ(r.length, r.message.size());
  // The identifiers are those of the last code joined.
  const std::map<std::u16string, std::pair<char16_t, char16_t>> ids{
      {u"first", {u's', u'Q'}}, {u"SECOND", {u'j', u'C'}}, {u"5901234123457", {u'd', u'E'}}};
  EXPECT_EQ(std::make_pair(r.code, r.aim), ids.at(parts.back()));

  // Four wanted, three in view: 10 after the time limit, with the three
  // handed over; letting go of the trigger then makes it 20.
  ASSERT_EQ(KXSetDecodeMode(2, 4, 0), KX_SUCCESS);
  r = Read(600);
  EXPECT_EQ(r.result, KX_NO_DECODE);
  std::u16string joined;
  for (const auto& p : parts) joined += p;
  EXPECT_EQ(r.message.size(), joined.size());
  EXPECT_EQ(Read(600, StopReading).result, KX_STOPPED);

  // The raw read does not serve multi-code reading.
  std::uint8_t raw[KX_MESSAGE_BUFFER_CHARS];
  std::uint16_t code = 0, aim = 0, modifier = 0, length = 0;
  EXPECT_EQ(KXWaitForDecodeRaw(100, raw, &code, &aim, &modifier, &length, nullptr), KX_NOT_SUPPORTED);

  // Not connected: the kit's own answer, not "too few codes".
  ASSERT_EQ(KXDisconnect(), KX_SUCCESS);
  EXPECT_EQ(Read(100).result, KX_NOT_CONNECTED);
}

TEST_F(ReaderReading, MultiCodeReadingStopsBeforeTheJoinedTextWouldOverflow) {
  ASSERT_EQ(KXSetDecodeMode(2, 2, u';'), KX_SUCCESS);
  // Two codes of 2040 characters join into 4081, which a message holds.
  Show({Drawn("QRCode", std::string(2040, '3')), Drawn("QRCode", std::string(2040, '4'))});
  const Reading fits = Read(1500);
  EXPECT_EQ(fits.result, KX_SUCCESS);
  EXPECT_EQ(fits.length, 4081);
  // Two of 2050: with the separator the second would make the joined text
  // 4101 characters, more than a message holds. Only the first is handed over.
  const std::string one(2050, '1'), two(2050, '2');
  Show({Drawn("QRCode", one), Drawn("QRCode", two)});
  const Reading r = Read(1500);
  EXPECT_EQ(r.result, KX_NO_DECODE);
  ASSERT_EQ(r.message.size(), 2050u);
  EXPECT_TRUE(r.message == U16(one) || r.message == U16(two));
  EXPECT_EQ(r.length, 2050);
}

TEST_F(ReaderReading, APictureThatTakesTheDecoderDownIsOnlyAFrameWithoutACode) {
  ASSERT_TRUE(ce::test::SamplePicturesPresent());
  ShowSample("rss14-1/9.png");
  ASSERT_EQ(KXSetDecodeMode(2, 2, 0), KX_SUCCESS);
  EXPECT_EQ(Read(0).result, KX_NO_DECODE);
  ASSERT_EQ(KXSetDecodeMode(0, 1, 0), KX_SUCCESS);
  Show({Drawn("Code128", "AFTER THE CRASH")});
  const Reading r = Read();
  EXPECT_EQ(r.result, KX_SUCCESS);
  EXPECT_EQ(r.message, u"AFTER THE CRASH");
}

TEST_F(ReaderReading, AMessageBufferThatCannotBeWrittenIsReportedNotAFault) {
  Show({Drawn("Code128", "NOWHERE TO GO")});
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::size_t size = 3 * page;  // room for a whole message
  void* locked = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(locked, MAP_FAILED);
  char16_t code = 0, aim = 0, modifier = 0;
  std::uint16_t length = 77;
  EXPECT_EQ(KXWaitForDecode(2000, static_cast<char16_t*>(locked), &code, &aim, &modifier, &length, nullptr),
            KX_NO_MEMORY);
  EXPECT_EQ(length, 0);
  std::uint16_t raw_code = 0, raw_aim = 0, raw_modifier = 0;
  EXPECT_EQ(KXWaitForDecodeRaw(2000, static_cast<std::uint8_t*>(locked), &raw_code, &raw_aim, &raw_modifier,
                               &length, nullptr),
            KX_NO_MEMORY);
  ::munmap(locked, size);
  EXPECT_EQ(Read().result, KX_SUCCESS);
}

}  // namespace
}  // namespace kx::testing
