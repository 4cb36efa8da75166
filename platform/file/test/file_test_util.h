// Small helpers for the file service's tests.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ce/file.h"
#include "ce/last_error.h"

namespace filetest {

// Writes a whole file through the platform; false when any step fails.
inline bool Put(std::u16string_view path, const std::string& data, ce::DWORD attributes = ce::FILE_ATTRIBUTE_NORMAL) {
  ce::UniqueHandle h(ce::CreateFile(path, ce::GENERIC_WRITE, 0, ce::CREATE_ALWAYS, attributes));
  if (!h) return false;
  ce::DWORD written = 0;
  return ce::WriteFile(h.get(), data.data(), static_cast<ce::DWORD>(data.size()), &written) && written == data.size();
}

// Reads a whole file through the platform; "<error N>" when it cannot.
inline std::string Get(std::u16string_view path) {
  ce::UniqueHandle h(ce::CreateFile(path, ce::GENERIC_READ, ce::FILE_SHARE_READ, ce::OPEN_EXISTING, 0));
  if (!h) return "<error " + std::to_string(ce::GetLastError()) + ">";
  std::string out;
  char buf[4096];
  ce::DWORD got = 0;
  while (ce::ReadFile(h.get(), buf, sizeof(buf), &got) && got > 0) out.append(buf, got);
  return out;
}

inline std::string HostRead(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Checks a call that must fail with `error`.
#define EXPECT_FAILS_WITH(call, error)          \
  do {                                          \
    ce::SetLastError(0);                        \
    EXPECT_FALSE(call);                         \
    EXPECT_EQ(ce::GetLastError(), ce::DWORD(error)); \
  } while (0)

}  // namespace filetest
