// Walks a registry key depth first: the start key's record, then for each
// key its values and then its subkeys, each subkey's record before its
// values and subkeys. Up to 16 levels; a key found at the last level is
// reported but not entered.
//
// What the dump cannot carry is passed over alone: a value whose name has
// more than 255 characters or whose data has more than 8192 bytes, a subkey
// whose path would have more than 259 characters (with everything below it),
// and a subkey that cannot be opened (deleted meanwhile, say); the walk goes
// on with the next value or subkey. A key that is deleted while it is walked
// ends there. Any other failure of the registry fails the walk.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ce/registry.h"

namespace mirrel {

inline constexpr std::size_t kKeyPathMax = 259;     // characters, without the NUL
inline constexpr std::size_t kValueNameMax = 255;   // characters, without the NUL
inline constexpr std::size_t kValueDataMax = 8192;  // bytes
inline constexpr int kWalkerLevels = 16;

struct RegistryWalkRecord {
  enum Kind { kKey = 1, kValue = 2 } kind = kKey;
  ce::DWORD depth = 0;     // path elements below the root; a value: its key's depth + 1
  ce::DWORD root = 0;      // the root's predefined handle number (0x80000000...)
  ce::DWORD position = 0;  // index among the parent's subkeys, or the key's values
  std::u16string path;     // the key's path below the root ("" for the root)
  ce::DWORD type = 0;      // a value's type
  std::u16string name;     // a value's name
  std::vector<std::uint8_t> data;
};

class RegistryWalker {
 public:
  RegistryWalker() = default;
  ~RegistryWalker();
  RegistryWalker(const RegistryWalker&) = delete;
  RegistryWalker& operator=(const RegistryWalker&) = delete;

  void Start(ce::HKEY root, std::u16string_view start_path, bool recurse);
  enum class Step { kRecord, kEnd, kFailed };
  Step Next(RegistryWalkRecord* record);

 private:
  struct Level {
    bool enter = false;
    bool values = true;  // phase: values, then subkeys
    ce::HKEY key = nullptr;
    bool own_key = false;
    std::u16string path;         // this level's key's path
    std::u16string subkey_name;  // the subkey enumerated last (level 0: the start path)
    ce::DWORD value_index = 0;
    ce::DWORD subkey_index = 0;
  };
  void CloseLevels();

  ce::DWORD root_ = 0;
  bool recurse_ = false;
  int current_ = -1;
  std::vector<Level> levels_;
};

}  // namespace mirrel
