/*
 * Turns the databases of the object store into line-based text and back. A dump walks the
 * databases through ForEachDatabase, reads records through an auto-increment handle and writes one
 * line for each property with FormatValue. A load parses the whole text into TextDatabase values
 * before it touches the store, so a malformed line leaves the store as it was; it then replaces
 * the named databases inside one ObjectStoreChange. FormatValue and ParseProperty mirror each
 * other and must change together. The public functions report failure by returning false with a
 * message in *error.
 */
#include "ce/object_store_text.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "ce/clipboard.h"
#include "ce/handle.h"
#include "ce/last_error.h"
#include "ce/object_store.h"
#include "ce/text.h"

namespace ce {

namespace {

// Read in both directions: TypeName finds the word for a type, ParseDump the type for a word. A
// type not listed here is dumped as "?", which the loader refuses as an unknown line.
constexpr std::pair<const char*, WORD> kTypeNames[] = {
    {"I2", CEVT_I2},     {"UI2", CEVT_UI2},           {"I4", CEVT_I4},     {"UI4", CEVT_UI4},  {"R8", CEVT_R8},
    {"BOOL", CEVT_BOOL}, {"FILETIME", CEVT_FILETIME}, {"STRING", CEVT_LPWSTR}, {"BLOB", CEVT_BLOB},
};

const char* TypeName(WORD type) {
  for (const auto& [name, t] : kTypeNames) {
    if (t == type) return name;
  }
  return "?";
}

// The digits are a minimum width, not a limit: Hex(0x1F, 4) gives "0x001F", and a larger value
// simply takes more room.
std::string Hex(std::uint64_t v, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(v));
  return buf;
}

// Reads the last error when called, so it has to run before another call can replace the code of
// the failure being reported.
std::string ErrorText(const std::string& what) { return what + " (error " + std::to_string(GetLastError()) + ")"; }

// ---- strings -------------------------------------------------------------

std::string QuoteText(std::u16string_view text) {
  // Every escape written here is one ParseQuoted takes back, and line breaks never appear raw,
  // because ParseDump cuts the text at each newline before it looks at quotes.
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"' || c == u'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == u'\n') {
      out += "\\n";
    } else if (c == u'\r') {
      out += "\\r";
    } else if (c == u'\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", c);
      // Both halves of a surrogate pair must be converted together, since neither is a character
      // alone: D83D DE00 becomes the four bytes F0 9F 98 80. The extra step of i passes over the
      // second half.
      out += buf;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out += Utf16ToUtf8(text.substr(i, 2));
      // A surrogate without its partner has no UTF-8 form, so it is written as an escape and
      // survives the round trip as the same single unit.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", c);
      out += buf;
    } else {
      out += Utf16ToUtf8(text.substr(i, 1));
    }
  }
  return out + "\"";
}

// A quoted text at the start of `in` (which is advanced past it).
std::optional<std::u16string> ParseQuoted(std::string_view* in) {
  // Works on a copy: *in moves only when the closing quote is found, so a failed parse leaves it
  // where it was.
  std::string_view s = *in;
  if (s.empty() || s.front() != '"') return std::nullopt;
  std::u16string out;
  // Raw UTF-8 bytes gathered since the last escape. They are converted as a run because one
  // character can span several bytes, and a run that is not valid UTF-8 fails the whole text.
  std::string plain;
  auto flush = [&]() -> bool {
    auto wide = Utf8ToUtf16Strict(plain);
    if (!wide) return false;
    out += *wide;
    plain.clear();
    return true;
  };
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      if (!flush()) return std::nullopt;
      *in = s.substr(i + 1);
      return out;
    }
    if (c != '\\') {
      plain += c;
      continue;
    }
    // The bytes before the backslash must be converted first, or the escaped character would land
    // ahead of them. A backslash as the last character fails.
    if (!flush() || ++i >= s.size()) return std::nullopt;
    switch (s[i]) {
      case '"':
      case '\\':
        out += static_cast<char16_t>(s[i]);
        break;
      case 'n':
        out += u'\n';
        break;
      case 'r':
        out += u'\r';
        break;
      case 't':
        out += u'\t';
        break;
      case 'u': {
        unsigned v = 0;
        // Here i stands at the 'u', so the digits are at i + 1 to i + 4. The end pointer is
        // checked because from_chars stops quietly at the first character that is no hex digit, as
        // in "12G4".
        if (i + 4 >= s.size()) return std::nullopt;
        auto r = std::from_chars(s.data() + i + 1, s.data() + i + 5, v, 16);
        if (r.ec != std::errc() || r.ptr != s.data() + i + 5) return std::nullopt;
        // Taken as one UTF-16 unit without a check for pairing, which lets the lone surrogates
        // written by QuoteText come back.
        out += static_cast<char16_t>(v);
        i += 4;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  // The text ended before a closing quote.
  return std::nullopt;
}

// ---- numbers -------------------------------------------------------------

std::optional<std::uint64_t> ParseUnsigned(std::string_view t) {
  // Takes decimal or 0x hex. A leading zero does not mean octal: "010" is ten. A bare "0x" stays
  // decimal and fails at the 'x'. Signs, trailing characters and values over 64 bits are refused
  // too.
  int base = 10;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  std::uint64_t v = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), v, base);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

// The sign is taken off and the rest read as a magnitude, so "-0x10" is -16 while "--5" fails.
std::optional<std::int64_t> ParseSigned(std::string_view t) {
  const bool negative = !t.empty() && t.front() == '-';
  auto v = ParseUnsigned(negative ? t.substr(1) : t);
  // The negative side reaches one further, to 2^63. Negating in unsigned arithmetic lets that
  // magnitude become INT64_MIN without signed overflow.
  if (!v || *v > (negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull)) return std::nullopt;
  return negative ? static_cast<std::int64_t>(0 - *v) : static_cast<std::int64_t>(*v);
}

// ---- a dump in memory ----------------------------------------------------

struct TextProperty {
  // For STRING and BLOB only the propid is filled in here; the data stays in text or bytes. A
  // pointer set this early could dangle, since moving a short string can move its characters.
  // LoadDatabase sets the pointers just before the write.
  CEPROPVAL value{};
  std::u16string text;
  std::vector<BYTE> bytes;
};

// One "database" line with the sort and record lines that follow it, in text order. A record may
// hold no properties.
struct TextDatabase {
  std::u16string name;
  DWORD type = 0;
  std::vector<SORTORDERSPEC> sorts;
  std::vector<std::vector<TextProperty>> records;
};

// Skips leading blanks and takes the next word, leaving *in right behind it; repeated calls walk
// along the line. At the end of the line the word is empty, which the number parsers refuse, so
// missing fields need no check of their own.
std::string_view NextWord(std::string_view* in) {
  std::string_view s = *in;
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  std::size_t end = 0;
  while (end < s.size() && s[end] != ' ' && s[end] != '\t') ++end;
  *in = s.substr(end);
  return s.substr(0, end);
}

bool OnlyBlanks(std::string_view s) { return s.find_first_not_of(" \t\r") == std::string_view::npos; }

// Gives nothing when the value is malformed, out of range for its type or followed by anything but
// blanks.
std::optional<TextProperty> ParseProperty(WORD type, WORD number, std::string_view rest) {
  TextProperty p;
  p.value.propid = PROPID(number, type);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  if (type == CEVT_LPWSTR) {
    auto text = ParseQuoted(&rest);
    // An escape can produce a zero character. It is refused because the string is passed on
    // zero-terminated and would be cut short there.
    if (!text || !OnlyBlanks(rest) || text->find(u'\0') != std::u16string::npos) return std::nullopt;
    p.text = *text;
    return p;
  }
  const std::string_view word = NextWord(&rest);
  if (!OnlyBlanks(rest) || word.empty()) return std::nullopt;
  if (type == CEVT_BLOB) {
    // An empty blob needs a visible sign, because a missing value is an error.
    if (word == "-") return p;
    if (word.size() % 2 != 0) return std::nullopt;
    // Two hex digits make one byte: "0a1f" gives 0A 1F. The end pointer catches a pair such as
    // "1g", where from_chars would accept the 1 alone.
    for (std::size_t i = 0; i < word.size(); i += 2) {
      unsigned v = 0;
      auto r = std::from_chars(word.data() + i, word.data() + i + 2, v, 16);
      if (r.ec != std::errc() || r.ptr != word.data() + i + 2) return std::nullopt;
      p.bytes.push_back(static_cast<BYTE>(v));
    }
    return p;
  }
  if (type == CEVT_R8) {
    double d = 0;
    auto r = std::from_chars(word.data(), word.data() + word.size(), d);
    if (r.ec != std::errc() || r.ptr != word.data() + word.size()) return std::nullopt;
    p.value.val.dblVal = d;
    return p;
  }
  if (type == CEVT_FILETIME || type == CEVT_UI2 || type == CEVT_UI4) {
    auto v = ParseUnsigned(word);
    // Out-of-range numbers are refused rather than cut: 65536 as UI2 would otherwise be stored as
    // 0.
    const std::uint64_t limit = type == CEVT_UI2 ? 0xFFFF : type == CEVT_UI4 ? 0xFFFFFFFF : ~0ull;
    if (!v || *v > limit) return std::nullopt;
    if (type == CEVT_FILETIME) p.value.val.filetime = MakeFileTime(*v);
    if (type == CEVT_UI2) p.value.val.uiVal = static_cast<WORD>(*v);
    if (type == CEVT_UI4) p.value.val.ulVal = static_cast<DWORD>(*v);
    return p;
  }
  auto v = ParseSigned(word);
  // BOOL shares the range of I4, so a value other than 0 or 1 comes through a dump and load
  // unchanged.
  const std::int64_t low = type == CEVT_I2 ? -32768 : INT32_MIN, high = type == CEVT_I2 ? 32767 : INT32_MAX;
  if (!v || *v < low || *v > high) return std::nullopt;
  if (type == CEVT_I2) p.value.val.iVal = static_cast<short>(*v);
  if (type == CEVT_I4) p.value.val.lVal = static_cast<LONG>(*v);
  if (type == CEVT_BOOL) p.value.val.boolVal = static_cast<BOOL>(*v);
  return p;
}

// Lines build on the ones before: sort and record lines belong to the last database, property
// lines to its last record. On failure *out keeps what was parsed so far, and the caller must not
// use it.
bool ParseDump(std::string_view text, std::vector<TextDatabase>* out, std::string* error) {
  int line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const std::size_t cut = text.find('\n');
    // Without a newline cut is npos and substr takes all that remains, so the last line needs no
    // line end.
    std::string_view line = text.substr(0, cut);
    text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view rest = line;
    const std::string_view word = NextWord(&rest);
    auto fail = [&](const std::string& why) {
      *error = "line " + std::to_string(line_number) + ": " + why;
      return false;
    };
    // Skipped lines still count in line_number. A '#' begins a comment only as the first thing on
    // a line.
    if (word.empty() || word.front() == '#') continue;
    if (word == "database") {
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      auto name = ParseQuoted(&rest);
      // The length is counted in UTF-16 units and stays below the maximum, which leaves room for
      // the terminating zero.
      if (!name || name->empty() || name->size() >= static_cast<std::size_t>(CEDB_MAXDBASENAMELEN))
        return fail("a database needs a quoted name of 1 to 31 characters");
      // The condition consumes the word "type" before the chosen branch reads the number, so the
      // order of the two calls is fixed.
      auto type = NextWord(&rest) == "type" ? ParseUnsigned(NextWord(&rest)) : std::nullopt;
      if (!type || *type > 0xFFFFFFFF || !OnlyBlanks(rest)) return fail("expected: database \"NAME\" type NUMBER");
      out->push_back(TextDatabase{*name, static_cast<DWORD>(*type), {}, {}});
      continue;
    }
    if (out->empty()) return fail("\"" + std::string(word) + "\" before the first database");
    // Stays valid for the rest of this pass, as only the database branch above adds to *out.
    TextDatabase& db = out->back();
    if (word == "sort") {
      auto propid = ParseUnsigned(NextWord(&rest));
      auto flags = ParseUnsigned(NextWord(&rest));
      if (!propid || !flags || *propid > 0xFFFFFFFF || *flags > 0xFFFFFFFF || !OnlyBlanks(rest))
        return fail("expected: sort PROPID FLAGS");
      if (!db.records.empty() || db.sorts.size() == CEDB_MAXSORTORDER)
        return fail("at most four sort lines, right after their database");
      db.sorts.push_back({static_cast<DWORD>(*propid), static_cast<DWORD>(*flags)});
      continue;
    }
    if (word == "record") {
      if (!OnlyBlanks(rest)) return fail("a record line holds nothing else");
      db.records.emplace_back();
      continue;
    }
    // Zero means that no name in the table matched.
    WORD type = 0;
    for (const auto& [name, t] : kTypeNames) {
      if (word == name) type = t;
    }
    if (type == 0) return fail("unknown line \"" + std::string(word) + "\"");
    if (db.records.empty()) return fail("a property before the first record");
    auto number = ParseUnsigned(NextWord(&rest));
    if (!number || *number > 0xFFFF) return fail("a property number goes up to 0xFFFF");
    auto property = ParseProperty(type, static_cast<WORD>(*number), rest);
    if (!property) return fail("no " + std::string(word) + " value");
    db.records.back().push_back(std::move(*property));
  }
  return true;
}

// Has to run inside the caller's change: a failure after the old database is deleted is not undone
// here.
bool LoadDatabase(TextDatabase& db, std::string* error) {
  CEOID oid = 0;
  // With an id of 0 the database is looked up by name, and its id comes back in oid for the
  // deletion.
  HANDLE old = CeOpenDatabase(&oid, db.name, 0, 0);
  if (IsValidHandle(old)) {
    // Must come before the deletion, which is refused while any handle to the database is open,
    // this one included.
    CloseHandle(old);
    if (!CeDeleteDatabase(oid)) {
      *error = ErrorText("cannot replace the database \"" + Utf16ToUtf8(db.name) + "\"");
      return false;
    }
  }
  oid = CeCreateDatabase(db.name, db.type, static_cast<WORD>(db.sorts.size()), db.sorts.data());
  if (oid == 0) {
    *error = ErrorText("cannot make the database \"" + Utf16ToUtf8(db.name) + "\"");
    return false;
  }
  // Opens by the id just created, without a name.
  UniqueHandle h(CeOpenDatabase(&oid, {}, 0, 0));
  if (!h) {
    *error = ErrorText("cannot open the database \"" + Utf16ToUtf8(db.name) + "\"");
    return false;
  }
  for (std::size_t r = 0; r < db.records.size(); ++r) {
    std::vector<CEPROPVAL> values;
    for (TextProperty& p : db.records[r]) {
      // A copy gets the pointers, aimed at strings and bytes owned by db, which outlive the write
      // call.
      CEPROPVAL v = p.value;
      if (TypeFromPropID(v.propid) == CEVT_LPWSTR) v.val.lpwstr = p.text.data();
      if (TypeFromPropID(v.propid) == CEVT_BLOB) v.val.blob = {static_cast<DWORD>(p.bytes.size()), p.bytes.data()};
      values.push_back(v);
    }
    // Record id 0 asks for a new record, so records are made in the order of the text.
    if (CeWriteRecordProps(h.get(), 0, static_cast<WORD>(values.size()), values.data()) == 0) {
      *error = ErrorText("cannot write record " + std::to_string(r + 1) + " of \"" + Utf16ToUtf8(db.name) + "\"");
      return false;
    }
  }
  return true;
}

// Writes the type word, the property number from the upper half of the propid, then the value: an
// I2 of -5 with number 3 gives "I2 0x0003 -5".
std::string FormatValue(const CEPROPVAL& v) {
  const WORD type = TypeFromPropID(v.propid);
  std::string line = std::string(TypeName(type)) + " " + Hex(v.propid >> 16, 4) + " ";
  switch (type) {
    case CEVT_I2:
      return line + std::to_string(v.val.iVal);
    case CEVT_UI2:
      return line + std::to_string(v.val.uiVal);
    case CEVT_I4:
      return line + std::to_string(v.val.lVal);
    case CEVT_UI4:
      return line + std::to_string(v.val.ulVal);
    case CEVT_BOOL:
      return line + std::to_string(v.val.boolVal);
    case CEVT_FILETIME:
      return line + Hex(FileTimeValue(v.val.filetime), 16);
    case CEVT_R8: {
      char buf[64];
      // Without a format or precision, to_chars writes the shortest text that reads back as
      // exactly the same double.
      auto r = std::to_chars(buf, buf + sizeof buf, v.val.dblVal);
      return line + std::string(buf, r.ptr);
    }
    case CEVT_LPWSTR:
      return line + QuoteText(v.val.lpwstr);
    case CEVT_BLOB: {
      // Without the dash the line would end after the number, and the loader refuses a property
      // with no value.
      if (v.val.blob.dwCount == 0) return line + "-";
      for (DWORD i = 0; i < v.val.blob.dwCount; ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02x", v.val.blob.lpb[i]);
        line += buf;
      }
      return line;
    }
    default:
      return line + "?";
  }
}

// Calls `each` with every database's id and information, in the order they were made.
template <class Each>
bool ForEachDatabase(std::string* error, Each each) {
  UniqueHandle find(CeFindFirstDatabase(0));
  if (!find) {
    *error = ErrorText("cannot search the databases");
    return false;
  }
  for (;;) {
    const CEOID oid = CeFindNextDatabase(find.get());
    // An id of 0 means either the end of the search or a failure; only the last error tells them
    // apart.
    if (oid == 0) {
      if (GetLastError() == ERROR_NO_MORE_ITEMS) return true;
      *error = ErrorText("cannot search the databases");
      return false;
    }
    CEOIDINFO info{};
    // Passes over an id that no longer names a database, for instance one deleted since the search
    // returned it.
    if (!CeOidGetInfo(oid, &info) || info.wObjType != OBJTYPE_DATABASE) continue;
    // A callback that returns false stops the walk and has to set *error itself.
    if (!each(oid, info.infDatabase)) return false;
  }
}

std::string SortText(const CEDBASEINFO& info) {
  std::string out;
  for (WORD i = 0; i < info.wNumSortOrder; ++i)
    out += "sort " + Hex(info.rgSortSpecs[i].propid, 8) + " " + Hex(info.rgSortSpecs[i].dwFlags, 8) + "\n";
  return out;
}

}  // namespace

// These lines begin with the database's id, so they are a listing to read, not text that
// LoadObjectStoreText takes.
bool ListObjectStoreText(std::string* text, std::string* error) {
  text->clear();
  return ForEachDatabase(error, [&](CEOID oid, const CEDBASEINFO& info) {
    std::string sorts;
    for (WORD i = 0; i < info.wNumSortOrder; ++i)
      sorts += " " + Hex(info.rgSortSpecs[i].propid, 8) + "/" + Hex(info.rgSortSpecs[i].dwFlags, 1);
    *text += Hex(oid, 8) + " " + QuoteText(info.szDbaseName) + " type " + Hex(info.dwDbaseType, 8) + " records " +
             std::to_string(info.wNumRecords) + " bytes " + std::to_string(info.dwSize) +
             (sorts.empty() ? "" : " sorts" + sorts) + "\n";
    return true;
  });
}

// On failure *text keeps what was written before the error.
bool DumpObjectStoreText(std::string* text, std::string* error) {
  text->clear();
  return ForEachDatabase(error, [&](CEOID oid, const CEDBASEINFO& info) {
    *text += "database " + QuoteText(info.szDbaseName) + " type " + Hex(info.dwDbaseType, 8) + "\n" + SortText(info);
    // Auto-increment moves the handle on after each read, which is what makes the loop advance. No
    // sort order is asked for, so records come in the order they were made, and a load makes them
    // in that order again.
    UniqueHandle h(CeOpenDatabase(&oid, {}, 0, CEDB_AUTOINCREMENT));
    if (!h) {
      *error = ErrorText("cannot open the database " + QuoteText(info.szDbaseName));
      return false;
    }
    // CEDB_ALLOWREALLOC lets the read allocate this buffer and enlarge it, and it is reused from
    // record to record. Errors in the loop therefore set ok and break instead of returning, so the
    // one LocalFree below is always reached.
    BYTE* buffer = nullptr;
    DWORD size = 0;
    bool ok = true;
    for (;;) {
      WORD count = 0;
      if (CeReadRecordProps(h.get(), CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size) == 0) {
        if (GetLastError() != ERROR_NO_MORE_ITEMS) {
          *error = ErrorText("cannot read the database " + QuoteText(info.szDbaseName));
          ok = false;
        }
        break;
      }
      *text += "record\n";
      // The values lie at the start of the buffer, and their strings and blobs point into it, so
      // they must be formatted before the next read overwrites them.
      const auto* values = reinterpret_cast<const CEPROPVAL*>(buffer);
      for (WORD i = 0; i < count; ++i) *text += FormatValue(values[i]) + "\n";
    }
    if (buffer) LocalFree(buffer);
    return ok;
  });
}

// Databases the text does not name are left alone. If a name appears twice, the later block
// replaces the earlier one.
bool LoadObjectStoreText(std::string_view text, std::string* error) {
  std::vector<TextDatabase> databases;
  if (!ParseDump(text, &databases, error)) return false;
  // One change: the load is there whole or not at all, also when it is
  // killed half way.
  ObjectStoreChange change;
  if (!change.Begun()) {
    *error = ErrorText("cannot change the object store");
    return false;
  }
  for (TextDatabase& db : databases) {
    // Returning here skips Commit, so databases already replaced in this loop do not stay
    // replaced.
    if (!LoadDatabase(db, error)) return false;
  }
  if (!change.Commit()) {
    *error = ErrorText("cannot make the databases lasting");
    return false;
  }
  return true;
}

}  // namespace ce
