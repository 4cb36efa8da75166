/*
 * Supplies the kit's tests with drawn barcodes, a connected kit and short forms of its calls.
 * ConnectedKit sets up an in-process engine, resets the settings and connects; Show or ShowFile
 * then puts pictures before the engine, and ReadOnce makes one read of them. Failures in setting
 * up are thrown as exceptions, while the result of a read is handed back to the test.
 */
#include "barcode_pictures.h"

#include <zint.h>

#include <fstream>
#include <stdexcept>

#include "ce/picture.h"
#include "ce/scene.h"
#include "ce/terminal.h"
#include "kit_exports.h"
#include "kit_state.h"
#include "kit_text.h"

namespace ce::decoderkit::testing {

GrayImage Barcode(int symbology, const std::string& data, int option2, bool unicode) {
  zint_symbol* s = ZBarcode_Create();
  s->symbology = symbology;
  s->scale = 2;
  s->whitespace_width = 10;
  s->whitespace_height = 4;
  s->show_hrt = 0;
  s->option_2 = option2;
  s->input_mode = unicode ? UNICODE_MODE : DATA_MODE;
  const int rc = ZBarcode_Encode_and_Buffer(s, reinterpret_cast<const unsigned char*>(data.data()),
                                            static_cast<int>(data.size()), 0);
  GrayImage image;
  // Codes below ZINT_ERROR are warnings and still leave a picture. The bitmap has three bytes per
  // pixel, equal in black and white, so the first serves as the grey value.
  if (rc < ZINT_ERROR) {
    image = GrayImage(s->bitmap_width, s->bitmap_height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = s->bitmap[3 * i];
  }
  ZBarcode_Delete(s);
  // Thrown after the symbol is deleted, so a failed drawing leaks nothing.
  if (image.Empty()) throw std::runtime_error("zint cannot draw " + data);
  return image;
}

std::filesystem::path Samples() { return ce::test::SamplePictures(); }

// The Kit is one object for the whole process, so settings would otherwise carry over from test to
// test.
void ResetKitSettings() {
  Kit::Get().ChangeSettings([](KitSettings& s) {
    s = DefaultSettings();
    return kResultSuccess;
  });
}

ConnectedKit::ConnectedKit(bool connect) {
  engine_ = std::make_unique<scan::InProcessScanEngine>();
  ResetKitSettings();
  if (connect && KitConnect() != kResultSuccess) throw std::runtime_error("the kit does not connect");
}

ConnectedKit::~ConnectedKit() {
  // Runs while engine_ still exists, as members are destroyed after this body.
  KitDisconnect();
  ResetKitSettings();
}

void ConnectedKit::Show(const std::vector<GrayImage>& pictures) {
  std::string error;
  if (pictures.empty()) {
    RemoveScene(terminal_.Root() / "hardware", &error);
    return;
  }
  std::vector<std::filesystem::path> files;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    files.push_back(terminal_.Root() / ("picture" + std::to_string(i) + ".pgm"));
    std::ofstream(files.back(), std::ios::binary) << EncodePgm(pictures[i]);
  }
  if (!PutScene(terminal_.Root() / "hardware", files, &error)) throw std::runtime_error(error);
}

void ConnectedKit::ShowFile(const std::filesystem::path& picture) {
  std::string error;
  if (!PutScene(terminal_.Root() / "hardware", {picture}, &error)) throw std::runtime_error(error);
}

Read ReadOnce(unsigned time_limit, int (*keep_going)()) {
  Read r;
  u8 buffer[kMaxMessageBytes + 1];
  u8 code = 0, aim = 0, modifier = 0;
  u16 length = 0;
  r.result = KitWaitForDecode(time_limit, buffer, &code, &aim, &modifier, &length, keep_going);
  // Assigned by length because a message may contain zero bytes; after a failed read it stays
  // empty.
  if (r.result == kResultSuccess) r.message.assign(reinterpret_cast<char*>(buffer), length);
  r.code = static_cast<char>(code);
  r.aim = static_cast<char>(aim);
  r.modifier = static_cast<char>(modifier);
  return r;
}

std::string Cp932(const std::string& utf8) {
  auto s = Utf8ToCp932(utf8);
  if (!s) throw std::runtime_error("no 932 form: " + utf8);
  return *s;
}

}  // namespace ce::decoderkit::testing
