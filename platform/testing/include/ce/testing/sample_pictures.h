// The barcode sample pictures of the tree (tests/data/samples/barcodes, with
// their LICENSE): photos and scans of real codes, each with the text it holds
// in a `.txt` beside it (bytes as stored, UTF-8).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ce::test {

// The folder of the set.
std::filesystem::path SamplePictures();

// Whether the set is there. A test that reads samples asserts it first, so
// that a tree without them fails the test instead of passing it unread:
//
//   ASSERT_TRUE(ce::test::SamplePicturesPresent());
::testing::AssertionResult SamplePicturesPresent();

// The text a sample picture holds; empty when there is no text file.
std::string SampleText(const std::filesystem::path& picture);

}  // namespace ce::test
