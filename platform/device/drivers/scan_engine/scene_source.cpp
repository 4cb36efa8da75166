/*
 * Answers captures from the terminal's scene through a SceneView; there is no engine to start,
 * light or stop, so those calls succeed without doing anything.
 */
#include "scene_source.h"

#include "ce/scene.h"

namespace ce::scan {

namespace {

class SceneSource : public FrameSource {
 public:
  explicit SceneSource(const std::filesystem::path& hardware_dir) : view_(hardware_dir) {}
  bool Start(std::string*) override { return true; }
  // Both flags are ignored: the view's current picture serves a fresh and a following capture
  // alike.
  const GrayImage* Capture(bool, bool) override { return &view_.Current(); }
  bool Lights(bool) override { return true; }
  bool Aimer(bool) override { return true; }
  void Stop() override {}
  std::string Name() const override { return "scene"; }
  std::string Describe() override { return "imager: none (frames straight from the scene)"; }

 private:
  SceneView view_;
};

}  // namespace

std::unique_ptr<FrameSource> MakeSceneSource(const std::filesystem::path& hardware_dir) {
  return std::make_unique<SceneSource>(hardware_dir);
}

}  // namespace ce::scan
