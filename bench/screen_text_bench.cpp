// A full 240 x 320 screen of Japanese text drawn in the system font, with
// the glyphs already made (the screen drawn before), against filling the
// same character cells with a brush: the time per screen (aim: under 5 ms)
// and the ratio to the plain cells. The first screen (the font file found and
// opened, then its glyphs made as it is drawn) is timed once and printed
// beside.
//
//   build/bin/screen_text_bench [benchmark options]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ce/gdi.h"
#include "ce/operate.h"
#include "ce/testing/temp_terminal.h"
#include "ratio_reporter.h"

namespace {

using namespace ce;

constexpr int kWidth = 240, kHeight = 320;

// Lines of the set's own screens: kanji, kana, half-width katakana, ASCII.
const std::vector<std::u16string>& Lines() {
  static const std::vector<std::u16string> lines = [] {
    const std::u16string source =
        u"読み取りメッセージ。ﾊﾞｯｸﾗｲﾄを自動的に減光:バーコード数、シンボル、桁数。OCRをISBN読み取り用に設定します。"
        u"よろしいですか？左から右、上から下、右から左、下から上。画像キャプチャ、キャプチャ保存、ストリーミング、"
        u"サインキャプチャ。送信中です。受信したファイルを復元します。明るさ(バッテリ)、コントラスト、電源。";
    std::vector<std::u16string> out;
    std::size_t at = 0;
    for (int row = 0; row < kHeight / 12; ++row) {
      std::u16string line;
      for (int i = 0; i < 20; ++i) line.push_back(source[(at++) % source.size()]);
      out.push_back(line);
    }
    return out;
  }();
  return lines;
}

struct Screen {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Screen() {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, kWidth, kHeight);
    old = SelectObject(dc, bitmap);
    SetBkMode(dc, TRANSPARENT);
  }
  ~Screen() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  void Clear() {
    RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  void DrawLines() {
    Clear();
    int y = 0;
    for (const auto& line : Lines()) {
      RECT r{0, y, kWidth, y + 12};
      DrawText(dc, line, &r, DT_SINGLELINE | DT_NOPREFIX);
      y += 12;
    }
  }
  void FillCells() {
    Clear();
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (int y = 0; y + 12 <= kHeight; y += 12)
      for (int x = 0; x + 12 <= kWidth; x += 12) {
        RECT cell{x + 1, y + 1, x + 11, y + 11};
        FillRect(dc, &cell, black);
      }
  }
};

Screen* g_screen = nullptr;

void BM_FilledCells(benchmark::State& state) {
  for (auto _ : state) g_screen->FillCells();
}
BENCHMARK(BM_FilledCells)->Unit(benchmark::kMillisecond);

void BM_JapaneseScreen(benchmark::State& state) {
  for (auto _ : state) g_screen->DrawLines();
}
BENCHMARK(BM_JapaneseScreen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ce::test::TempTerminal term;
  Screen screen;
  g_screen = &screen;
  auto since = [](std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
  };
  auto start = std::chrono::steady_clock::now();
  TEXTMETRIC tm;
  GetTextMetrics(screen.dc, &tm);  // the font file is found and opened
  const double opened = since(start);
  start = std::chrono::steady_clock::now();
  screen.DrawLines();  // every glyph is made
  const double first = since(start);
  if (std::string note = ce::operate::ScreenTextNote(); !note.empty()) std::printf("note: %s\n", note.c_str());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double cells = reporter.TimeOf("BM_FilledCells");
  const double text = reporter.TimeOf("BM_JapaneseScreen");
  if (text > 0) {
    std::printf("screen of Japanese text: %.3f ms (aim: under 5 ms); the first: font found and opened %.3f ms, "
                "glyphs made %.3f ms\n",
                text, opened, first);
    if (cells > 0) std::printf("screen of Japanese text / filled cells: %.2f\n", text / cells);
  }
  benchmark::Shutdown();
  return 0;
}
