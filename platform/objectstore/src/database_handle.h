// An open database: the handle's order of records and its position in it.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "ce/handle.h"
#include "ce/object_store.h"
#include "open_marks.h"

namespace ce::objectstore {

// A record in the handle's order: its id and, in a sorted order, the value
// of the sort property (none when the record lacks it).
struct OrderEntry {
  CEOID oid = 0;
  std::optional<std::vector<std::uint8_t>> key;
};

// Where the handle stands: before the first record, at a record, or right
// after one. A position holds the record's place in the order, not its
// index, so that records made or deleted meanwhile do not shift it.
struct Position {
  enum Kind { kStart, kAt, kAfter } kind = kStart;
  OrderEntry entry;
};

class DatabaseHandle : public HandleObject {
 public:
  const char* Kind() const override { return "database"; }

  CEOID db = 0;
  std::optional<SORTORDERSPEC> sort;  // none: the order in which records were made
  bool autoincrement = false;
  OpenMark mark;

  std::mutex lock;  // calls on one handle from several threads take turns
  Position position;

  // -1, 0 or 1: how two entries stand in the handle's order (ties by id).
  int Compare(const OrderEntry& a, const OrderEntry& b) const;
  // How an entry stands to a value of the sort property (ids not looked at).
  int CompareToKey(const OrderEntry& a, const std::vector<std::uint8_t>& key) const;

  // The records in order, loaded again when the store changed; null with
  // the last error when the store fails.
  const std::vector<OrderEntry>* Order(sqlite3* db);
  // The index of the record the position stands at (Order().size() at the end).
  std::size_t Resolve(const std::vector<OrderEntry>& order) const;

 private:
  std::optional<std::pair<std::uint64_t, std::uint64_t>> version_;
  std::vector<OrderEntry> order_;
};

// The open database behind a handle; null with 6 when it is none.
std::shared_ptr<DatabaseHandle> LookupDatabase(HANDLE h);

}  // namespace ce::objectstore
