// The built library: its export table holds every operation by ordinal.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "ce/decoder_kit.h"
#include "ce/module.h"

namespace {

using namespace ce::decoderkit;

TEST(KitModule, ExportsEveryOperationByOrdinal) {
  void* lib = ::dlopen(ORVIK_KIT_LIB, RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(lib) << ::dlerror();
  using TableFn = const ce::ModuleExport* (*)(std::size_t*);
  auto table_fn = reinterpret_cast<TableFn>(::dlsym(lib, "ce_module_exports"));
  ASSERT_TRUE(table_fn);
  EXPECT_TRUE(::dlsym(lib, "ce_module_entry"));
  EXPECT_FALSE(::dlsym(lib, "KitConnect"));  // by ordinal only, not as a plain symbol
  std::size_t count = 0;
  const ce::ModuleExport* table = table_fn(&count);
  std::set<std::uint32_t> ordinals;
  std::map<std::uint32_t, std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_TRUE(ordinals.insert(table[i].ordinal).second) << table[i].ordinal;
    EXPECT_TRUE(table[i].address);
    names[table[i].ordinal] = table[i].name;
  }
  // 1..6, 8..24, 26..28, 32..37, 38..70, 71..97, 101..106.
  EXPECT_EQ(count, 98u);
  for (std::uint32_t o : {7u, 25u, 29u, 31u, 98u, 100u, 107u}) EXPECT_EQ(ordinals.count(o), 0u) << o;
  EXPECT_EQ(names[kOrdConnect], "KitConnect");
  EXPECT_EQ(names[kOrdGetSetupUPCE], "KitGetSetupUPCE");
  EXPECT_EQ(names[kOrdSetupUPCE], "KitSetupUPCE");
  EXPECT_EQ(names[kOrdWaitForDecode], "KitWaitForDecode");
  EXPECT_EQ(names[kOrdWaitForMultipleDecodes], "KitWaitForMultipleDecodes");
  EXPECT_EQ(names[kOrdGetSearchTimeLimit], "KitGetSearchTimeLimit");
  for (std::size_t i = 0; i < count; ++i)
    if (table[i].ordinal == kOrdGetAPIRevision) {
      char16_t text[40];
      ASSERT_EQ(reinterpret_cast<int (*)(char16_t*)>(table[i].address)(text), 0);
      EXPECT_EQ(std::u16string(text), u"$ProjectRevision: 1.16 $");
    }
}

}  // namespace
