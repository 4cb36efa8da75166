// What the terminal's imager sees. `termsim scene DIR IMAGE...` puts one or
// more pictures in front of it: they are scaled and placed into one 640 x 480
// gray frame, kept as the scene file under the terminal's
// hardware/ folder; `termsim scene DIR none` takes the scene away, and the
// imager then sees a dark, empty frame.
//
// Whoever produces frames (the imaging engine driver, or the board's capture
// model under an imager hardware layer) reads the scene through SceneView.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "ce/gray_image.h"

namespace ce {

inline constexpr int kFrameWidth = 640;
inline constexpr int kFrameHeight = 480;
inline constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kFrameWidth) * kFrameHeight;
// Paper (between the cells of a grid), and what the imager sees with nothing in front.
inline constexpr std::uint8_t kPaperGray = 255;
inline constexpr std::uint8_t kEmptyViewGray = 24;

// Lays `pictures` out in a grid of equal cells (one picture fills the frame),
// each centred in its cell on the mean gray of its own outermost pixels (what
// surrounds the code goes on around it): a picture larger than its cell is
// shrunk to fit; a smaller drawn one (at most four gray levels) is enlarged by
// the largest whole factor that keeps it within nine tenths of the cell; a
// smaller photograph stays as it is.
GrayImage ComposeScene(const std::vector<GrayImage>& pictures);

// The scene file of a terminal: <hardware>/imager-scene.pgm.
std::filesystem::path SceneFile(const std::filesystem::path& hardware_dir);

// Loads the pictures, composes them and replaces the scene file atomically.
// On failure (a picture that cannot be read) the old scene stays and `error`
// names the picture and the reason.
bool PutScene(const std::filesystem::path& hardware_dir, const std::vector<std::filesystem::path>& pictures,
              std::string* error);
// Takes the scene away (no error when there was none).
bool RemoveScene(const std::filesystem::path& hardware_dir, std::string* error);

// The current view of one terminal's imager, read again only when the scene
// file has changed. Not thread-safe: one user at a time.
class SceneView {
 public:
  explicit SceneView(std::filesystem::path hardware_dir);
  // The 640 x 480 frame the imager sees now.
  const GrayImage& Current();
  // True when a scene is in front of the imager (as of the last Current()).
  bool HasScene() const { return has_scene_; }

 private:
  std::filesystem::path file_;
  GrayImage frame_;
  std::vector<std::uint8_t> bytes_;  // the file as read, kept for the next change
  bool has_scene_ = false;
  bool loaded_ = false;
  bool present_ = false;
  ino_t inode_ = 0;
  std::int64_t size_ = -1;
  std::timespec mtime_{};
};

}  // namespace ce
