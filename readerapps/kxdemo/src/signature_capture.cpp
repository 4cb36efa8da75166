// Signature capture on the trigger: a code is read, then the intelligent
// image beside it (where the form has its signature box) is fetched and shown
// under the code's text. The library's own good-read signal is off meanwhile:
// the program gives it once the image is there.
#include <array>
#include <memory>
#include <new>
#include <string>

#include "qms_client.h"
#include "qms_records.h"
#include "readerapps/hot_keys.h"
#include "kxdemo.h"

namespace kxdemo {

namespace {

// The image: 80 x 80 units of the code's height / 30, 33 units right of the
// code's middle and 63 above it, 4 pixels a unit, 8-bit gray.
constexpr IntellImageParams kIntellImageParams = {{30, 33, 63, 80, 80, 4, 1, 0xFFFFFFFFu}};
constexpr int kIntellImageSide = 320;
constexpr std::uint32_t kIntellImageBytes = kIntellImageSide * kIntellImageSide;  // 102400

constexpr int kImageLeft = 20;
constexpr int kImageTop = 70;
constexpr int kImageSide = 200;

constexpr std::uint32_t kLed = 1;
constexpr std::uint32_t kLedTotal = 4, kLedOn = 1, kLedOff = 3;
constexpr std::uint32_t kReadTimeLimit = 10000;
constexpr int kTextRow = 1;
constexpr std::size_t kBlankRowChars = 31;

int StartIntellImage() {
  IntellImageParams params = kIntellImageParams;
  return KXStartIntellImgXfer(&params);
}

int ShowIntellImage() {
  // Cleared first: only what the library delivers is drawn.
  std::unique_ptr<std::uint8_t[]> image(new (std::nothrow) std::uint8_t[kIntellImageBytes]());
  if (!image) {
    ShowError(kStringNoMemory);
    return KX_NO_MEMORY;
  }
  std::uint32_t size = 0;
  const int result = KXGetImageData(kIntellImageBytes, image.get(), &size);
  if (result == KX_SUCCESS) {
    const int rows = DeliveredRows(size, kIntellImageSide, kIntellImageSide);
    DrawGrayImageStretched(kImageLeft, kImageTop, kImageSide, kImageSide * rows / kIntellImageSide,
                           kIntellImageSide, rows, image.get());
  }
  return result;
}

}  // namespace

void SignatureCapture() {
  DemoData& d = Demo();
  KXSetIndicator(0, 0);
  QMSPrepareLED(kLed, kLedTotal, kLedOn, kLedOff);
  std::array<char16_t, KX_MESSAGE_BUFFER_CHARS> message{};
  for (;;) {
    message.fill(0);
    char16_t code_id = 0, aim_id = 0, aim_modifier = 0;
    std::uint16_t length = 0;
    if (KXWaitForDecode(kReadTimeLimit, message.data(), &code_id, &aim_id, &aim_modifier, &length,
                        readerapps::TriggerHeld) == KX_SUCCESS &&
        StartIntellImage() == KX_SUCCESS)
      break;
    // A failed read or transfer is tried again while the trigger is held.
    if (!readerapps::TriggerHeld()) {
      KXSetIndicator(1, 1);
      return;
    }
  }
  QMSPlayBuzzer(QMS_BUZZER_SCANEND, 0, 0);
  QMSUpdateLED(kLed);
  d.row = kTextRow;
  DrawTextLines(std::u16string(kBlankRowChars, u' '), &d.row);
  d.row = kTextRow;
  DrawTextLines(std::u16string_view(message.data()), &d.row);
  ShowIntellImage();
  KXSetIndicator(1, 1);
}

}  // namespace kxdemo
