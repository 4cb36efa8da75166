#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "ce/picture.h"
#include "ce/scene.h"
#include "ce/testing/temp_terminal.h"

namespace {

void WritePgm(const std::filesystem::path& file, const ce::GrayImage& img) {
  std::ofstream(file, std::ios::binary) << ce::EncodePgm(img);
}

// The bounding box of the pixels darker than the paper.
struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Box DarkBox(const ce::GrayImage& frame) {
  Box b;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      if (frame.At(x, y) < 64) {
        b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
        b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
      }
  return b;
}

// A drawn picture: white with a dark pixel in two opposite corners, so that
// the dark box of the frame is where the picture went.
ce::GrayImage Drawn(int w, int h, int corner = 1) {
  ce::GrayImage p(w, h, 255);
  for (int y = 0; y < corner; ++y)
    for (int x = 0; x < corner; ++x) p.Row(y)[x] = p.Row(h - 1 - y)[w - 1 - x] = 0;
  return p;
}
// A photograph: the same with many gray levels inside.
ce::GrayImage Photo(int w, int h) {
  ce::GrayImage p = Drawn(w, h);
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) p.Row(y)[x] = static_cast<std::uint8_t>(128 + (x + y) % 100);
  return p;
}

TEST(Scene, PicturesAreScaledAndPlaced) {
  struct Case {
    const char* name;
    std::vector<ce::GrayImage> pictures;
    Box expect;  // where the pictures land
  };
  const std::vector<Case> cases = {
      // 100 x 50 fits 5 times within nine tenths of the frame: 500 x 250, centred.
      {"drawn grows by a whole factor", {Drawn(100, 50)}, {70, 115, 569, 364}},
      {"photograph stays as taken", {Photo(100, 50)}, {270, 215, 369, 264}},
      // 1280 x 480 is twice too wide: 640 x 240.
      {"large shrinks to fit", {Drawn(1280, 480, 2)}, {0, 120, 639, 359}},
      // 400 x 400 fits at 1:1 but not within nine tenths of the height.
      {"fits as it is", {Drawn(400, 400)}, {120, 40, 519, 439}},
      // Four pictures: a 2 x 2 grid of 320 x 240 cells, each 100 x 100 doubled.
      {"grid", std::vector<ce::GrayImage>(4, Drawn(100, 100)), {60, 20, 579, 459}},
  };
  for (const auto& c : cases) {
    const auto frame = ce::ComposeScene(c.pictures);
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    const Box b = DarkBox(frame);
    EXPECT_EQ(b.x0, c.expect.x0) << c.name;
    EXPECT_EQ(b.y0, c.expect.y0) << c.name;
    EXPECT_EQ(b.x1, c.expect.x1) << c.name;
    EXPECT_EQ(b.y1, c.expect.y1) << c.name;
  }
  // Around a picture the frame shows what surrounds the code in it.
  ce::GrayImage gray_paper(50, 50, 90);
  gray_paper.Row(25)[25] = 0;
  EXPECT_EQ(ce::ComposeScene({gray_paper}).At(5, 5), 90);
  EXPECT_EQ(ce::ComposeScene({}).At(5, 5), ce::kEmptyViewGray);
}

TEST(Scene, PutRemoveAndViewFollowTheFile) {
  ce::test::TempTerminal t;
  ce::SceneView view(t.Root() / "hardware");
  EXPECT_EQ(view.Current().At(320, 240), ce::kEmptyViewGray);
  EXPECT_FALSE(view.HasScene());

  const auto pic = t.Root() / "dark.pgm";
  WritePgm(pic, ce::GrayImage(64, 64, 0));
  std::string error;
  ASSERT_TRUE(ce::PutScene(t.Root() / "hardware", {pic}, &error)) << error;
  EXPECT_EQ(view.Current().At(320, 240), 0);
  EXPECT_TRUE(view.HasScene());

  // A picture that cannot be read leaves the scene as it was.
  const auto bad = t.Root() / "bad.png";
  std::ofstream(bad) << "not a picture";
  EXPECT_FALSE(ce::PutScene(t.Root() / "hardware", {pic, bad}, &error));
  EXPECT_NE(error.find("bad.png"), std::string::npos);
  EXPECT_EQ(view.Current().At(320, 240), 0);

  WritePgm(pic, ce::GrayImage(64, 64, 90));
  ASSERT_TRUE(ce::PutScene(t.Root() / "hardware", {pic}, &error)) << error;
  EXPECT_EQ(view.Current().At(320, 240), 90);

  ASSERT_TRUE(ce::RemoveScene(t.Root() / "hardware", &error));
  EXPECT_EQ(view.Current().At(320, 240), ce::kEmptyViewGray);
  EXPECT_TRUE(ce::RemoveScene(t.Root() / "hardware", &error));  // nothing to remove is fine

  // A damaged scene file shows an empty view rather than failing.
  std::ofstream(ce::SceneFile(t.Root() / "hardware")) << "P5 640 480 255\n";
  EXPECT_EQ(view.Current().At(320, 240), ce::kEmptyViewGray);
  EXPECT_FALSE(view.HasScene());
}

}  // namespace
