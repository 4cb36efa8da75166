// What the backup tool's tests share: a terminal with its \Windows folder
// and the tool's paths there, a progress that records what it was shown (and
// cancels when told), dumps built by hand, and a terminal's registry and
// databases as text to compare.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ce/registry.h"
#include "ce/testing/temp_terminal.h"
#include "ce/types.h"
#include "mirrel/paths.h"
#include "mirrel/progress.h"

namespace mirrel::test {

// A terminal (made current) with \Windows, the tool at \Windows\Mirrel.exe.
class BackupTerminal {
 public:
  BackupTerminal();
  void Use() const;
  const Paths& paths() const { return paths_; }
  const std::filesystem::path& Root() const { return temp_.Root(); }
  std::filesystem::path Files() const { return temp_.Files(); }
  const ce::test::TempTerminal& Temp() const { return temp_; }

 private:
  ce::test::TempTerminal temp_;
  Paths paths_;
};

class RecordingProgress : public Progress {
 public:
  void SetTexts(ce::UINT caption_id, ce::UINT text_id) override { texts.push_back({caption_id, text_id}); }
  void ShowPercent(int percent) override {
    percents.push_back(percent);
    if (cancel_at_show >= 0 && static_cast<int>(percents.size()) >= cancel_at_show) cancelled = true;
  }
  bool Cancelled() const override { return cancelled; }

  std::vector<std::pair<ce::UINT, ce::UINT>> texts;
  std::vector<int> percents;
  int cancel_at_show = -1;  // cancels once this many percents were shown
  bool cancelled = false;
};

// A dump made record by record.
class DumpBuilder {
 public:
  DumpBuilder& Record(std::string_view tag, ce::DWORD p1, ce::DWORD p2, ce::DWORD p3,
                      const std::vector<std::uint8_t>& payload);
  DumpBuilder& Record(std::string_view tag, const std::vector<std::uint8_t>& payload = {}) {
    return Record(tag, 0, 0, 0, payload);
  }
  DumpBuilder& Header();  // "Header" with the version
  DumpBuilder& Raw(const std::vector<std::uint8_t>& bytes);
  DumpBuilder& U16(ce::WORD v);
  DumpBuilder& U32(ce::DWORD v);
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};
// A text as UTF-16LE bytes with its NUL.
std::vector<std::uint8_t> Text16(std::u16string_view text);

// Databases with something of everything (every property type, sort
// orders, an empty database, a large blob) in the object store's text form.
std::string SampleDatabases();

// Writes and reads whole files of the current terminal.
void WriteFileBytes(std::u16string_view path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFileBytes(std::u16string_view path);

// Every key and value below a root of the current terminal's registry, one
// sorted line each ("KEY path" / "VALUE path\tname\ttype\thex").
std::vector<std::string> RegistryLines(ce::HKEY root);
// A failure naming the lines only one of two sorted listings has (each cut
// to 120 characters), or success.
::testing::AssertionResult SameLines(const std::vector<std::string>& got, const std::vector<std::string>& expected);

}  // namespace mirrel::test
