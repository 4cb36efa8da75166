// The backup tool's database dump ($DBStart.$$$) as it arrives from the other
// terminal: whatever it holds, the reader either refuses it whole or gives
// databases and records that the object store can take, and each record
// written out again reads back the same.
#include <cstring>
#include <span>

#include "ce/object_store.h"
#include "fuzz_entry.h"
#include "mirrel/database_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mirrel;
  auto dump = ParseDatabaseDump(std::span<const std::uint8_t>(data, size));
  if (!dump) return 0;
  for (DatabaseBlock& block : dump->blocks) {
    if (block.name.empty() || block.name.size() >= static_cast<std::size_t>(ce::CEDB_MAXDBASENAMELEN) ||
        block.sorts.size() > ce::CEDB_MAXSORTORDER)
      __builtin_trap();
    for (RecordImage& record : block.records) {
      const auto values = record.Bind();
      if (values.empty()) __builtin_trap();
      const auto image = PackRecordImage(values.data(), static_cast<ce::WORD>(values.size()));
      if (!image || image->size() > ce::kMaxRecordSize) __builtin_trap();
      auto again = UnpackRecordImage(static_cast<ce::WORD>(values.size()), *image);
      if (!again) __builtin_trap();
      const auto back = again->Bind();
      for (std::size_t i = 0; i < values.size(); ++i) {
        if (back[i].propid != values[i].propid) __builtin_trap();
        const ce::WORD type = ce::TypeFromPropID(values[i].propid);
        if (type == ce::CEVT_LPWSTR) {
          if (std::u16string(back[i].val.lpwstr) != std::u16string(values[i].val.lpwstr)) __builtin_trap();
        } else if (type == ce::CEVT_BLOB) {
          if (back[i].val.blob.dwCount != values[i].val.blob.dwCount ||
              (values[i].val.blob.dwCount &&
               std::memcmp(back[i].val.blob.lpb, values[i].val.blob.lpb, values[i].val.blob.dwCount) != 0))
            __builtin_trap();
        } else if (std::memcmp(&back[i].val, &values[i].val, 8) != 0) {
          __builtin_trap();
        }
      }
    }
  }
  return 0;
}
