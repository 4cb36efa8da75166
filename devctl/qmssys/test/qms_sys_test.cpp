// QmsSys exports every client function under its own name, both as a host
// shared-library symbol with C linkage and in its platform export table.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ce/module.h"
#include "ce/terminal.h"
#include "qms_codes.h"
#include "recording_device.h"

namespace {

// One list of names drives both tests. The first opens the library with the host loader, where a
// lookup succeeds only for an unmangled symbol. The second loads it through the ce module layer,
// looks up the same names, then calls one function while a recording device answers for the
// driver, so the returned value and the control code sent can both be compared.
const char* kNames[] = {
    "QMSSoftReset", "QMSPowerOff", "QMSAPODisable", "QMSAPOEnable", "QMSAPOGet", "QMSDisablePowerOff",
    "QMSEnablePowerOff", "QMSGetPowerOff", "QMSSetOffMaskTime", "QMSGetOffMaskTime", "QMSSetBootableButtons",
    "QMSGetBootableButtons", "QMSSetIndicator", "QMSGetIndicator", "QMSPrepareLED", "QMSUpdateLED",
    "QMSCheckCharger", "QMSCardDetectDisable", "QMSCardDetectEnable", "QMSCardDetectGet", "QMSSetFnButtons",
    "QMSGetFnButtons", "QMSSetInputChangeButtons", "QMSGetInputChangeButtons", "QMSSetKeyLock", "QMSGetKeyLock",
    "QMSPlayBuzzer", "QMSStopBuzzer", "QMSSetBuzzerVolume", "QMSGetBuzzerVolume", "QMSSetBuzzerMute",
    "QMSGetBuzzerMute", "QMSSetCPUMode", "QMSGetCPUMode", "QMSSet180Rotate", "QMSGet180Rotate",
    "QMSGetDeviceIDCode", "QMSGetUserIDCode", "QMSGetBackupLife", "QMSSetBackupLife",
    "QMSGetKeyModeEnableBitState", "QMSSetKeyModeEnableBitState", "QMSGetTriggerKeyInterruptState",
    "QMSSetTriggerKeyInterruptState"};
// A name dropped from the array would simply go untested in both loops; the fixed count turns that
// into a build error.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == 44);

std::string LibraryFile() { return (ce::LibraryDir() / "libQmsSys.so").string(); }

TEST(QmsSysTest, ExportsAllFortyFourFunctionsWithCLinkage) {
  // RTLD_NOW resolves undefined functions here, so a missing one fails the open with a dlerror
  // text and not a later call.
  void* lib = dlopen(LibraryFile().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : kNames) EXPECT_NE(dlsym(lib, name), nullptr) << name;
  dlclose(lib);
}

TEST(QmsSysTest, LoadsAsAModuleAndItsFunctionsReachQms1) {
  ce::HMODULE lib = ce::LoadLibrary(u"QmsSys.dll");
  ASSERT_NE(lib, nullptr);
  for (const char* name : kNames) EXPECT_NE(ce::GetProcAddress(lib, name), nullptr) << name;

  auto rec = std::make_shared<qms_test::Recording>();
  // The device answers 1 and writes the word 2 over the start of the output buffer, so the getter
  // has to return 2.
  rec->reply = qms_test::Reply{1, qms_test::WordBytes({0x2}), {}};
  qms_test::ServeRecording(u"QMS", rec);
  auto get_indicator = reinterpret_cast<std::uint32_t (*)()>(ce::GetProcAddress(lib, "QMSGetIndicator"));
  ASSERT_NE(get_indicator, nullptr);
  EXPECT_EQ(get_indicator(), 2u);
  {
    std::lock_guard g(rec->lock);
    ASSERT_EQ(rec->requests.size(), 1u);
    EXPECT_EQ(rec->requests[0].code, QMS_CODE_GET_INDICATOR);
  }
  // The registration outlasts this test's local variables, so a provider whose opens fail replaces
  // it.
  qms_test::ServeRecording(u"QMS", nullptr);
  EXPECT_EQ(ce::FreeLibrary(lib), 1);
}

}  // namespace
