// The installation description that a package's Cabinet file carries as its
// member "package.txt": what the CAB installer installs and where.
//
// UTF-8 text, one entry per line (LF or CR LF), fields separated by tabs:
//
//   ORVIK package 1                              first line, exactly
//   app     <application name>                   once: the key under SOFTWARE\Apps
//   setup   <member>                             at most once: the setup library
//   file    <member>  <target folder>            a file to place (one per member)
//   value   <key>  <name>  sz|dword  <data>      a registry value (HKLM or HKCU key)
//
// Empty lines and lines that begin with '#' are passed over. Member names are
// plain file names; target folders are absolute paths of the terminal's tree
// without "." or ".." parts; a key path begins with HKLM\ or HKCU\. Anything
// else refuses the whole description with the line and what is wrong in it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ce/file_name.h"

namespace ce {

inline constexpr char kPackageDescriptionMember[] = "package.txt";
inline constexpr char kPackageDescriptionHeader[] = "ORVIK package 1";

struct PackageFile {
  std::u16string member;  // the member's name in the CAB, also the placed name
  std::u16string folder;  // e.g. u"\\Temp\\ServicePack"
};

struct PackageValue {
  bool current_user = false;  // HKCU, else HKLM
  std::u16string key;         // below the root
  std::u16string name;
  bool is_dword = false;
  std::u16string text;  // REG_SZ data
  std::uint32_t dword = 0;
};

struct PackageDescription {
  std::u16string app;
  std::u16string setup;  // empty: no setup library
  std::vector<PackageFile> files;
  std::vector<PackageValue> values;
};

// The description, or nullopt with `error` saying which line is wrong and why.
std::optional<PackageDescription> ReadPackageDescription(std::string_view text, std::string* error);

}  // namespace ce
