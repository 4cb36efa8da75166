// Start-up, the property query, IntensityShare and the layer's registry
// settings.
#include <gtest/gtest.h>

#include "ce/registry.h"
#include "ce/sync.h"
#include "ce/virtual_memory.h"
#include "intensity_share.h"
#include "layer_fixture.h"

namespace {

using imager::testing::LayerFixture;
using ce::BYTE;
using ce::DWORD;

TEST(LayerStart, PropertiesAnswerWholeEntriesAndUnknownIdsAnswerNoValue) {
  for (const char* library : {"snsmt9v022hw", "SNSICMediaHW"}) {
    // Revision is not called in this test: the property query and the scan size have to answer
    // before start-up has run.
    LayerFixture f(library, "mt9v022");
    ASSERT_TRUE(f.Loaded()) << library;
    auto properties = f.Export<ce::BOOL (*)(const DWORD*, DWORD*, DWORD)>("GetImagerProperties");
    // Not the same number as the `ImagerKind` in IntensityShare: the MT9V022 layer gives 10 in
    // both places, the IC Media layer 5 here and 7 there.
    const DWORD property1 = f.Mt9v022() ? 10 : 5;
    const struct {
      std::vector<DWORD> ids;
      DWORD bytes;
      std::vector<DWORD> answer;  // id, value pairs
    } cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 72, {0, 0, 1, property1, 2, 480, 3, 640, 4, 8, 5, 2, 6, 320, 7, 230, 8, 1}},
        {{9, 2}, 16, {9, 0xFFFFFFFF, 2, 480}},
        {{2, 9}, 16, {2, 480, 9, 0xFFFFFFFF}},
        // A half entry has no room for its answer: it is not answered.
        {{2, 3}, 12, {2, 480}},
        {{2}, 4, {}},
    };
    for (const auto& c : cases) {
      // Each entry is two DWORDs, the id and room for its value, so nine ids take 72 bytes. The
      // value places hold 0xAAAAAAAA, which shows up in the answer if the layer copies the request
      // instead of filling in the value.
      std::vector<DWORD> request(2 * c.ids.size() + 2, 0xAAAAAAAA);
      for (std::size_t i = 0; i < c.ids.size(); ++i) request[2 * i] = c.ids[i];
      std::vector<DWORD> answer(request.size(), 0x55555555);
      EXPECT_TRUE(properties(request.data(), answer.data(), c.bytes));
      // Keeps the expected answers and the two DWORDs behind them. With ids {2, 3} and 12 bytes,
      // one and a half entries, four DWORDs remain: 2, 480 and two untouched 0x55555555, so not
      // even the id of the half entry may be written.
      answer.resize(c.answer.size() + 2);
      std::vector<DWORD> expected = c.answer;
      expected.push_back(0x55555555);  // nothing written past the answers
      expected.push_back(0x55555555);
      EXPECT_EQ(answer, expected) << library << " bytes " << c.bytes;
    }
    EXPECT_EQ(f.Export<DWORD (*)()>("GetScanHeight")(), 480u);
    EXPECT_EQ(f.Export<DWORD (*)()>("GetScanWidth")(), 640u);
  }
}

TEST(LayerStart, StartsOnceAndKeepsItsScanSpacesAcrossRevisionCalls) {
  LayerFixture f("snsmt9v022hw", "mt9v022");
  ASSERT_EQ(f.Revision(), 2);
  auto allocate = f.Export<DWORD (*)()>("AllocatePhysicalScanSpace");
  auto release = f.Export<ce::BOOL (*)(DWORD)>("FreePhysicalScanSpace");
  EXPECT_EQ(allocate(), 1u);
  EXPECT_EQ(f.Revision(), 2);  // no second start-up: space 1 stays reserved
  EXPECT_EQ(allocate(), 2u);
  // There are two spaces, numbered 1 and 2, and 0 means that none is free. Releasing succeeds only
  // for a reserved number, and a released number is handed out again.
  EXPECT_EQ(allocate(), 0u);
  EXPECT_TRUE(release(1));
  EXPECT_FALSE(release(1));
  EXPECT_FALSE(release(0));
  EXPECT_FALSE(release(3));
  EXPECT_EQ(allocate(), 1u);
}

TEST(LayerStart, AFailedStartUpAnswersNoRevisionAndEveryExportRefuses) {
  LayerFixture f("SNSICMediaHW", "icmedia");
  // Must be in place before the first Revision call, because that call runs start-up.
  ce::board::FailVirtualCopy(0xA6200000, true);  // the DMA controller's window
  EXPECT_EQ(f.Revision(), 0);
  // Lifted before the other exports are tried, so their refusals come from the failed start-up and
  // not from the fault itself. It also shows that none of them starts the layer on its own; only
  // another Revision call does.
  ce::board::FailVirtualCopy(0xA6200000, false);
  EXPECT_FALSE(f.PowerOn(0));
  EXPECT_FALSE(f.Call("ImagerPowerUp"));
  EXPECT_FALSE(f.Call("IllumOn"));
  EXPECT_FALSE(f.Call("InitializeVsyncProcessing"));
  EXPECT_FALSE(f.Call("WaitForVsync"));
  EXPECT_EQ(f.Export<DWORD (*)()>("ImagerIsPowered")(), 0u);
  EXPECT_EQ(f.Export<DWORD (*)(DWORD)>("InitCapture")(1), 0u);
  BYTE value = 0;
  EXPECT_FALSE(f.Export<ce::BOOL (*)(DWORD, BYTE*)>("ReadIIC_ICMedia")(0, &value));
  // The fault gone, start-up runs again.
  EXPECT_EQ(f.Revision(), 2);
  EXPECT_TRUE(f.PowerOn(0));
}

TEST(LayerStart, IntensitiesOfTheReaderLibraryStayAndTheImagerKindIsWritten) {
  // Either side may create the block first. If the test does, its 30 and 40 must survive start-up;
  // if the layer does, the test finds the defaults of 100. `ImagerKind` is written in both orders.
  for (const bool library_first : {false, true}) {
    for (const char* layer : {"snsmt9v022hw", "SNSICMediaHW"}) {
      LayerFixture f(layer, "mt9v022");
      ce::HANDLE mapping = nullptr;
      IntensityShare* block = nullptr;
      // Filled in before Revision, since start-up is the step that could overwrite the values.
      if (library_first) {
        mapping = ce::CreateFileMapping(INTENSITY_SHARE_BYTES, INTENSITY_SHARE_NAME);
        block = static_cast<IntensityShare*>(ce::MapViewOfFile(mapping));
        block->Illumination = 30;
        block->Aimer = 40;
      }
      ASSERT_EQ(f.Revision(), 2);
      if (!library_first) {
        mapping = ce::CreateFileMapping(INTENSITY_SHARE_BYTES, INTENSITY_SHARE_NAME);
        block = static_cast<IntensityShare*>(ce::MapViewOfFile(mapping));
      }
      EXPECT_EQ(block->Illumination, library_first ? 30u : 100u) << layer;
      EXPECT_EQ(block->Aimer, library_first ? 40u : 100u) << layer;
      EXPECT_EQ(block->ImagerKind, f.Mt9v022() ? 10u : 7u);
      ce::UnmapViewOfFile(block);
      ce::CloseHandle(mapping);
    }
  }
}

TEST(LayerStart, RegistrySettingsAreMadeWhenMissingAndOnlyDwordValuesCount) {
  LayerFixture f("snsmt9v022hw", "mt9v022");
  ce::HKEY key = nullptr;
  // The key and the text value have to exist before Revision, where start-up looks at the
  // settings. VsyncPriority is left out on purpose of the check below, which expects it to be
  // created.
  ASSERT_EQ(ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Drivers\\ORVIK\\SNSIcmedia", ce::KEY_ALL_ACCESS, &key, nullptr), 0);
  const char16_t text[] = u"fast";
  ASSERT_EQ(ce::RegSetValueEx(key, u"VsyncWait", ce::REG_SZ, text, sizeof text), 0);
  ASSERT_EQ(f.Revision(), 2);
  DWORD type = 0, value = 0, size = sizeof value;
  ASSERT_EQ(ce::RegQueryValueEx(key, u"VsyncPriority", &type, &value, &size), 0);
  EXPECT_EQ(type, ce::REG_DWORD);
  EXPECT_EQ(value, 10u);
  // A value of another type is the owner's: left as it is.
  char16_t back[16] = {};
  // The size goes in as room and comes back as length. After the DWORD query it is 4, too small
  // for the text, so it is set again.
  size = sizeof back;
  ASSERT_EQ(ce::RegQueryValueEx(key, u"VsyncWait", &type, back, &size), 0);
  EXPECT_EQ(type, ce::REG_SZ);
  EXPECT_EQ(std::u16string(back), u"fast");
  ce::RegCloseKey(key);
}

}  // namespace
