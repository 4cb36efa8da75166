/*
 * Saves the selected parts of the registry to a dump file and puts them back. Saving walks the
 * roots twice with DumpPass: a first pass counts the upper keys for the percentage, a second
 * writes the records. Restoring parses and checks the complete dump before the first change, then
 * applies its items in file order. That order matters: a value belongs to the last key record
 * before it, and its data record must directly follow its name record.
 */
#include "mirrel/registry_dump.h"

#include <cstdint>
#include <cstring>

#include "ce/registry.h"
#include "mirrel/dump_record.h"
#include "mirrel/registry_filter.h"
#include "mirrel/registry_walker.h"

namespace mirrel {

namespace {

// The range of root numbers a dump may name, from HKEY_CLASSES_ROOT to HKEY_USERS.
constexpr ce::DWORD kFirstRoot = 0x80000000;
constexpr ce::DWORD kLastRoot = 0x80000003;

// One row of a registry item: a root, and whether the filter lists apply.
struct RootRow {
  ce::HKEY root;
  bool filtered;
};

std::vector<RootRow> RootRows(int index) {
  if (index == kRegistryAll)
    return {{HKEY_LOCAL_MACHINE, true}, {HKEY_CURRENT_USER, false}, {HKEY_CLASSES_ROOT, false}, {HKEY_USERS, false}};
  if (index == kRegistryUser || index == kRegistrySystem)
    return {{HKEY_LOCAL_MACHINE, true}, {HKEY_CURRENT_USER, true}, {HKEY_CLASSES_ROOT, true}, {HKEY_USERS, true}};
  return {};
}

// One pass over the chosen rows: the count pass (no file, walks that do not
// recurse) or the write pass.
class DumpPass {
 public:
  DumpPass(const SelectionFlags& selection, Progress& progress, DumpFile* file)
      : selection_(selection), progress_(progress), file_(file), lists_(LoadRegistryFilterLists()) {}

  ce::DWORD counter = 0;
  // Zero in the count pass; the write pass gets the first pass's counter here.
  ce::DWORD total = 0;

  CopyResult Run() {
    for (int index = 0; index < kSelectionCount; ++index) {
      if (!selection_[index]) continue;
      for (const RootRow& row : RootRows(index)) {
        if (const CopyResult r = WalkRow(index, row); r != kCopyDone) return r;
      }
    }
    return kCopyDone;
  }

 private:
  // Whether a record of a filtered row is kept.
  bool Keep(int index, const RegistryWalkRecord& r) const {
    // A key record is matched without a value name, so only list entries that cover a whole key
    // can hit it.
    const std::u16string* value = r.kind == RegistryWalkRecord::kValue ? &r.name : nullptr;
    // User and system together make up everything, so the user list, which only tells the two
    // apart, is then left out.
    const bool whole = selection_[kRegistryAll] || (selection_[kRegistryUser] && selection_[kRegistrySystem]);
    if (!whole) {
      // With one of the two selected, the user item keeps what the user list matches and the
      // system item keeps the rest.
      const bool m = MatchRegistryFilter(lists_.user, r.root, r.path, value);
      if (index == kRegistryUser && !m) return false;
      if (index == kRegistrySystem && m) return false;
    }
    // Entries of the always list are left out whatever is selected.
    return !MatchRegistryFilter(lists_.always, r.root, r.path, value);
  }

  bool WriteKey(const RegistryWalkRecord& r, ce::DWORD depth, ce::DWORD position) {
    const auto path = Text16Payload(r.path);
    return WriteDumpRecord(*file_, kTagRegistryKey, r.root, depth, position, path.data(),
                           static_cast<ce::DWORD>(path.size())) != 0;
  }

  CopyResult WalkRow(int index, const RootRow& row) {
    // Without a file the walk stays at the root and its direct subkeys, which are just the keys
    // the counter needs.
    walker_.Start(row.root, u"", file_ != nullptr);
    RegistryWalkRecord r;
    ce::DWORD last_key_position = 0;
    for (;;) {
      const RegistryWalker::Step step = walker_.Next(&r);
      if (step == RegistryWalker::Step::kEnd) return kCopyDone;
      if (step == RegistryWalker::Step::kFailed) return kSendFailed;
      // Noted before the filter, because a value can be kept although its key record is dropped.
      if (r.kind == RegistryWalkRecord::kKey) last_key_position = r.position;
      if (row.filtered && !Keep(index, r)) continue;
      if (r.kind == RegistryWalkRecord::kKey) {
        // Both passes count the same keys, depth 0 and 1 after filtering, or the percentage would
        // not fit.
        if (r.depth <= 1) {
          if (file_) {
            // Widened to 64 bits so that the product cannot overflow. The counter goes up
            // afterwards: with a total of 8 the last key shows 7 * 100 / 8 = 87, and 100 comes
            // once the pass is over.
            if (total != 0) progress_.ShowPercent(static_cast<int>(std::uint64_t{counter} * 100 / total));
            if (progress_.Cancelled()) return kCopyCancelled;
          }
          ++counter;
        }
        if (file_ && !WriteKey(r, r.depth, r.position)) return kSendFailed;
        continue;
      }
      if (!file_) continue;
      // A user list entry may name a single value, and then the key's own record was filtered out.
      // The key is written again before each value, since the parser attaches a value to the last
      // key it saw.
      if (index == kRegistryUser && !WriteKey(r, r.depth, last_key_position)) return kSendFailed;
      const auto name = Text16Payload(r.name);
      // The type travels in the first number of the name record; the data record carries none.
      if (WriteDumpRecord(*file_, kTagValueName, r.type, r.depth, r.position, name.data(),
                          static_cast<ce::DWORD>(name.size())) == 0 ||
          WriteDumpRecord(*file_, kTagValueData, 0, 0, 0, r.data.data(), static_cast<ce::DWORD>(r.data.size())) == 0)
        return kSendFailed;
    }
  }

  const SelectionFlags& selection_;
  Progress& progress_;
  DumpFile* file_;
  RegistryFilterLists lists_;
  RegistryWalker walker_;
};

// A key path as the registry takes it: elements of 1 to 255 characters.
bool SoundKeyPath(const std::u16string& path) {
  if (path.size() > kKeyPathMax) return false;
  // The empty path stands for the root itself.
  if (path.empty()) return true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t cut = path.find(u'\\', start);
    const std::size_t length = (cut == std::u16string::npos ? path.size() : cut) - start;
    // "A\B" passes with two elements of length 1. "A\" fails, because the element after the
    // backslash has length 0.
    if (length == 0 || length > 255) return false;
    if (cut == std::u16string::npos) return true;
    start = cut + 1;
  }
}

}  // namespace

CopyResult WriteRegistryDump(const Paths& paths, const SelectionFlags& selection, Progress& progress) {
  DumpFile file;
  // The file is created even when no registry item is selected; it then holds just the version
  // header and the end record.
  if (!file.Create(paths.registry_dump) || !WriteHeaderRecord(file)) return kSendFailed;
  CopyResult result = kCopyDone;
  if (selection[kRegistryAll] || selection[kRegistryUser] || selection[kRegistrySystem]) {
    progress.SetTexts(kTextSend, kTextScanningRegistry);
    progress.ShowPercent(0);
    DumpPass count(selection, progress, nullptr);
    result = count.Run();
    // The total must be known before the head record is written, hence the separate count.
    if (result == kCopyDone) {
      DumpPass write(selection, progress, &file);
      write.total = count.counter;
      if (WriteDumpRecord(file, kTagRegistryHead, write.total, 0, 0, nullptr, 0) == 0) return kSendFailed;
      result = write.Run();
    }
    if (result == kCopyDone) {
      progress.ShowPercent(100);
      TickWait(500);
    }
  }
  // Skipped after a cancel or failure, so ReadDumpRecords refuses such a file as cut short.
  if (result == kCopyDone && WriteDumpRecord(file, kTagEnd, 0, 0, 0, nullptr, 0) == 0) result = kSendFailed;
  // Close runs in any case, but its failure does not replace an earlier result.
  if (!file.Close() && result == kCopyDone) result = kSendFailed;
  return result;
}

std::optional<RegistryDump> ParseRegistryDump(std::span<const std::uint8_t> bytes) {
  RegistryDump dump;
  std::optional<RegistryDumpItem> key;            // the last key
  std::optional<RegistryDumpItem> pending_value;  // a name waiting for its data
  const bool sound = ReadDumpRecords(bytes, [&](const DumpRecord& record, std::span<const std::uint8_t> payload,
                                                DumpReader&) {
    // Nothing may come between a value's name and its data.
    if (pending_value && record.tag != kTagValueData) return false;
    if (record.tag == kTagRegistryHead) {
      if (record.length != 0) return false;
      RegistryDumpItem head;
      head.kind = RegistryDumpItem::kHead;
      head.total = record.param1;
      dump.items.push_back(std::move(head));
    } else if (record.tag == kTagRegistryKey) {
      auto path = TerminatedText16(payload);
      // The root number is later turned into a registry handle, so just the four known roots pass.
      if (!path || !SoundKeyPath(*path) || record.param1 < kFirstRoot || record.param1 > kLastRoot) return false;
      key = RegistryDumpItem{};
      key->kind = RegistryDumpItem::kKey;
      key->root = record.param1;
      key->depth = record.param2;
      key->path = *path;
      dump.items.push_back(*key);
    } else if (record.tag == kTagValueName) {
      auto name = TerminatedText16(payload);
      if (!key || !name || name->size() > kValueNameMax) return false;
      pending_value = RegistryDumpItem{};
      pending_value->kind = RegistryDumpItem::kValue;
      // A value record holds no key of its own and takes root and path from the last key.
      pending_value->root = key->root;
      pending_value->path = key->path;
      pending_value->type = record.param1;
      pending_value->name = *name;
    } else if (record.tag == kTagValueData) {
      if (!pending_value || record.length > kValueDataMax) return false;
      pending_value->data.assign(payload.begin(), payload.end());
      dump.items.push_back(std::move(*pending_value));
      pending_value.reset();
    } else {
      return false;
    }
    return true;
  });
  // The end record does not reach the visitor, so a name left without data has to be caught here.
  if (!sound || pending_value) return std::nullopt;
  return dump;
}

CopyResult RestoreRegistry(const Paths& paths, Progress& progress, bool* registry_changed) {
  const auto bytes = ReadWholeFile(paths.registry_dump);
  if (!bytes) return kReceiveFailed;
  const auto dump = ParseRegistryDump(*bytes);
  if (!dump) return kReceiveFailed;
  bool registry_part = false;
  ce::DWORD counter = 0, total = 0;
  for (const RegistryDumpItem& item : dump->items) {
    // Items applied before a cancel or an error stay in the registry; nothing is rolled back.
    if (progress.Cancelled()) return kCopyCancelled;
    const auto root = reinterpret_cast<ce::HKEY>(static_cast<std::uintptr_t>(item.root));
    switch (item.kind) {
      case RegistryDumpItem::kHead:
        counter = 0;
        total = item.total;
        registry_part = true;
        progress.SetTexts(kTextReceive, kTextChangingRegistry);
        progress.ShowPercent(0);
        break;
      case RegistryDumpItem::kKey: {
        *registry_changed = true;
        if (item.depth <= 1) {
          if (total != 0) progress.ShowPercent(static_cast<int>(std::uint64_t{counter} * 100 / total));
          ++counter;
        }
        // A root always exists and needs no creating.
        if (item.path.empty()) break;
        ce::HKEY key = nullptr;
        if (ce::RegCreateKeyEx(root, item.path, 0, &key, nullptr) != ce::ERROR_SUCCESS) return kReceiveFailed;
        ce::RegCloseKey(key);
        break;
      }
      case RegistryDumpItem::kValue: {
        ce::HKEY key = nullptr;
        // Opens without creating: the key was made by the key item that came before.
        if (ce::RegOpenKeyEx(root, item.path, 0, &key) != ce::ERROR_SUCCESS) return kReceiveFailed;
        const ce::LONG r = ce::RegSetValueEx(key, item.name, item.type, item.data.data(),
                                             static_cast<ce::DWORD>(item.data.size()));
        ce::RegCloseKey(key);
        if (r != ce::ERROR_SUCCESS) return kReceiveFailed;
        break;
      }
    }
  }
  if (registry_part) {
    progress.ShowPercent(100);
    TickWait(500);
  }
  return kCopyDone;
}

}  // namespace mirrel
