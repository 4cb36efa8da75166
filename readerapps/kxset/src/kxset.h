// KXSet, the reader settings program: it connects to the code reader
// library, loads KXSet.ini into it, reads every setting back into one
// working copy, shows that copy on a modal property sheet of ten pages and,
// once the sheet has been applied, writes the copy into the library, saves
// the settings file with the reader programs' sections, and sets the trigger
// keys in the system library's wake-up mask.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "ce/window.h"
#include "kxdecodece.h"
#include "readerapps/reader_program_settings.h"
#include "symbology_table.h"

namespace kxset {

inline constexpr char16_t kProgramName[] = u"KXSet";
inline constexpr int kIconId = 101;

// Strings.
enum StringId : ce::UINT {
  kStringBadParameter = 1125,   // a load or a write answered with a refused value
  kStringWriteFailed = 1128,    // the settings file was not saved
  kStringReadFailed = 1130,     // a setting could not be read
  kStringConnectFailed = 1131,  // KXConnect failed: the program ends
  kStringOcrFonts = 1425,       // + font 0..3
  kStringOcrDirections = 1525,  // + direction 0..3
  kStringScanModes = 1925,      // + scan mode 0..5
};

// The pages' dialog templates, in tab order.
enum PageId : int {
  kPage1D = 115,
  kPage2D = 113,
  kPagePostal = 114,
  kPageDetails = 103,
  kPageOcr = 105,
  kPageDecode = 108,
  kPageExposure = 112,
  kPageReading = 202,
  kPageSystem = 116,
  kPageVersion = 110,
};

// The read settings of the library (KXGetDecodeMode).
struct DecodeModeSettings {
  std::uint16_t ReadMode = 0;
  std::uint16_t ReadTimes = 0;
  std::uint16_t Separator = 0;
};

// The OCR setup as the OCR page edits it.
inline constexpr std::size_t kOcrTemplateChars = 520;
inline constexpr std::size_t kOcrGroupChars = 60;
inline constexpr std::size_t kOcrTemplateMax = 499;  // characters the page takes into the template
inline constexpr std::size_t kOcrGroupMax = 49;      // ... and into each of the other three
struct OcrSettings {
  std::uint32_t Font = 0;  // 0 off, 1 OCR-A, 2 OCR-B, 3 US Money
  std::array<char16_t, kOcrTemplateChars> Template{};
  std::array<char16_t, kOcrGroupChars> GroupG{};
  std::array<char16_t, kOcrGroupChars> GroupH{};
  std::array<char16_t, kOcrGroupChars> CheckSum{};
  std::uint32_t Direction = 0;  // 0 left to right, 1 top to bottom, 2 right to left, 3 bottom to top
};

// Everything the sheet edits, read from the library, the settings file and
// the wake-up mask.
struct WorkingCopy {
  std::array<SymbologySettings, SYMBOLOGY_COUNT> symbology{};
  std::uint16_t print_weight = 0;
  std::uint32_t centering_enable = 0;
  CenteringWindow centering_window{};
  std::uint16_t aimer_intensity = 0;
  std::uint16_t illumination_intensity = 0;
  DecodeModeSettings read_settings{};
  std::uint16_t led_flag = 0;
  std::uint16_t buzzer_flag = 0;
  std::uint32_t scan_mode = 0;
  OcrSettings ocr{};
  readerapps::ReaderProgramSettings program{};
};

// Where each read and write reports its result: slot n for SymbologyId n
// (the OCR setup in 15), then the general settings.
enum Slot : int {
  kSlotOcr = SYM_OCR,
  kSlotPrintWeight = 34,
  kSlotCentering = 35,
  kSlotIntensity = 36,
  kSlotReadSettings = 38,
  kSlotIndicator = 39,
  kSlotScanMode = 40,
  kSlotCount = 41,
};
using SlotResults = std::array<int, kSlotCount>;
// A slot holds a value when its call answered 0 or -1 (nothing to do).
inline bool SlotDone(int result) { return result == 0 || result == -1; }
// The first slot, in slot order, that failed; 0 when none did.
int FirstFailure(const SlotResults& results);

// The OCR page's shown field.
enum class OcrField { kNone, kTemplate, kGroupG, kGroupH, kCheckSum };

// The program's state from its start to its end.
struct Program {
  ce::HINSTANCE instance = nullptr;
  WorkingCopy settings;
  // What ReadAllSettings could read: a slot that failed, and the mask when
  // it could not be read, are not written back.
  SlotResults read_results{};
  bool mask_read = false;
  // The settings file exists but was not taken in whole (it could not be
  // read, or the library refused some of its values): nothing is saved over
  // it, so none of it is lost.
  bool file_kept = false;
  bool apply_seen = false;  // the sheet has been applied (OK)
  int details_id = SYM_CODE39;
  OcrField ocr_field = OcrField::kNone;
  std::u16string settings_path;
};
Program& State();

// The steps of the program (win_main.cpp runs them in order).
bool LoadAllSettings();
int ReadAllSettings();
int RunSettingsSheet();
bool SaveAllSettings(bool applied);
int WriteAllSettings();

// The pages' procedures.
ce::INT_PTR OneDimensionalPageProc(ce::HWND page, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);
ce::INT_PTR TwoDimensionalPageProc(ce::HWND page, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);
ce::INT_PTR PostalPageProc(ce::HWND page, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);
ce::INT_PTR DetailsPageProc(ce::HWND page, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);
ce::INT_PTR OcrPageProc(ce::HWND page, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);
ce::INT_PTR DecodePageProc(ce::HWND page, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);
ce::INT_PTR ExposurePageProc(ce::HWND page, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);
ce::INT_PTR ReadingPageProc(ce::HWND page, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);
ce::INT_PTR SystemPageProc(ce::HWND page, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);
ce::INT_PTR VersionPageProc(ce::HWND page, ce::UINT msg, ce::WPARAM wp, ce::LPARAM lp);

}  // namespace kxset
