// Every setting between the working copy and the library (and the trigger
// keys' bits of the wake-up mask), in the order the library's pages are
// listed: the 1D symbologies, the general settings, the 2D and postal
// symbologies, OCR, the mask.
#include <algorithm>

#include "kxset.h"
#include "qms_client.h"
#include "symbology_calls.h"

namespace kxset {

namespace {

constexpr std::uint32_t kCurrent = 1;
constexpr std::uint32_t kLeftTrigger = 0x1000;   // bit of the wake-up mask the sheet shows
constexpr std::uint32_t kBothTriggers = 0x1800;  // bits an apply sets or clears together
constexpr int kMaskFailed = KX_DRIVER_FAILED;    // 4

void ReadSymbologies(std::span<const int> ids, WorkingCopy& w, SlotResults& results) {
  for (int id : ids) {
    SymbologySettings s;
    results[static_cast<std::size_t>(id)] = GetSymbologySettings(id, kCurrent, &s);
    if (SlotDone(results[static_cast<std::size_t>(id)])) w.symbology[static_cast<std::size_t>(id)] = s;
  }
}

// Writes what was read: a symbology whose read failed holds no value of its
// own, and the library keeps what it has.
void WriteSymbologies(std::span<const int> ids, const Program& p, SlotResults& results) {
  for (int id : ids)
    if (SlotDone(p.read_results[static_cast<std::size_t>(id)]))
      results[static_cast<std::size_t>(id)] = SetSymbologySettings(id, p.settings.symbology[static_cast<std::size_t>(id)]);
}

void ReadGeneral(WorkingCopy& w, SlotResults& results) {
  std::uint16_t weight = 0;
  if (SlotDone(results[kSlotPrintWeight] = KXGetPrintWeight(kCurrent, &weight))) w.print_weight = weight;
  std::uint32_t enable = 0;
  CenteringWindow window{};
  if (SlotDone(results[kSlotCentering] = KXGetDecodeCenteringWindow(kCurrent, &enable, &window))) {
    w.centering_enable = enable;
    w.centering_window = window;
  }
  std::uint16_t aimer = 0, illumination = 0;
  if (SlotDone(results[kSlotIntensity] = KXGetLEDIntensity(&aimer, &illumination))) {
    w.aimer_intensity = aimer;
    w.illumination_intensity = illumination;
  }
  DecodeModeSettings mode;
  if (SlotDone(results[kSlotReadSettings] = KXGetDecodeMode(&mode.ReadMode, &mode.ReadTimes, &mode.Separator)))
    w.read_settings = mode;
  std::uint16_t led = 0, buzzer = 0;
  if (SlotDone(results[kSlotIndicator] = KXGetIndicator(&led, &buzzer))) {
    w.led_flag = led;
    w.buzzer_flag = buzzer;
  }
  std::uint32_t scan_mode = 0;
  if (SlotDone(results[kSlotScanMode] = KXGetScanMode(&scan_mode))) w.scan_mode = scan_mode;
}

void ReadOcr(WorkingCopy& w, SlotResults& results) {
  OcrSettings ocr;  // the four strings start empty
  results[kSlotOcr] = KXGetSetupOCR(kCurrent, &ocr.Font, ocr.Template.data(), ocr.GroupG.data(), ocr.GroupH.data(),
                                    ocr.CheckSum.data(), &ocr.Direction);
  if (SlotDone(results[kSlotOcr])) w.ocr = ocr;
}

}  // namespace

int FirstFailure(const SlotResults& results) {
  const auto failed = std::find_if(results.begin(), results.end(), [](int r) { return !SlotDone(r); });
  return failed == results.end() ? 0 : *failed;
}

int ReadAllSettings() {
  Program& p = State();
  WorkingCopy& w = p.settings;
  SlotResults results{};
  ReadSymbologies(OneDimensionalIds(), w, results);
  ReadGeneral(w, results);
  ReadSymbologies(TwoDimensionalIds(), w, results);
  ReadSymbologies(PostalIds(), w, results);
  ReadOcr(w, results);
  std::uint32_t mask = 0;
  // Without the mask, Trigger Start Up stays as the settings file has it.
  p.mask_read = QMSGetBootableButtons(&mask) != 0;
  if (p.mask_read) w.program.trigger_start_up = (mask & kLeftTrigger) ? 1 : 0;
  p.read_results = results;
  if (int r = FirstFailure(results)) return r;
  return p.mask_read ? 0 : kMaskFailed;
}

int WriteAllSettings() {
  const Program& p = State();
  const WorkingCopy& w = p.settings;
  const SlotResults& read = p.read_results;
  SlotResults results{};
  // A preset scan mode set last replaces the illumination; the user-defined
  // mode (5) keeps the exposure values of mode 0 set here first.
  if (SlotDone(read[kSlotScanMode])) KXSetScanMode(0);
  WriteSymbologies(OneDimensionalIds(), p, results);
  if (SlotDone(read[kSlotPrintWeight])) results[kSlotPrintWeight] = KXSetPrintWeight(w.print_weight);
  if (SlotDone(read[kSlotCentering]))
    results[kSlotCentering] = KXSetDecodeCenteringWindow(w.centering_enable, &w.centering_window);
  if (SlotDone(read[kSlotIntensity]))
    results[kSlotIntensity] = KXSetLEDIntensity(w.aimer_intensity, w.illumination_intensity);
  if (SlotDone(read[kSlotReadSettings]))
    results[kSlotReadSettings] =
        KXSetDecodeMode(w.read_settings.ReadMode, w.read_settings.ReadTimes, w.read_settings.Separator);
  if (SlotDone(read[kSlotIndicator])) results[kSlotIndicator] = KXSetIndicator(w.led_flag, w.buzzer_flag);
  if (SlotDone(read[kSlotScanMode])) results[kSlotScanMode] = KXSetScanMode(w.scan_mode);
  WriteSymbologies(TwoDimensionalIds(), p, results);
  WriteSymbologies(PostalIds(), p, results);
  if (SlotDone(read[kSlotOcr]))
    results[kSlotOcr] = KXSetupOCR(w.ocr.Font, w.ocr.Template.data(), w.ocr.GroupG.data(), w.ocr.GroupH.data(),
                                   w.ocr.CheckSum.data(), w.ocr.Direction);
  // The trigger keys' bits, the other bits as they are. A mask that could
  // not be read at the start is left alone.
  std::uint32_t mask = 0;
  if (!p.mask_read || !QMSGetBootableButtons(&mask)) return kMaskFailed;
  mask = w.program.trigger_start_up == 1 ? (mask | kBothTriggers) : (mask & ~kBothTriggers);
  if (!QMSSetBootableButtons(mask)) return kMaskFailed;
  return FirstFailure(results);
}

}  // namespace kxset
