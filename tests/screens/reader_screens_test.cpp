// The screens of the reader programs: every page of KXSet's sheet (the
// details page once for every symbology, whose option boxes change with
// it) and its ISBN question; KXRead's icon menu; KXDemo's window in each
// mode, its menus, its about box and its barcode dialog; the box each of
// them shows when the scanner cannot be reached.
#include <functional>

#include "ce/testing/wait_until.h"
#include "ce/text.h"
#include "screen_tour.h"

namespace screens {
namespace {

using namespace std::chrono_literals;
using ce::test::WaitUntil;

constexpr const char* kSheet = "KXSet";
constexpr int kTabRow = 0x3020;
constexpr int kSymbologyList = 1208;

class ReaderScreens : public ScreenTour {
 protected:
  // The item chosen in a list or tab row of KXSet's sheet.
  std::string Chosen(int id) const {
    const auto c = term.Control(kSheet, id);
    const std::string state = c ? ce::Utf16ToUtf8(c->state) : "";
    return state.rfind("selected: ", 0) == 0 ? state.substr(10) : "";
  }
  // Chooses an item, choosing it again while it does not show as chosen (a
  // list still closing from the last choice does not open).
  void Choose(int id, const std::string& item) {
    ASSERT_TRUE(WaitUntil(
        [&] {
          if (Chosen(id) == item) return true;
          term.Tool("select", {kSheet, std::to_string(id), item});
          return Chosen(id) == item;
        },
        "\"" + item + "\" chosen"));
  }
  // Chooses each item of a list or tab row of the sheet in turn (at least
  // `least` of them), saves the screen as PREFIX + the item, then does `then`.
  void EachItem(int id, std::size_t least, const std::string& prefix,
                const std::function<void(const std::string&)>& then) {
    const auto control = term.Control(kSheet, id);
    ASSERT_TRUE(control) << id;
    ASSERT_GE(control->items.size(), least) << id;
    for (const auto& item : control->items) {
      const std::string text = ce::Utf16ToUtf8(item);
      Choose(id, text);
      Shot(NamePart(prefix + text));
      then(text);
    }
  }
  // A file name part made of a page's or symbology's name.
  static std::string NamePart(const std::string& text) {
    std::string out;
    for (char c : text) out.push_back(c == ' ' || c == '/' || c == '(' || c == ')' ? '_' : c);
    return out;
  }
};

TEST_F(ReaderScreens, KXSetEveryPageAndEverySymbologysDetails) {
  program = "KXSet";
  auto kxset = term.Run("KXSet");
  // By its class: KXSet's message boxes have the same title.
  ASSERT_TRUE(WaitUntil(
      [&] {
        const auto w = term.Window(kSheet);
        return w && w->class_name == u"Dialog" && term.Control(kSheet, kTabRow);
      },
      "KXSet's sheet shows"));
  EachItem(kTabRow, 10, "", [&](const std::string& page) {
    if (page == "詳細設定") EachItem(kSymbologyList, 20, page + "-", [](const std::string&) {});
    if (page == "OCR") {
      term.Must("click", {kSheet, "1819"});
      ASSERT_TRUE(term.Shows("ISBN設定"));
      Shot("OCR-ISBN");
      term.Must("answer", {"7"});  // No
      ASSERT_TRUE(term.Gone("ISBN設定"));
    }
  });
  EndWith(*kxset, kSheet, "close");
}

TEST_F(ReaderScreens, KXReadIconMenu) {
  program = "KXRead";
  auto kxread = term.Run("KXRead");
  ASSERT_TRUE(term.ShowsIcon("KXRead"));
  Shot("icon");
  term.Must("tray", {"KXRead"});
  ASSERT_TRUE(term.Shows("Menu"));
  Shot("menu");
  EndWith(*kxread, "Menu", "1331");  // exit
}

TEST_F(ReaderScreens, KXDemoModesMenusAndDialogs) {
  program = "KXDemo";
  auto kxdemo = term.Run("KXDemo");
  ASSERT_TRUE(term.Shows("KXDemo"));
  Shot("main");
  ShotMenu("KXDemo", 0, "file-menu");
  ShotMenu("KXDemo", 1, "help-menu");
  term.Must("click", {"KXDemo", "40002"});  // about
  ASSERT_TRUE(term.Shows("KXDemoのバージョン情報"));
  Shot("about");
  term.Must("click", {"KXDemoのバージョン情報", "ok"});
  ASSERT_TRUE(term.Gone("KXDemoのバージョン情報"));
  term.Must("click", {"KXDemo", "40007"});  // barcode dialog
  ASSERT_TRUE(term.Shows("バーコード読み取り"));
  Shot("barcode-dialog");
  term.Must("click", {"バーコード読み取り", "close"});
  ASSERT_TRUE(term.Gone("バーコード読み取り"));
  const std::pair<int, const char*> modes[] = {
      {40003, "capture"}, {40004, "capture-and-save"}, {40005, "streaming"}, {40006, "signature"}};
  for (const auto& [command, name] : modes) {
    term.Must("click", {"KXDemo", std::to_string(command)});
    Shot(name);
  }
  EndWith(*kxdemo, "KXDemo", "40001");  // exit
}

TEST_F(ReaderScreens, WithoutTheScannerEachSaysSo) {
  term.Must("stop");
  for (const char* reader : {"KXRead", "KXSet", "KXDemo"}) {
    program = reader;
    auto running = term.Run(reader);
    ASSERT_TRUE(term.ShowsMessageBox()) << reader;
    Shot("no-scanner");
    term.Must("answer", {"OK"});
    EXPECT_FALSE(running->Wait(60s).timed_out) << reader << " ends";
  }
}

}  // namespace
}  // namespace screens
