// Property values as the store keeps them, as callers hand them in, and as a
// read lays them out in the caller's buffer; and their order for sorting.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "ce/object_store.h"

namespace ce::objectstore {

// A property as stored: its id and its value's bytes (a scalar's bytes as
// the value union holds them, little-endian; a string's UTF-16LE units
// without the NUL; a blob's bytes).
struct StoredProperty {
  CEPROPID propid = 0;
  std::vector<std::uint8_t> value;
};

// Bytes a scalar type takes (2, 4 or 8); 0 for strings, blobs and unknown types.
std::size_t ScalarSize(WORD type);

// A caller's value in stored form; nullopt when it is refused (unknown type,
// missing pointer, string or blob over kMaxPropertyData).
std::optional<StoredProperty> ToStored(const CEPROPVAL& value);

// What the property counts towards a record's size: 16 bytes and its string
// (with its NUL) or blob.
DWORD RecordBytes(const StoredProperty& p);

// One value of a read: a property, or a property id the record does not have.
struct ReadValue {
  CEPROPID propid = 0;
  const StoredProperty* property = nullptr;  // null: not found
};
// Bytes a read's buffer needs for these values.
std::size_t PackedSize(const std::vector<ReadValue>& values);
// Lays the values out in `buffer` (PackedSize bytes, suitably aligned): the
// CEPROPVAL array, then the strings and blobs it points to.
void Pack(const std::vector<ReadValue>& values, std::uint8_t* buffer);

// Compares two values of one property type by a sort order's flags
// (descending and case-insensitive; a null value is a record without the
// property, placed by CEDB_SORT_UNKNOWNFIRST): <0, 0, >0.
int CompareForSort(WORD type, const std::vector<std::uint8_t>* a, const std::vector<std::uint8_t>* b, DWORD flags);

}  // namespace ce::objectstore
