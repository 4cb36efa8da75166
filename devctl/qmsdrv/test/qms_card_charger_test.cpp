// QmsDrv's card-slot and charger codes: the card-slot library stand-in and the
// wireless LAN card keys, and the charger input of the board.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <mutex>

#include "ce/testing/wait_until.h"
#include "power_terminal.h"
#include "qms_client.h"
#include "wlan_card_keys.h"

namespace {

using namespace ce::board;
using qms_test::PowerTerminal;
using qms_test::WhileClockRuns;

std::u16string ReadText(const char16_t* key, const char16_t* name) {
  ce::HKEY k = nullptr;
  if (ce::RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, &k) != 0) return u"(no key)";
  char16_t buf[32] = {};
  ce::DWORD size = sizeof buf, type = 0;
  const bool ok = ce::RegQueryValueEx(k, name, &type, buf, &size) == 0;
  ce::RegCloseKey(k);
  return ok ? std::u16string(buf) : u"(none)";
}

void WriteKey(const WlanCardKey& key, bool enabled) {
  ce::HKEY k = nullptr;
  ce::RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.key, 0, &k, nullptr);
  auto put = [&](const char16_t* name, std::u16string v) {
    ce::RegSetValueEx(k, name, ce::REG_SZ, v.c_str(), static_cast<ce::DWORD>((v.size() + 1) * 2));
  };
  put(kWlanPrefixValue, enabled ? kWlanEnabledPrefix : u"");
  put(kWlanMiniportValue, enabled ? key.miniport : u"");
  put(kWlanDllValue, enabled ? kWlanEnabledDll : u"");
  ce::RegCloseKey(k);
}

// "I" for the Intel key, "T" for TICO-TICO, "G" for TICO-GIGAWAVE when enabled, "-" when blank.
std::string KeyStates() {
  std::string s;
  for (const WlanCardKey* k : {&kWlanIntelKey, &kWlanTicoKey, &kWlanGigawaveKey}) {
    const std::u16string prefix = ReadText(k->key, kWlanPrefixValue);
    s += prefix == u"NDS" ? (k == &kWlanIntelKey ? "I" : k == &kWlanTicoKey ? "T" : "G") : "-";
  }
  return s;
}

class QmsCardCodes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(t.Started());
    // Every call of the card-slot library, with the card keys as they stand then.
    SetCardSlotObserver([this](ce::DWORD slot, int request) {
      std::lock_guard g(lock);
      calls += request < 0 ? "is " + std::to_string(slot) : "remove " + std::to_string(slot) + " " + std::to_string(request);
      calls += " [" + KeyStates() + "]\n";
    });
  }
  std::string Calls() {
    std::lock_guard g(lock);
    return std::exchange(calls, "");
  }

  PowerTerminal t;
  std::mutex lock;
  std::string calls;
};

TEST_F(QmsCardCodes, DisablingSlotZeroBlanksTheKeysAfterTakingTheCardOut) {
  for (const WlanCardKey* k : {&kWlanIntelKey, &kWlanTicoKey, &kWlanGigawaveKey}) WriteKey(*k, true);
  EXPECT_EQ(QMSCardDetectDisable(1), 1);
  EXPECT_EQ(Calls(), "is 0 [ITG]\nremove 1 1 [ITG]\n") << "another slot leaves the keys alone";
  EXPECT_EQ(QMSCardDetectGet(1), 0u);
  EXPECT_EQ(QMSCardDetectGet(0), 1u);
  Calls();

  EXPECT_EQ(QMSCardDetectDisable(0), 1);
  EXPECT_EQ(Calls(), "is 0 [ITG]\nremove 0 1 [ITG]\n");
  EXPECT_EQ(KeyStates(), "---");
  for (const WlanCardKey* k : {&kWlanIntelKey, &kWlanTicoKey, &kWlanGigawaveKey}) {
    EXPECT_EQ(ReadText(k->key, kWlanMiniportValue), u"");
    EXPECT_EQ(ReadText(k->key, kWlanDllValue), u"");
  }
  // Already out of service: the keys stay as they are.
  WriteKey(kWlanTicoKey, true);
  EXPECT_EQ(QMSCardDetectDisable(0), 1);
  EXPECT_EQ(KeyStates(), "-T-");
}

TEST_F(QmsCardCodes, EnablingSlotZeroWithAllKeysEnabledOnlyPutsTheCardBack) {
  for (const WlanCardKey* k : {&kWlanIntelKey, &kWlanTicoKey, &kWlanGigawaveKey}) WriteKey(*k, true);
  EXPECT_EQ(QMSCardDetectEnable(0), 1);
  EXPECT_EQ(Calls(), "is 0 [ITG]\nis 0 [ITG]\nis 0 [ITG]\nremove 0 0 [ITG]\n");
}

TEST_F(QmsCardCodes, EnablingSlotZeroRestoresTheIntelKeyWhileTheCardIsOut) {
  for (const WlanCardKey* k : {&kWlanIntelKey, &kWlanTicoKey, &kWlanGigawaveKey}) WriteKey(*k, false);
  EXPECT_EQ(WhileClockRuns(t.Clock(), [] { return QMSCardDetectEnable(0); }), 1);
  // The Intel key is written, the card taken out (100 ms), the TICO keys then
  // written without a test, and the card put back once.
  EXPECT_EQ(Calls(), "is 0 [---]\nremove 0 1 [I--]\nis 0 [I--]\nis 0 [IT-]\nremove 0 0 [ITG]\n");
  EXPECT_EQ(ReadText(kWlanIntelKey.key, kWlanMiniportValue), u"NETWLAN");
  EXPECT_EQ(ReadText(kWlanTicoKey.key, kWlanMiniportValue), u"GWCF");
  EXPECT_EQ(ReadText(kWlanGigawaveKey.key, kWlanDllValue), u"NDIS.DLL");
  EXPECT_EQ(QMSCardDetectGet(0), 1u);
}

TEST_F(QmsCardCodes, EnablingSlotZeroCyclesTheCardOnceForTheTicoKeys) {
  WriteKey(kWlanIntelKey, true);
  WriteKey(kWlanTicoKey, false);
  WriteKey(kWlanGigawaveKey, false);
  EXPECT_EQ(WhileClockRuns(t.Clock(), [] { return QMSCardDetectEnable(0); }), 1);
  EXPECT_EQ(Calls(), "is 0 [I--]\nis 0 [I--]\nis 0 [IT-]\nremove 0 1 [ITG]\nremove 0 0 [ITG]\n");
}

TEST_F(QmsCardCodes, AMissingKeyIsPassedOver) {
  WriteKey(kWlanIntelKey, false);
  WriteKey(kWlanGigawaveKey, false);
  EXPECT_EQ(WhileClockRuns(t.Clock(), [] { return QMSCardDetectEnable(0); }), 1);
  EXPECT_EQ(ReadText(kWlanTicoKey.key, kWlanPrefixValue), u"(no key)");
  EXPECT_EQ(KeyStates(), "I-G");
}

TEST_F(QmsCardCodes, TheChargerCheckWaitsForTheInputWithinItsTime) {
  SetChargerConnected(t.Board(), true);
  EXPECT_EQ(QMSCheckCharger(5000), 0) << "connected before the call";
  SetChargerConnected(t.Board(), false);
  EXPECT_EQ(WhileClockRuns(t.Clock(), [] { return QMSCheckCharger(0); }, 50), 1) << "0 waits 200 ms";

  // Two checks at once keep their own flags: the short one's time-out does not
  // end the long one's watch.
  auto longer = std::async(std::launch::async, [] { return QMSCheckCharger(3600001); });
  EXPECT_EQ(WhileClockRuns(t.Clock(), [] { return QMSCheckCharger(300); }, 50), 1);
  for (int i = 0; i < 20; ++i) t.Clock().Advance(200);
  EXPECT_EQ(longer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "no limit";
  SetChargerConnected(t.Board(), true);
  while (longer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) t.Clock().Advance(50);
  EXPECT_EQ(longer.get(), 0);
}

std::size_t ThreadsOfThisProcess() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// A check that timed out leaves its watch to end on its own; unloading the
// driver must not leave that watch running in a library that is gone.
TEST(QmsChargerWatch, UnloadingTheDriverEndsAWatchThatOutlivedItsRequest) {
  const std::size_t before = ThreadsOfThisProcess();
  {
    auto terminal = std::make_unique<PowerTerminal>();
    ASSERT_TRUE(terminal->Started());
    SetChargerConnected(terminal->Board(), false);
    EXPECT_EQ(WhileClockRuns(terminal->Clock(), [] { return QMSCheckCharger(0); }, 50), 1);
    terminal.reset();  // the driver is unloaded at once, its clock moving meanwhile
  }
  EXPECT_TRUE(ce::test::WaitUntil([&] { return ThreadsOfThisProcess() <= before; }, "the driver's threads end"))
      << ThreadsOfThisProcess() - before << " thread(s) left running";
}

}  // namespace
