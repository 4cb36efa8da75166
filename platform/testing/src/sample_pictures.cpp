#include "ce/testing/sample_pictures.h"

#include <fstream>
#include <sstream>

namespace ce::test {

std::filesystem::path SamplePictures() { return ORVIK_SAMPLES; }

::testing::AssertionResult SamplePicturesPresent() {
  std::error_code error;
  const auto set = SamplePictures();
  // The licence travels with the pictures; a set without it is no whole copy.
  if (std::filesystem::is_regular_file(set / "LICENSE", error) &&
      std::filesystem::is_directory(set / "qrcode-1", error))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the barcode sample pictures are missing from " << set;
}

std::string SampleText(const std::filesystem::path& picture) {
  auto file = picture;
  file.replace_extension(".txt");
  std::stringstream s;
  s << std::ifstream(file, std::ios::binary).rdbuf();
  return s.str();
}

}  // namespace ce::test
