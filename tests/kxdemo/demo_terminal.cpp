/*
 * Drives the terminal by sending tool commands through `Must` and judges the program by its window
 * listing, its device listing and pictures of its screen. A picture is taken to a PNG and read
 * back; from there an area is cropped to gray and given to ZXing, or a text row is compared with
 * the same text drawn locally. Since the program draws in its own time, the waiting checks poll
 * with a fresh listing or picture each time. `demo` holds the running program from its start until
 * `ExitDemo` or the test itself resets it.
 */
#include "demo_terminal.h"

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/TextUtfEncoding.h>

#include <algorithm>
#include <sstream>

#include "ce/gdi.h"
#include "ce/terminal_processes.h"
#include "ce/testing/wait_until.h"

namespace reader_e2e {

namespace {

using ce::test::WaitUntil;

// KXDemo's text rows: 14 pixels apart from y 25, at x 8; the command bar
// covers the screen down to y 26.
constexpr int kTextLeft = 8;
constexpr int kTextTop = 25;
constexpr int kRowHeight = 14;
constexpr int kCommandBarBottom = 26;
constexpr int kScreenWidth = 240;
constexpr int kScreenHeight = 320;

bool Dark(std::uint32_t rgb) {
  // The sum of the channels is compared, so the mean must lie below 128: (127,128,128) sums to 383
  // and is dark, (128,128,128) sums to 384 and is not.
  return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 3 * 128;
}

// Right and bottom are exclusive, so the default empty `except` rectangle contains no pixel and
// leaves nothing out.
bool Inside(const ce::RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

std::string DecodedText(const ce::GrayImage& image) {
  if (image.Empty()) return {};
  // A white border gives codes at the edge their quiet zone.
  constexpr int kBorder = 16;
  ce::GrayImage framed(image.width + 2 * kBorder, image.height + 2 * kBorder, 255);
  ce::Paste(framed, image, kBorder, kBorder);
  ZXing::DecodeHints hints;
  hints.setTryHarder(true);
  const ZXing::ImageView view(framed.pixels.data(), framed.width, framed.height, ZXing::ImageFormat::Lum);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  return result.isValid() ? ZXing::TextUtfEncoding::ToUtf8(result.text()) : std::string();
}

void DemoTerminal::TearDown() {
  // A test that stopped at a failed assertion can leave the program running; after `ExitDemo` the
  // pointer is null and nothing is ended here.
  if (demo && demo->Running()) ce::EndTerminalProcesses(term.Root());
  ReaderTerminal::TearDown();
}

void DemoTerminal::StartDemo() {
  demo = Run("KXDemo");
  WaitForDemoInFront();
}

void DemoTerminal::WaitForDemoInFront() const {
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::string screen = Must("screen");
        const auto line = screen.find("\"KXDemo\" class KXDemoWindow");
        // Only the window's own listing line is searched, so another window marked as foreground
        // does not count.
        return line != std::string::npos &&
               screen.substr(line, screen.find('\n', line) - line).find(" foreground") != std::string::npos;
      },
      "KXDemo's window is in front"));
}

int DemoTerminal::ExitDemo() {
  if (!demo) return -1;
  Choose(kExit);
  const int status = demo->Wait(std::chrono::seconds(30)).status;
  // Lets the same test start the program again and leaves `TearDown` nothing to end.
  demo.reset();
  return status;
}

void DemoTerminal::Choose(int command) const { Must("click", {"KXDemo", std::to_string(command)}); }

void DemoTerminal::ChooseMode(int command) {
  // Indexed by command minus `kCapture`: 40003 gives 0 and 40006 gives 3. Only these four mode
  // commands may be passed.
  static const std::u16string kTitles[] = {u"[ 画像キャプチャ ]", u"[ キャプチャ保存 ]", u"[ ストリーミング ]",
                                            u"[ サインキャプチャ ]"};
  Choose(command);
  EXPECT_TRUE(WaitRowShows(0, kTitles[command - kCapture], "the mode's title"));
}

ce::operate::Image DemoTerminal::ScreenPicture() const {
  const auto file = term.Root() / "screen.png";
  Must("screen", {file.string()});
  ce::operate::Image image;
  std::string error;
  // A failed read is recorded as a test failure even inside a polling wait whose later attempt
  // succeeds.
  EXPECT_TRUE(ce::operate::ReadPng(file, &image, &error)) << error;
  return image;
}

ce::GrayImage DemoTerminal::Part(const ce::operate::Image& screen, ce::RECT area) {
  const int right = std::min<int>(area.right, screen.width), bottom = std::min<int>(area.bottom, screen.height);
  // An area wholly outside the picture gives an empty image, which `DecodedText` turns into an
  // empty string.
  if (right <= area.left || bottom <= area.top) return {};
  ce::GrayImage part(right - area.left, bottom - area.top);
  for (int y = area.top; y < bottom; ++y)
    for (int x = area.left; x < right; ++x) {
      const std::uint32_t rgb = screen.At(x, y);
      part.pixels[static_cast<std::size_t>(y - area.top) * part.width + (x - area.left)] =
          static_cast<std::uint8_t>((((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF)) / 3);
    }
  return part;
}

::testing::AssertionResult DemoTerminal::AreaShows(ce::RECT area, const std::string& text, const char* what) const {
  std::string shown;
  // `shown` keeps the last attempt's text, so a timeout can report what was there instead.
  auto r = WaitUntil([&] { return (shown = ShownCode(area)) == text; }, what);
  if (!r) r << "\nthe area shows the code \"" << shown << "\"";
  return r;
}

::testing::AssertionResult DemoTerminal::RowShows(const ce::operate::Image& screen, int row, std::u16string_view text,
                                                  ce::RECT except) {
  if (screen.width < kScreenWidth || screen.height < kScreenHeight)
    return ::testing::AssertionFailure() << "no screen picture";
  // The same text, drawn here as KXDemo draws it: the system font, black on
  // white, at the row's place.
  ce::HDC dc = ce::CreateCompatibleDC(nullptr);
  ce::HBITMAP bitmap = ce::CreateBitmap(kScreenWidth, kScreenHeight, 1, 32, nullptr);
  ce::HGDIOBJ old = ce::SelectObject(dc, bitmap);
  ce::PatBlt(dc, 0, 0, kScreenWidth, kScreenHeight, ce::WHITENESS);
  const int top = kTextTop + kRowHeight * row;
  ce::ExtTextOut(dc, kTextLeft, top, 0, nullptr, text, nullptr);
  int differ = 0, ink = 0;
  // Row 0 spans y 25 to 38, but its first line lies under the command bar, so comparing starts at
  // 26; row 1 starts at its own top, 39.
  for (int y = std::max(top, kCommandBarBottom); y < top + kRowHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      // For row 3 (y 67 to 80) with `kSignatureArea` left out, y 67 to 69 are compared in full,
      // and from y 70 only the columns outside x 20 to 219.
      if (Inside(except, x, y)) continue;
      const bool expected = Dark(ce::GetPixel(dc, x, y));
      ink += expected ? 1 : 0;
      differ += expected != Dark(screen.At(x, y)) ? 1 : 0;
    }
  // GDI does not delete a bitmap that is still selected into a device context, so the old one goes
  // back first.
  ce::SelectObject(dc, old);
  ce::DeleteObject(bitmap);
  ce::DeleteDC(dc);
  // Without this, text that draws nothing would match a blank row; empty text is allowed and
  // checks that the row is blank.
  if (!text.empty() && ink == 0) return ::testing::AssertionFailure() << "the text draws no ink here";
  if (differ) return ::testing::AssertionFailure() << differ << " pixels of row " << row << " differ";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult DemoTerminal::WaitRowShows(int row, std::u16string_view text, const char* what) const {
  return WaitUntil([&] { return bool(RowShows(ScreenPicture(), row, text)); }, what);
}

std::string DemoTerminal::Imager() const {
  const std::string devices = Must("devices");
  // The engine's recorded state (after the driver's own "imager: <layer>" line).
  const auto at = devices.find("imager: aimer ");
  // With no such line the result is empty, which `Streaming` reports as not running.
  return at == std::string::npos ? std::string() : devices.substr(at, devices.find('\n', at) - at);
}

std::filesystem::path DemoTerminal::SavedPicture(const std::string& name) const {
  return term.Files() / "My Documents" / "KXDemo" / name;
}

}  // namespace reader_e2e
