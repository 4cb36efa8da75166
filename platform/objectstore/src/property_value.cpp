/*
 * Converts property values between the caller's CEPROPVAL and the stored bytes, and orders stored
 * values for sorting. ToStored writes scalars and UTF-16 text low byte first, whatever the
 * machine's own byte order, and Pack and the comparisons read them back the same way. For a read,
 * PackedSize gives the size of the buffer that Pack then fills, so the two must lay out values
 * identically. CompareForSort deals with missing values and sort flags and leaves known values to
 * CompareKnown.
 */
#include "property_value.h"

#include <algorithm>
#include <cstring>

namespace ce {

// A type added here also needs its case in ScalarSize, ToStored, Pack and CompareKnown, whose
// defaults do not report an unhandled type.
bool IsPropertyType(WORD type) {
  switch (type) {
    case CEVT_I2:
    case CEVT_I4:
    case CEVT_R8:
    case CEVT_BOOL:
    case CEVT_UI2:
    case CEVT_UI4:
    case CEVT_LPWSTR:
    case CEVT_FILETIME:
    case CEVT_BLOB:
      return true;
    default:
      return false;
  }
}

namespace objectstore {

namespace {

// Shorter values leave the upper bits zero: 34 12 gives 0x1234. Bytes past the eighth are ignored.
std::uint64_t LoadLittle(const std::vector<std::uint8_t>& b) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < b.size() && i < 8; ++i) v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
  return v;
}

// The width decides where the sign bit is: the two bytes FE FF are -2, but without the narrowing
// cast they would read as 65534.
std::int64_t SignedOf(const std::vector<std::uint8_t>& b) {
  const std::uint64_t v = LoadLittle(b);
  if (b.size() == 2) return static_cast<std::int16_t>(v);
  if (b.size() == 4) return static_cast<std::int32_t>(v);
  return static_cast<std::int64_t>(v);
}

// Copies the bit pattern; a cast would convert the integer to a number instead.
double RealOf(const std::vector<std::uint8_t>& b) {
  const std::uint64_t bits = LoadLittle(b);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

template <class T>
int Three(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Folds only a to z, so other letters still differ by case in a case-insensitive sort.
char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c; }

// Compares whole UTF-16 units, because the low byte is stored first and a bytewise comparison
// would put U+0100 (00 01) before U+0001 (01 00). When one string is the start of the other, the
// shorter comes first.
int CompareStrings(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, bool fold) {
  const std::size_t n = std::min(a.size(), b.size()) / 2;
  for (std::size_t i = 0; i < n; ++i) {
    char16_t x = static_cast<char16_t>(a[2 * i] | a[2 * i + 1] << 8);
    char16_t y = static_cast<char16_t>(b[2 * i] | b[2 * i + 1] << 8);
    if (fold) {
      x = Fold(x);
      y = Fold(y);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  return Three(a.size(), b.size());
}

// Known values of one type, ascending.
int CompareKnown(WORD type, const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, bool fold) {
  switch (type) {
    case CEVT_I2:
    case CEVT_I4:
      return Three(SignedOf(a), SignedOf(b));
    // All nonzero values count as the same true, so 1 and -1 are equal here.
    case CEVT_BOOL:
      return Three(SignedOf(a) != 0, SignedOf(b) != 0);
    case CEVT_UI2:
    case CEVT_UI4:
    case CEVT_FILETIME:
      return Three(LoadLittle(a), LoadLittle(b));
    case CEVT_R8: {
      const double x = RealOf(a), y = RealOf(b);
      return x < y ? -1 : (y < x ? 1 : 0);
    }
    case CEVT_LPWSTR:
      return CompareStrings(a, b, fold);
    // Blobs compare bytewise, then by length. The result of memcmp can be any integer, so it is
    // reduced to -1 or 1 like the other cases.
    default: {
      const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
      return c != 0 ? (c < 0 ? -1 : 1) : Three(a.size(), b.size());
    }
  }
}

// Rounds up to a multiple: AlignUp(5, 2) is 6, AlignUp(6, 2) stays 6.
std::size_t AlignUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

// Zero means there is no fixed size: strings and blobs carry their length in the stored bytes.
std::size_t ScalarSize(WORD type) {
  switch (type) {
    case CEVT_I2:
    case CEVT_UI2:
      return 2;
    case CEVT_I4:
    case CEVT_UI4:
    case CEVT_BOOL:
      return 4;
    case CEVT_R8:
    case CEVT_FILETIME:
      return 8;
    default:
      return 0;
  }
}

// Gives nothing for an unknown type, a null string, a null blob with a nonzero count, or data over
// kMaxPropertyData.
std::optional<StoredProperty> ToStored(const CEPROPVAL& v) {
  const WORD type = TypeFromPropID(v.propid);
  if (!IsPropertyType(type)) return std::nullopt;
  StoredProperty p{v.propid, {}};
  if (type == CEVT_LPWSTR) {
    if (v.val.lpwstr == nullptr) return std::nullopt;
    std::size_t n = 0;
    while (v.val.lpwstr[n] != u'\0') {
      // Counts the unit at n and the terminator, two bytes each, before accepting the unit: at n =
      // 0 a one-character string already needs 4 bytes. It also ends the scan of an overlong
      // string at the limit.
      if ((n + 2) * 2 > kMaxPropertyData) return std::nullopt;
      ++n;
    }
    // The terminating zero is not stored; Pack puts it back.
    p.value.resize(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
      p.value[2 * i] = static_cast<std::uint8_t>(v.val.lpwstr[i] & 0xFF);
      p.value[2 * i + 1] = static_cast<std::uint8_t>(v.val.lpwstr[i] >> 8);
    }
    return p;
  }
  if (type == CEVT_BLOB) {
    if (v.val.blob.dwCount > kMaxPropertyData || (v.val.blob.dwCount > 0 && v.val.blob.lpb == nullptr))
      return std::nullopt;
    p.value.assign(v.val.blob.lpb, v.val.blob.lpb + v.val.blob.dwCount);
    return p;
  }
  std::uint64_t bits = 0;
  switch (type) {
    case CEVT_I2:
      bits = static_cast<std::uint16_t>(v.val.iVal);
      break;
    case CEVT_UI2:
      bits = v.val.uiVal;
      break;
    case CEVT_I4:
      bits = static_cast<std::uint32_t>(v.val.lVal);
      break;
    case CEVT_UI4:
      bits = v.val.ulVal;
      break;
    case CEVT_BOOL:
      bits = static_cast<std::uint32_t>(v.val.boolVal);
      break;
    case CEVT_R8:
      std::memcpy(&bits, &v.val.dblVal, sizeof bits);
      break;
    case CEVT_FILETIME:
      bits = FileTimeValue(v.val.filetime);
      break;
    default:
      break;
  }
  p.value.resize(ScalarSize(type));
  // Lowest byte first: an I4 of 258 is stored as 02 01 00 00.
  for (std::size_t i = 0; i < p.value.size(); ++i) p.value[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  return p;
}

// A string is charged for its terminator although that is not stored: "AB" adds 4 + 2 bytes to the
// fixed share.
DWORD RecordBytes(const StoredProperty& p) {
  const WORD type = TypeFromPropID(p.propid);
  DWORD n = kPropertyValueSize;
  if (type == CEVT_LPWSTR) n += static_cast<DWORD>(p.value.size()) + 2;
  if (type == CEVT_BLOB) n += static_cast<DWORD>(p.value.size());
  return n;
}

// The array of values comes first, then the data in the same order. A 3-byte blob followed by "AB"
// adds 3, then 1 of padding, then 6 with the terminator: 10 bytes behind the array.
std::size_t PackedSize(const std::vector<ReadValue>& values) {
  std::size_t n = values.size() * sizeof(CEPROPVAL);
  for (const ReadValue& v : values) {
    if (!v.property) continue;
    const WORD type = TypeFromPropID(v.propid);
    if (type == CEVT_LPWSTR) n = AlignUp(n, 2) + v.property->value.size() + 2;
    if (type == CEVT_BLOB) n += v.property->value.size();
  }
  return n;
}

// The buffer must hold PackedSize(values) bytes and be aligned for CEPROPVAL. The pointers written
// refer to this very buffer, so its contents cannot be moved elsewhere afterwards without setting
// them again.
void Pack(const std::vector<ReadValue>& values, std::uint8_t* buffer) {
  auto* out = reinterpret_cast<CEPROPVAL*>(buffer);
  std::size_t data = values.size() * sizeof(CEPROPVAL);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const ReadValue& v = values[i];
    CEPROPVAL pv{};
    pv.propid = v.propid;
    if (!v.property) {
      // A missing property keeps its place and its propid, so results still line up with what was
      // asked for.
      pv.wFlags = CEDB_PROPNOTFOUND;
      out[i] = pv;
      continue;
    }
    const std::vector<std::uint8_t>& bytes = v.property->value;
    const WORD type = TypeFromPropID(v.propid);
    if (type == CEVT_LPWSTR) {
      // The same rounding as in PackedSize. It is needed because a blob of odd length may lie
      // before the text, and char16_t must start at an even offset.
      data = AlignUp(data, 2);
      auto* text = reinterpret_cast<char16_t*>(buffer + data);
      const std::size_t n = bytes.size() / 2;
      for (std::size_t k = 0; k < n; ++k) text[k] = static_cast<char16_t>(bytes[2 * k] | bytes[2 * k + 1] << 8);
      text[n] = u'\0';
      pv.val.lpwstr = text;
      data += bytes.size() + 2;
    } else if (type == CEVT_BLOB) {
      pv.val.blob.dwCount = static_cast<DWORD>(bytes.size());
      // An empty blob takes no room, so it gets a null pointer rather than one that may lie just
      // past the buffer.
      pv.val.blob.lpb = bytes.empty() ? nullptr : buffer + data;
      if (!bytes.empty()) std::memcpy(buffer + data, bytes.data(), bytes.size());
      data += bytes.size();
    } else {
      const std::uint64_t bits = LoadLittle(bytes);
      switch (type) {
        case CEVT_I2:
          pv.val.iVal = static_cast<short>(bits);
          break;
        case CEVT_UI2:
          pv.val.uiVal = static_cast<WORD>(bits);
          break;
        case CEVT_I4:
          pv.val.lVal = static_cast<LONG>(bits);
          break;
        case CEVT_UI4:
          pv.val.ulVal = static_cast<DWORD>(bits);
          break;
        case CEVT_BOOL:
          pv.val.boolVal = static_cast<BOOL>(bits);
          break;
        case CEVT_R8:
          std::memcpy(&pv.val.dblVal, &bits, sizeof bits);
          break;
        case CEVT_FILETIME:
          pv.val.filetime = MakeFileTime(bits);
          break;
        default:
          break;
      }
    }
    out[i] = pv;
  }
}

int CompareForSort(WORD type, const std::vector<std::uint8_t>* a, const std::vector<std::uint8_t>* b, DWORD flags) {
  if (!a || !b) {
    if (!a && !b) return 0;
    // The result when a is the missing one: 1 puts it after known values, -1 before them. Only
    // CEDB_SORT_UNKNOWNFIRST changes this; a descending sort reverses known values but leaves the
    // missing ones at their end.
    const int unknown_last = (flags & CEDB_SORT_UNKNOWNFIRST) ? -1 : 1;
    return a ? -unknown_last : unknown_last;
  }
  const int c = CompareKnown(type, *a, *b, (flags & CEDB_SORT_CASEINSENSITIVE) != 0);
  return (flags & CEDB_SORT_DESCENDING) ? -c : c;
}

}  // namespace objectstore
}  // namespace ce
