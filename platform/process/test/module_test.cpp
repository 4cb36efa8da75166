// Modules: loading by name, exports by name and ordinal, attach and detach.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "ce/last_error.h"
#include "ce/module.h"
#include "ce/terminal.h"
#include "ce/sync.h"

namespace {

// The test libraries count their entries in this mapping:
// [0] attach, [1] detach of cetestmod; [2], [3] of cetestdep; [4] the order.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mapping must exist before a test loads a library: CountingEntry opens it by name and,
    // finding none, returns 1 without counting. The 32 bytes hold eight 32-bit words, of which the
    // entries use the first five, and the checks below rely on them starting at zero.
    mapping_.reset(ce::CreateFileMapping(32, u"cetestmod-counts"));
    ASSERT_TRUE(mapping_);
    counts_ = static_cast<std::uint32_t*>(ce::MapViewOfFile(mapping_.get()));
    ASSERT_NE(counts_, nullptr);
  }
  void TearDown() override { ce::UnmapViewOfFile(counts_); }

  static bool Resident(const char* file) {
    auto path = ce::LibraryDir() / file;
    // RTLD_NOLOAD yields a handle only when the library is already loaded, so asking does not load
    // it. A successful call still adds a reference, which the dlclose gives back; without that the
    // library would stay resident after its last FreeLibrary.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) ::dlclose(h);
    return h != nullptr;
  }

  ce::UniqueHandle mapping_;
  std::uint32_t* counts_ = nullptr;
};

TEST_F(ModuleTest, LoadsByAnySpellingOfItsNameAndCountsReferences) {
  ce::HMODULE a = ce::LoadLibrary(u"cetestmod.dll");
  ASSERT_NE(a, nullptr) << ce::GetLastError();
  EXPECT_EQ(counts_[0], 1u);
  EXPECT_EQ(counts_[2], 1u);       // the library it brought along attached too,
  // Each entry multiplies word 4 by ten and adds its tag: cetestdep makes it 2, then cetestmod 2 *
  // 10 + 1 = 21.
  EXPECT_EQ(counts_[4], 21u);      // and first
  ce::HMODULE b = ce::LoadLibrary(u"\\Windows\\CETESTMOD.DLL");
  EXPECT_EQ(a, b);
  EXPECT_EQ(counts_[0], 1u);  // attach once per process

  EXPECT_TRUE(ce::FreeLibrary(a));
  // Two loads gave two references, so the first release must neither run the detach nor unload.
  EXPECT_EQ(counts_[1], 0u);
  EXPECT_TRUE(Resident("libcetestmod.so"));
  EXPECT_TRUE(ce::FreeLibrary(b));
  EXPECT_EQ(counts_[1], 1u);
  EXPECT_EQ(counts_[3], 1u);
  // From 21, cetestmod's detach gives 211 and cetestdep's then gives 2112.
  EXPECT_EQ(counts_[4], 2112u);  // detached in the reverse order
  EXPECT_FALSE(Resident("libcetestmod.so"));
  EXPECT_FALSE(ce::FreeLibrary(a));
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_INVALID_HANDLE);
}

TEST_F(ModuleTest, ExportsByNameAndByOrdinal) {
  ce::HMODULE m = ce::LoadLibrary(u"cetestmod");
  ASSERT_NE(m, nullptr);
  using Fn = int (*)(int);
  auto add_one = reinterpret_cast<Fn>(ce::GetProcAddress(m, "AddOne"));
  ASSERT_NE(add_one, nullptr);
  EXPECT_EQ(add_one(41), 42);
  // The name and ordinal 3 belong to one table entry, so both lookups give the same address.
  EXPECT_EQ(reinterpret_cast<Fn>(ce::GetProcAddressByOrdinal(m, 3)), add_one);
  auto twice = reinterpret_cast<Fn>(ce::GetProcAddressByOrdinal(m, 17));  // known by ordinal only
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice(21), 42);
  auto dep = reinterpret_cast<int (*)()>(ce::GetProcAddress(m, "DepValue"));
  ASSERT_NE(dep, nullptr);
  EXPECT_EQ(dep(), 7);

  EXPECT_EQ(ce::GetProcAddress(m, "addone"), nullptr);  // names are exact
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(ce::GetProcAddressByOrdinal(m, 5), nullptr);
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_PROC_NOT_FOUND);
  // CeTestDepValue is a real extern "C" symbol of cetestdep, so a plain symbol search could find
  // it; only names listed in CE_MODULE_EXPORTS count.
  EXPECT_EQ(ce::GetProcAddress(m, "CeTestDepValue"), nullptr);  // not in the table
  EXPECT_TRUE(ce::FreeLibrary(m));
}

TEST_F(ModuleTest, RefusedAttachFailsTheLoadAndUnloads) {
  EXPECT_EQ(ce::LoadLibrary(u"cetestrefuse.dll"), nullptr);
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_DLL_INIT_FAILED);
  EXPECT_FALSE(Resident("libcetestrefuse.so"));
  // A refused load must leave nothing behind that a second attempt could take for a loaded module.
  EXPECT_EQ(ce::LoadLibrary(u"cetestrefuse.dll"), nullptr);  // and again, the same way
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_DLL_INIT_FAILED);
}

TEST_F(ModuleTest, MissingLibrariesAndBadNames) {
  for (const char16_t* name : {u"nosuchlib.dll", u"", u"\\Windows\\", u".dll"}) {
    EXPECT_EQ(ce::LoadLibrary(name), nullptr);
    EXPECT_EQ(ce::GetLastError(), ce::ERROR_MOD_NOT_FOUND);
  }
  EXPECT_EQ(ce::GetProcAddress(reinterpret_cast<ce::HMODULE>(0x1234), "x"), nullptr);
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_INVALID_HANDLE);
}

}  // namespace
