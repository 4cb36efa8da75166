// The library's state in one process: the connection, the shared intensity
// block, the good-read indicator flags, the decode mode and the read stores.
// Each process that loads the library has its own; calls come from one thread
// at a time, so nothing here is locked.
#pragma once
#include <array>
#include <cstdint>

#include "ce/handle.h"
#include "intensity_share.h"
#include "kxdecodece.h"

namespace kx {

using std::uint16_t;
using std::uint32_t;
using std::uint8_t;

inline constexpr int kMaxMessageBytes = KX_MAX_MESSAGE_CHARS;  // 4096
inline constexpr int kStoreEntries = 10;                       // Read Times is at most 10

// Section "Multi Step" of the settings file.
struct DecodeModeSettings {
  uint16_t ReadMode = 0;   // 0 single read, 1 multi-step reading, 2 multi-code reading
  uint16_t ReadTimes = 1;  // 1..10
  char16_t Separator[2] = {0, 0};  // one character (0 none), kept terminated
};

// One earlier read of a multi-step series.
struct StoredRead {
  uint8_t message[kMaxMessageBytes];
  uint16_t length;
  uint8_t code_letter;
  uint8_t modifier;
};

// The reads of the current multi-step series.
struct MultiStepStore {
  std::array<StoredRead, kStoreEntries> reads;
  int count = 0;
};

// A read as the kit hands it over: the bytes (followed by a 0 byte), the
// three identifier letters and the length in bytes.
struct KitRead {
  uint8_t message[kMaxMessageBytes + 1];
  uint8_t code_letter;
  uint8_t aim_letter;
  uint8_t modifier;
  uint16_t length;
};

// One code collected by a multi-code read.
struct CollectedCode {
  uint8_t message[kMaxMessageBytes];
  uint16_t length;
  char16_t code_letter;
  char16_t modifier;
};

// The codes of the current multi-code read (as many as the series counter
// says) and their joined text.
struct MultiCodeStore {
  std::array<CollectedCode, kStoreEntries> codes;
  char16_t scratch[kMaxMessageBytes + 1];  // the code being collected, in UTF-16
  char16_t joined[kMaxMessageBytes];  // up to 4095 characters and a terminator
  uint16_t joined_length = 0;         // characters
  char16_t code_letter = 0;           // of the last collected code
  char16_t aim_letter = 0;
  char16_t modifier = 0;
};

struct ReaderState {
  // Connection and shared block (frame).
  ce::HANDLE connection_mutex = nullptr;
  ce::HANDLE intensity_mapping = nullptr;
  IntensityShare* intensity_view = nullptr;
  uint32_t illumination = 0;
  uint32_t aimer = 0;

  // Good-read indicator flags.
  uint16_t led_flag = 1;
  uint16_t buzzer_flag = 1;

  // Reading.
  DecodeModeSettings decode_mode;
  uint16_t series_counter = 0;  // codes delivered (mode 1) or collected (mode 2) so far
  KitRead read;                 // the read buffer of KXWaitForDecode
  char16_t text[kMaxMessageBytes + 1];  // its UTF-16 result
  MultiStepStore steps;
  KitRead raw_read;  // the read buffer of KXWaitForDecodeRaw
  MultiStepStore raw_steps;
  MultiCodeStore multi;
};

// This process's state.
ReaderState& State();

}  // namespace kx
