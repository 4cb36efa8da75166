/*
 * Reads the .txt file beside a picture as raw bytes; a missing one gives an empty string.
 */
#include "ce/testing/sample_text.h"

#include <fstream>
#include <sstream>

namespace ce::test {

std::string SampleText(const std::filesystem::path& picture) {
  auto file = picture;
  file.replace_extension(".txt");
  std::stringstream s;
  s << std::ifstream(file, std::ios::binary).rdbuf();
  return s.str();
}

}  // namespace ce::test
