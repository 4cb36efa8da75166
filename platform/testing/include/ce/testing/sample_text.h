// The text a sample barcode picture holds: the `.txt` beside it (bytes as
// stored, UTF-8 for the samples' texts).
#pragma once
#include <filesystem>
#include <string>

namespace ce::test {

// Empty when there is no text file.
std::string SampleText(const std::filesystem::path& picture);

}  // namespace ce::test
