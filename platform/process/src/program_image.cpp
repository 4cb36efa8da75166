// Program files: inside a terminal a program of the set is a small file that
// names the built program (build/bin/<Name>) it stands for.
#include <fstream>

#include "ce/process.h"
#include "program_image.h"

namespace ce {

namespace {
constexpr std::string_view kMagic = "ORVIK program: ";
constexpr std::size_t kMaxImageRead = 4096;
}  // namespace

std::string ProgramImageContent(std::string_view program) {
  return std::string(kMagic) + std::string(program) + "\r\n";
}

std::optional<std::string> ProgramNameFromImage(std::string_view content) {
  if (content.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  content.remove_prefix(kMagic.size());
  auto end = content.find_first_of("\r\n");
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view name = content.substr(0, end);
  // A plain file name of the build's programs folder, nothing that could lead elsewhere.
  if (name.empty() || name.size() > 64 || name.front() == '.') return std::nullopt;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.';
    if (!ok) return std::nullopt;
  }
  return std::string(name);
}

std::optional<std::string> ProgramNamedBy(const std::filesystem::path& host_file) {
  std::ifstream in(host_file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content(kMaxImageRead, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  content.resize(static_cast<std::size_t>(in.gcount()));
  return ProgramNameFromImage(content);
}

}  // namespace ce
