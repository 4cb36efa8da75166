/*
 * Arranges pictures into one gray frame, stores it as a PGM file in a hardware directory, and lets
 * a reader follow that file as it changes. PutScene loads, composes and encodes, then swaps the
 * file in by rename, so a reader opening the name finds the old scene or the new one whole.
 * SceneView looks at the file's identity on each call and reads it again only when that differs. A
 * missing or undecodable scene gives the uniform empty view.
 */
#include "ce/scene.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include "ce/picture.h"

namespace ce {

namespace {

// Fits one picture into a cell of cw x ch pixels.
GrayImage FitIntoCell(const GrayImage& picture, int cw, int ch) {
  if (picture.width > cw || picture.height > ch) {
    // The smaller ratio keeps the proportions: 1280 x 720 in a 640 x 480 cell gives s = 0.5 and
    // 640 x 360. The lower bound of 1 below keeps a very thin picture from vanishing.
    const double s = std::min(static_cast<double>(cw) / picture.width, static_cast<double>(ch) / picture.height);
    const int w = std::max(1, static_cast<int>(std::floor(picture.width * s)));
    const int h = std::max(1, static_cast<int>(std::floor(picture.height * s)));
    return Resize(picture, w, h);
  }
  // A drawn code (a few gray levels only) grows by whole factors without
  // losing anything; a photograph stays as it was taken.
  bool seen[256] = {};
  int levels = 0;
  for (std::uint8_t v : picture.pixels)
    if (!seen[v]) seen[v] = true, ++levels;
  if (levels > 4) return picture;
  // Nine tenths of the cell leaves a margin: 100 x 100 in 640 x 480 gives min(576 / 100, 432 /
  // 100) = 4. For a picture that nearly fills the cell the quotient is 0, hence the lower bound.
  const int k = std::max(1, std::min(cw * 9 / 10 / picture.width, ch * 9 / 10 / picture.height));
  if (k == 1) return picture;
  return Resize(picture, picture.width * k, picture.height * k);
}

// The mean of a picture's outermost pixels: what surrounds the code in it
// goes on around it in the frame.
std::uint8_t Surroundings(const GrayImage& p) {
  std::uint64_t sum = 0, n = 0;
  for (int x = 0; x < p.width; ++x) sum += p.At(x, 0) + p.At(x, p.height - 1), n += 2;
  for (int y = 0; y < p.height; ++y) sum += p.At(0, y) + p.At(p.width - 1, y), n += 2;
  return static_cast<std::uint8_t>(n ? sum / n : kPaperGray);
}

}  // namespace

GrayImage ComposeScene(const std::vector<GrayImage>& pictures) {
  GrayImage frame(kFrameWidth, kFrameHeight, pictures.empty() ? kEmptyViewGray : kPaperGray);
  if (pictures.empty()) return frame;
  const int n = static_cast<int>(pictures.size());
  // The grid is close to square: 5 pictures give 3 columns and (5 + 2) / 3 = 2 rows.
  const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  const int rows = (n + cols - 1) / cols;
  const int cw = kFrameWidth / cols;
  const int ch = kFrameHeight / rows;
  for (int i = 0; i < n; ++i) {
    if (pictures[i].Empty()) continue;
    const int cx = (i % cols) * cw;
    const int cy = (i / cols) * ch;
    // The last column and row take the pixels lost in the division: 640 / 3 is 213, so the third
    // column runs from 426 to 640.
    const int right = (i % cols == cols - 1) ? kFrameWidth : cx + cw;
    const int bottom = (i / cols == rows - 1) ? kFrameHeight : cy + ch;
    Paste(frame, GrayImage(right - cx, bottom - cy, Surroundings(pictures[i])), cx, cy);
    const GrayImage placed = FitIntoCell(pictures[i], cw, ch);
    Paste(frame, placed, cx + (cw - placed.width) / 2, cy + (ch - placed.height) / 2);
  }
  return frame;
}

std::filesystem::path SceneFile(const std::filesystem::path& hardware_dir) {
  return hardware_dir / "imager-scene.pgm";
}

bool PutScene(const std::filesystem::path& hardware_dir, const std::vector<std::filesystem::path>& pictures,
              std::string* error) {
  // Everything is loaded before anything is written, so one unreadable picture leaves the present
  // scene as it was.
  std::vector<GrayImage> loaded;
  for (const auto& p : pictures) {
    auto image = LoadPicture(p, error);
    if (!image) return false;
    loaded.push_back(std::move(*image));
  }
  const std::string bytes = EncodePgm(ComposeScene(loaded));
  std::error_code ec;
  std::filesystem::create_directories(hardware_dir, ec);
  const auto file = SceneFile(hardware_dir);
  // The temporary file lies in the same directory, so the rename stays within one file system; the
  // process id keeps the files of two writing processes apart.
  auto temp = file;
  temp += ".new" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings a late write error out before the stream state is tested.
    out.flush();
    if (!out) {
      std::filesystem::remove(temp, ec);
      if (error) *error = "cannot write " + temp.string();
      return false;
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    if (error) *error = "cannot replace " + file.string() + ": " + ec.message();
    return false;
  }
  return true;
}

// A scene that is not there counts as removed, since remove reports no error for a missing file.
bool RemoveScene(const std::filesystem::path& hardware_dir, std::string* error) {
  std::error_code ec;
  std::filesystem::remove(SceneFile(hardware_dir), ec);
  if (ec) {
    if (error) *error = "cannot remove " + SceneFile(hardware_dir).string() + ": " + ec.message();
    return false;
  }
  return true;
}

SceneView::SceneView(std::filesystem::path hardware_dir) : file_(SceneFile(hardware_dir)) {}

// The returned reference is to frame_, which a later call overwrites when the file has changed.
const GrayImage& SceneView::Current() {
  struct stat st {};
  const bool present = ::stat(file_.c_str(), &st) == 0;
  const bool same = loaded_ && present == present_ &&
                    (!present || (st.st_ino == inode_ && st.st_size == size_ && st.st_mtim.tv_sec == mtime_.tv_sec &&
                                  st.st_mtim.tv_nsec == mtime_.tv_nsec));
  if (same) return frame_;
  loaded_ = true;
  present_ = present;
  has_scene_ = false;
  // The empty view is set up first, so each early return below leaves it in place.
  frame_.width = kFrameWidth;
  frame_.height = kFrameHeight;
  frame_.pixels.assign(kFrameBytes, kEmptyViewGray);
  if (!present) return frame_;
  // Recorded before the content is read, so a damaged file is not read again until it is replaced
  // or altered.
  inode_ = st.st_ino;
  size_ = st.st_size;
  mtime_ = st.st_mtim;
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxPictureFileBytes) return frame_;
  // The file is read into buffers kept from one change to the next.
  std::ifstream in(file_, std::ios::binary);
  bytes_.resize(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)));
  if (!in.read(reinterpret_cast<char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()))) return frame_;
  static const char kFrameHeader[] = "P5\n640 480\n255\n";
  const std::size_t header = sizeof kFrameHeader - 1;
  // The exact layout PutScene writes is copied without the decoder; the header counts 15 bytes,
  // leaving out the literal's closing zero.
  if (bytes_.size() == header + kFrameBytes && std::equal(kFrameHeader, kFrameHeader + header, bytes_.begin())) {
    frame_.pixels.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(header), bytes_.end());
    has_scene_ = true;
    return frame_;
  }
  auto picture = DecodePicture(bytes_);
  if (!picture) return frame_;  // a damaged scene file shows nothing
  has_scene_ = true;
  if (picture->width == kFrameWidth && picture->height == kFrameHeight)
    frame_ = std::move(*picture);
  else
    frame_ = ComposeScene({*picture});
  return frame_;
}

}  // namespace ce
