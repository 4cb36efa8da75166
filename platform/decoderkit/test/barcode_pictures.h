// Test support for the kit: bar code pictures made with zint or taken from
// the sample set, a terminal whose imager sees them, and a connected kit.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ce/gray_image.h"
#include "inprocess_engine.h"
#include "ce/testing/sample_pictures.h"
#include "ce/testing/temp_terminal.h"

namespace ce::decoderkit::testing {

// A bar code drawn by zint (symbology number of zint.h); `option2` and
// `unicode` as zint takes them.
GrayImage Barcode(int symbology, const std::string& data, int option2 = 0, bool unicode = false);

std::filesystem::path Samples();

// A terminal with the engine driver hosted in the test process and the kit
// connected to it; settings back to the defaults at the start and the end.
class ConnectedKit {
 public:
  explicit ConnectedKit(bool connect = true);
  ~ConnectedKit();
  // Puts pictures (several make a grid) in front of the imager, or takes
  // them away when empty.
  void Show(const std::vector<GrayImage>& pictures);
  void ShowFile(const std::filesystem::path& picture);
  const ce::test::TempTerminal& Terminal() const { return terminal_; }

 private:
  ce::test::TempTerminal terminal_;
  std::unique_ptr<scan::InProcessScanEngine> engine_;
};

// The kit's defaults, for every setting.
void ResetKitSettings();

// One read with the kit; text as bytes and the three identifier letters.
struct Read {
  int result = -1;
  std::string message;
  char code = 0, aim = 0, modifier = 0;
};
Read ReadOnce(unsigned time_limit = 1500, int (*keep_going)() = nullptr);

// Code page 932 form of UTF-8 text (for expected messages).
std::string Cp932(const std::string& utf8);

}  // namespace ce::decoderkit::testing
