// Test support: a running terminal (termsim init and start, so the device
// host serves SCN1:, QMS1:, LED1: and BUZ1:) in front of whose imager the
// test puts pictures with `termsim scene`, and reads through the code reader
// library as a reader program makes them.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ce/gray_image.h"
#include "ce/testing/run_tool.h"
#include "ce/testing/sample_pictures.h"
#include "ce/testing/temp_terminal.h"
#include "kxdecodece.h"

namespace kx::testing {

std::string Termsim(const std::vector<std::string>& args, int* status = nullptr);

// A bar code drawn with ZXing's writer (UTF-8 text; QR Code text is put in
// code page 932 where it needs more than ASCII).
ce::GrayImage Drawn(const std::string& format, const std::string& text);

std::filesystem::path Samples();
// The text a sample picture holds (its .txt beside it), as bytes.
std::string SampleText(const std::string& picture);

// One read as KXWaitForDecode gives it.
struct Reading {
  int result = -1;
  std::u16string message;
  char16_t code = 0, aim = 0, modifier = 0;
  uint16_t length = 0;
};
Reading Read(uint32_t time_limit = 2000, KXKeepGoingFn keep_going = nullptr);

// UTF-16 of UTF-8 text, for expected messages.
std::u16string U16(const std::string& utf8);

class RunningReaderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Disconnects and puts the library's and the kit's settings back.
  void TearDown() override;

  // Puts the pictures in front of the imager (several make a grid); none
  // takes the scene away.
  void Show(const std::vector<ce::GrayImage>& pictures);
  void ShowSample(const std::string& picture);
  void ShowNothing();

  // The requests a stand-in device (LED1:, BUZ1:) recorded since the last
  // clearing, one line each.
  static std::string Requests(const char16_t* device);
  static void ClearRequests(const char16_t* device);

  // Starts a program of the build (build/bin) inside the terminal.
  std::unique_ptr<ce::test::RunningTool> Spawn(const std::vector<std::string>& argv);

  ce::test::TempTerminal term;
  std::string dir = term.Root().string();
  int pictures_ = 0;
};

}  // namespace kx::testing
