// The installation description's reader: every line checked, nothing taken
// from a description that is wrong anywhere.
#include "ce/package_description.h"

#include <charconv>

#include "ce/text.h"

namespace ce {

namespace {

// In bytes, counted without the line end.
constexpr std::size_t kMaxLine = 1024;
// Counts entries only; the header, blank lines and # lines are free.
constexpr std::size_t kMaxEntries = 1000;
// In UTF-16 units, not in bytes of the description.
constexpr std::size_t kMaxAppName = 100;

// Splits at every tab and keeps empty fields, so "app" with a tab after it gives two fields, the
// second empty. There is always at least one field, and the views point into the caller's line.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    auto tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// Accepts \Windows\Tools by checking Windows and then Tools as plain names. The root alone, a
// relative path and a trailing backslash are refused.
bool IsFolderPath(std::u16string_view path) {
  if (path.size() < 2 || path.size() > 255 || path.front() != u'\\' || path.back() == u'\\') return false;
  path.remove_prefix(1);
  while (!path.empty()) {
    auto slash = path.find(u'\\');
    if (!IsPlainFileName(path.substr(0, slash))) return false;
    if (slash == std::u16string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return true;
}

// The path below a root key: components are separated by single backslashes, with none at either
// end. Unlike folder names, they are checked only for control characters.
bool IsKeyPath(std::u16string_view path) {
  if (path.empty() || path.size() > 255 || path.front() == u'\\' || path.back() == u'\\') return false;
  if (path.find(u"\\\\") != std::u16string_view::npos) return false;
  for (char16_t c : path)
    if (c < 0x20) return false;
  return true;
}

// Checks one entry at a time and words the refusals. The error pointer may be null, and the
// reasons are then dropped.
class Reader {
 public:
  explicit Reader(std::string* error) : error_(error) {}

  // Returns false in every case, so a check can refuse and leave in one statement.
  bool Fail(std::size_t line, const std::string& why) {
    if (error_) *error_ = "line " + std::to_string(line) + ": " + why;
    return false;
  }

  // Adds to the description only after all checks of the entry have passed. Entries taken earlier
  // remain in it when a later one fails, so the caller has to discard the whole description on
  // false.
  bool Entry(std::size_t n, std::string_view line, PackageDescription& d) {
    auto fields = Fields(line);
    std::vector<std::u16string> text;
    for (auto f : fields) {
      // Every field is decoded before the kind is looked at, and text[i] stays the UTF-16 form of
      // fields[i].
      auto t = Utf8ToUtf16Strict(f);
      if (!t) return Fail(n, "not UTF-8 text");
      text.push_back(*t);
    }
    const std::string_view kind = fields[0];
    if (kind == "app") {
      if (fields.size() != 2) return Fail(n, "app takes one field");
      // An empty name can stand for "not seen yet" because the check below refuses an empty one.
      if (!d.app.empty()) return Fail(n, "a second app");
      if (text[1].empty() || text[1].size() > kMaxAppName || !IsPlainFileName(text[1]))
        return Fail(n, "the application name is empty, too long or holds a path character");
      d.app = text[1];
      return true;
    }
    if (kind == "setup") {
      if (fields.size() != 2) return Fail(n, "setup takes one field");
      if (!d.setup.empty()) return Fail(n, "a second setup library");
      if (!IsPlainFileName(text[1])) return Fail(n, "the setup library is no plain file name");
      d.setup = text[1];
      return true;
    }
    if (kind == "file") {
      if (fields.size() != 3) return Fail(n, "file takes a member and a folder");
      if (!IsPlainFileName(text[1])) return Fail(n, "the member is no plain file name");
      if (!IsFolderPath(text[2])) return Fail(n, "the folder is no absolute path of the tree");
      // The comparison ignores case and leaves out the folder, so one member cannot go to two
      // folders either.
      for (const auto& f : d.files)
        if (EqualsNoCase(f.member, text[1])) return Fail(n, "the member is placed twice");
      d.files.push_back({text[1], text[2]});
      return true;
    }
    if (kind == "value") {
      if (fields.size() != 5) return Fail(n, "value takes a key, a name, a type and data");
      PackageValue v;
      std::u16string_view key = text[1];
      if (key.starts_with(u"HKLM\\")) {
        key.remove_prefix(5);
      } else if (key.starts_with(u"HKCU\\")) {
        key.remove_prefix(5);
        v.current_user = true;
      } else {
        return Fail(n, "the key is not under HKLM\\ or HKCU\\");
      }
      if (!IsKeyPath(key)) return Fail(n, "the key path is empty, too long or malformed");
      if (text[2].size() > 255) return Fail(n, "the value name is too long");
      v.key = key;
      v.name = text[2];
      if (fields[3] == "sz") {
        if (text[4].size() > 1024) return Fail(n, "the text is too long");
        v.text = text[4];
      } else if (fields[3] == "dword") {
        v.is_dword = true;
        const std::string_view data = fields[4];
        // The number has to use up the whole field: for "0x10" the parse stops after the 0, so
        // `end` is not the field's end and the entry is refused. A number too large for the type
        // comes back in `ec`.
        auto [end, ec] = std::from_chars(data.data(), data.data() + data.size(), v.dword);
        if (data.empty() || ec != std::errc() || end != data.data() + data.size())
          return Fail(n, "the dword is no decimal number of 32 bits");
      } else {
        return Fail(n, "the type is neither sz nor dword");
      }
      d.values.push_back(std::move(v));
      return true;
    }
    // Only the first 40 bytes are quoted, to keep the message short.
    return Fail(n, "unknown entry \"" + std::string(kind.substr(0, 40)) + "\"");
  }

 private:
  std::string* error_;
};

}  // namespace

std::optional<PackageDescription> ReadPackageDescription(std::string_view text, std::string* error) {
  Reader reader(error);
  auto refuse = [&](std::size_t line, const std::string& why) {
    reader.Fail(line, why);
    return std::nullopt;
  };
  PackageDescription d;
  std::size_t n = 0, entries = 0;
  bool header = false;
  while (!text.empty()) {
    ++n;
    auto lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    // A last line without a line feed is taken like the others, and the text is then used up.
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxLine) return refuse(n, "line too long");
    if (!header) {
      // The header has to be the very first line; not even a blank or # line may come before it.
      if (line != kPackageDescriptionHeader) return refuse(n, "not an installation description");
      header = true;
      continue;
    }
    if (line.empty() || line.front() == '#') continue;
    if (++entries > kMaxEntries) return refuse(n, "too many entries");
    if (!reader.Entry(n, line, d)) return std::nullopt;
  }
  if (!header) return refuse(1, "empty");
  if (d.app.empty()) return refuse(n, "no app entry");
  return d;
}

}  // namespace ce
