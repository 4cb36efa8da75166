// The built library as the code reader library loads it: by name, its
// operations by ordinal, and the engine let go when the library goes.
#include <gtest/gtest.h>

#include "barcode_pictures.h"
#include "ce/decoder_kit.h"
#include "ce/last_error.h"
#include "ce/module.h"
#include "ce/scan_engine.h"
#include "ce/testing/temp_terminal.h"

namespace {

using namespace ce::decoderkit;

TEST(KitModule, OperationsByOrdinalAndDetachLetsTheEngineGo) {
  ce::test::TempTerminal t;
  ce::scan::InProcessScanEngine engine;
  ce::HMODULE kit = ce::LoadLibrary(u"oemDecodeCE.dll");
  ASSERT_TRUE(kit) << ce::GetLastError();

  // Every ordinal the kit has, and none of the gaps.
  for (std::uint32_t o = 1; o <= 110; ++o) {
    const bool exported = (o >= 1 && o <= 6) || (o >= 8 && o <= 24) || (o >= 26 && o <= 28) ||
                          (o >= 32 && o <= 97) || (o >= 101 && o <= 106);
    EXPECT_EQ(ce::GetProcAddressByOrdinal(kit, o) != nullptr, exported) << o;
  }
  EXPECT_EQ(ce::GetProcAddress(kit, "KitWaitForDecode"), ce::GetProcAddressByOrdinal(kit, kOrdWaitForDecode));

  auto revision = reinterpret_cast<int (*)(char16_t*)>(ce::GetProcAddressByOrdinal(kit, kOrdGetAPIRevision));
  char16_t text[40];
  ASSERT_EQ(revision(text), 0);
  EXPECT_EQ(std::u16string(text), u"$ProjectRevision: 1.16 $");

  auto connect = reinterpret_cast<int (*)()>(ce::GetProcAddressByOrdinal(kit, kOrdConnect));
  auto lights = reinterpret_cast<int (*)(u32)>(ce::GetProcAddressByOrdinal(kit, kOrdLightsOn));
  ASSERT_EQ(connect(), 0);
  ASSERT_EQ(lights(1), 0);
  const auto run = t.Root() / "run";
  EXPECT_EQ(ce::scan::ReadScanEngineState(run)->opened, 1u);
  EXPECT_EQ(ce::scan::ReadScanEngineState(run)->illumination, 1u);

  // A process that lets the library go without disconnecting.
  ASSERT_TRUE(ce::FreeLibrary(kit));
  EXPECT_EQ(ce::scan::ReadScanEngineState(run)->opened, 0u);
  EXPECT_EQ(ce::scan::ReadScanEngineState(run)->illumination, 0u);
}

}  // namespace
