/*
 * Sends a text form of the object store through temporary terminals and back, so that the loader
 * and the dumper check each other. One test loads a sample, dumps it, loads that dump into a
 * second terminal and compares the two dumps. The other feeds in malformed texts, compares how
 * each error begins, and then checks that the store is still empty. The store calls take no
 * terminal argument, so each test creates a TempTerminal before its first call.
 */
#include "ce/object_store_text.h"

#include <gtest/gtest.h>

#include <string>

#include "ce/object_store.h"
#include "ce/testing/temp_terminal.h"

namespace {

// This must match the dumper's output byte for byte, down to the zero-padded hex. Several values
// need their exact type: 65535 is the largest UI2, -70000 does not fit in 16 bits, and 4000000000
// is beyond a signed 32-bit number.
const std::string kDump =
    "database \"Parts\" type 0x00000010\n"
    "sort 0x0001001F 0x00000002\n"
    "sort 0x00020003 0x00000005\n"
    "record\n"
    "STRING 0x0001 \"Bolt M3 \\\"zinc\\\" \\\\ \xE3\x82\xBD\\n\\u0001\"\n"
    "I2 0x0002 -5\n"
    "UI2 0x0003 65535\n"
    "I4 0x0004 -70000\n"
    "UI4 0x0005 4000000000\n"
    "R8 0x0006 0.1\n"
    "BOOL 0x0007 1\n"
    "FILETIME 0x0008 0x01C5A1B2C3D4E5F6\n"
    "BLOB 0x0009 00ff7e\n"
    "BLOB 0x000A -\n"
    "record\n"
    "I4 0x0002 7\n"
    "database \"Empty\" type 0x00000000\n";

TEST(ObjectStoreText, ADumpLoadedIntoAnotherTerminalDumpsTheSame) {
  std::string error, first, second;
  {
    // The inner scope destroys this terminal before the second one is created, so only the text in
    // first carries over.
    ce::test::TempTerminal a;
    ASSERT_TRUE(ce::LoadObjectStoreText("# made by hand\n\n" + kDump, &error)) << error;
    ASSERT_TRUE(ce::DumpObjectStoreText(&first, &error)) << error;
    EXPECT_EQ(first, kDump);
    std::string list;
    ASSERT_TRUE(ce::ListObjectStoreText(&list, &error)) << error;
    EXPECT_NE(list.find("\"Parts\" type 0x00000010 records 2 bytes"), std::string::npos) << list;
    EXPECT_NE(list.find("sorts 0x0001001F/0x2 0x00020003/0x5"), std::string::npos) << list;
  }
  ce::test::TempTerminal b;
  ASSERT_TRUE(ce::LoadObjectStoreText(first, &error)) << error;
  ASSERT_TRUE(ce::DumpObjectStoreText(&second, &error)) << error;
  EXPECT_EQ(second, first);
  // Loading again replaces the databases of those names.
  ASSERT_TRUE(ce::LoadObjectStoreText("database \"parts\" type 1\nrecord\nI2 0x0001 1\n", &error)) << error;
  ASSERT_TRUE(ce::DumpObjectStoreText(&second, &error)) << error;
  // "parts" has replaced "Parts", so names match without regard to case. The new spelling, type
  // and record are kept, and the database now comes after "Empty".
  EXPECT_EQ(second,
            "database \"Empty\" type 0x00000000\n"
            "database \"parts\" type 0x00000001\nrecord\nI2 0x0001 1\n");
}

TEST(ObjectStoreText, ABadTextNamesItsLineAndChangesNothing) {
  ce::test::TempTerminal term;
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"record\n", "line 1: \"record\" before the first database"},
      {"database \"\" type 1\n", "line 1: a database needs a quoted name"},
      {"database \"A\" type\n", "line 1: expected: database \"NAME\" type NUMBER"},
      {"database \"A\" type 1\nI2 0x0001 1\n", "line 2: a property before the first record"},
      {"database \"A\" type 1\nrecord\nI2 0x0001 40000\n", "line 3: no I2 value"},
      {"database \"A\" type 1\nrecord\nSTRING 0x0001 \"open\n", "line 3: no STRING value"},
      {"database \"A\" type 1\nrecord\nBLOB 0x0001 0\n", "line 3: no BLOB value"},
      {"database \"A\" type 1\nrecord\nI4 0x10000 1\n", "line 3: a property number goes up to 0xFFFF"},
      {"database \"A\" type 1\nrecord\nsort 1 0\n", "line 3: at most four sort lines"},
      {"database \"A\" type 1\nWORD 0x0001 1\n", "line 2: unknown line \"WORD\""},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ce::LoadObjectStoreText(c.text, &error)) << c.text;
    // Only the beginning is compared, so the loader may add detail after it.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
  }
  std::string error;
  // The first three lines are valid and the fourth fails, so an empty dump shows that nothing is
  // stored line by line.
  EXPECT_FALSE(ce::LoadObjectStoreText("database \"Good\" type 1\nrecord\nI2 0x0001 1\nbad\n", &error));
  std::string dump;
  ASSERT_TRUE(ce::DumpObjectStoreText(&dump, &error));
  EXPECT_EQ(dump, "") << "nothing of a bad text is loaded";
}

}  // namespace
