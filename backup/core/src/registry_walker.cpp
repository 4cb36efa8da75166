/*
 * Walks a registry tree depth first and returns one key or value per call of Next. The open keys
 * form a stack of levels: level 0 holds just the given root and start path, and level 1 is the
 * opened start key. A key is reported first, then its values, then its subkeys, each followed by
 * its own contents if the walk recurses. Reaching the end or failing closes the levels, and later
 * calls return kEnd.
 */
#include "mirrel/registry_walker.h"

#include <cstdint>

#include "ce/last_error.h"

namespace mirrel {

namespace {

std::u16string Join(const std::u16string& path, const std::u16string& name) {
  return path.empty() ? name : path + u"\\" + name;
}

// The answers that say there is no (further) item, or the key went meanwhile.
bool Gone(ce::LONG r) { return r == ce::ERROR_NO_MORE_ITEMS || r == ce::ERROR_KEY_DELETED; }

}  // namespace

RegistryWalker::~RegistryWalker() { CloseLevels(); }

void RegistryWalker::CloseLevels() {
  for (Level& l : levels_) {
    // The root handle on level 0 came from the caller and is not closed here.
    if (l.own_key && l.key) ce::RegCloseKey(l.key);
  }
  levels_.clear();
  current_ = -1;
}

void RegistryWalker::Start(ce::HKEY root, std::u16string_view start_path, bool recurse) {
  CloseLevels();
  // Records carry the root as a 32-bit number, the form the filter lists and the dump compare.
  root_ = static_cast<ce::DWORD>(reinterpret_cast<std::uintptr_t>(root));
  recurse_ = recurse;
  levels_.reserve(kWalkerLevels);
  Level first;
  first.enter = true;
  first.key = root;
  first.subkey_name = std::u16string(start_path);
  levels_.push_back(std::move(first));
  current_ = 0;
}

RegistryWalker::Step RegistryWalker::Next(RegistryWalkRecord* record) {
  while (current_ >= 0) {
    Level& level = levels_[current_];
    if (level.enter) {
      level.enter = false;
      ce::HKEY opened = nullptr;
      const ce::LONG r = ce::RegOpenKeyEx(level.key, level.subkey_name, 0, &opened);
      if (r != ce::ERROR_SUCCESS) {
        if (current_ == 0) {
          CloseLevels();
          // A start key that does not exist is an empty walk, not an error.
          return r == ce::ERROR_FILE_NOT_FOUND ? Step::kEnd : Step::kFailed;
        }
        // enter is already false, so the loop goes on with this level's next subkey.
        continue;  // a subkey that cannot be opened (deleted meanwhile): the next one
      }
      Level next;
      next.key = opened;
      next.own_key = true;
      next.path = current_ == 0 ? level.subkey_name : Join(level.path, level.subkey_name);
      const bool first = current_ == 0;
      levels_.push_back(std::move(next));
      ++current_;
      if (first) {
        *record = RegistryWalkRecord{};
        record->kind = RegistryWalkRecord::kKey;
        record->root = root_;
        record->path = levels_[current_].path;
        return Step::kRecord;
      }
      continue;
    }
    if (level.values) {
      // One more than the longest name, for the terminating NUL; chars is reset for each call
      // because the call overwrites it with the length found.
      char16_t name[kValueNameMax + 1];
      ce::DWORD chars = kValueNameMax + 1;
      ce::DWORD type = 0;
      std::vector<std::uint8_t> data(kValueDataMax);
      ce::DWORD size = kValueDataMax;
      const ce::LONG r = ce::RegEnumValue(level.key, level.value_index, name, &chars, &type, data.data(), &size);
      if (r == ce::ERROR_SUCCESS) {
        data.resize(size);
        *record = RegistryWalkRecord{RegistryWalkRecord::kValue, static_cast<ce::DWORD>(current_), root_,
                                     level.value_index, level.path, type, std::u16string(name, chars),
                                     std::move(data)};
        // Moved on only after the record has taken the old index as its position.
        ++level.value_index;
        return Step::kRecord;
      }
      if (r == ce::ERROR_MORE_DATA) {  // a name or data too long for the dump: that value alone
        // Without this step the same value would be asked for again without end.
        ++level.value_index;
        continue;
      }
      if (!Gone(r)) {
        CloseLevels();
        return Step::kFailed;
      }
      level.values = false;
    }
    char16_t name[kValueNameMax + 1];
    ce::DWORD chars = kValueNameMax + 1;
    const ce::LONG r = ce::RegEnumKeyEx(level.key, level.subkey_index, name, &chars);
    if (r == ce::ERROR_SUCCESS || r == ce::ERROR_MORE_DATA) {
      // Counted up before the length checks, so a key passed over still uses up its position and
      // is not met again.
      const ce::DWORD position = level.subkey_index++;
      const std::u16string path = Join(level.path, std::u16string(name, chars));
      if (r == ce::ERROR_MORE_DATA || path.size() > kKeyPathMax) continue;  // too long for the dump: that key alone
      level.subkey_name.assign(name, chars);
      // The key is opened by the following call, after its record is out. On the last permitted
      // level, or without recursion, it is reported but not opened.
      if (current_ == 0 || (recurse_ && current_ < kWalkerLevels - 1)) level.enter = true;
      *record = RegistryWalkRecord{};
      record->kind = RegistryWalkRecord::kKey;
      record->depth = static_cast<ce::DWORD>(current_);
      record->root = root_;
      record->position = position;
      record->path = path;
      return Step::kRecord;
    }
    if (!Gone(r)) {
      CloseLevels();
      return Step::kFailed;
    }
    if (level.own_key) ce::RegCloseKey(level.key);
    levels_.pop_back();
    // The start key is finished, so just the caller's root is left on the stack.
    if (current_ <= 1) {
      CloseLevels();
      return Step::kEnd;
    }
    --current_;
  }
  return Step::kEnd;
}

}  // namespace mirrel
