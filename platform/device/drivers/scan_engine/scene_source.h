// Frames taken straight from the terminal's scene (no imager hardware layer).
#pragma once
#include <filesystem>
#include <memory>

#include "frame_source.h"

namespace ce::scan {

std::unique_ptr<FrameSource> MakeSceneSource(const std::filesystem::path& hardware_dir);

}  // namespace ce::scan
