// The device manager in the test's own process: which registry entries start
// a driver and in what order, calls on open devices, stopping a driver, and
// suspend and resume.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ce/device_manager.h"
#include "ce/file.h"
#include "ce/io_object.h"
#include "ce/last_error.h"
#include "ce/testing/temp_terminal.h"
#include "test_driver.h"

namespace {

using ce::test::AddDriverEntry;
using ce::test::DriverEntry;

// Runs the manager inside the test process, so CreateFile and DeviceIoControl reach the driver
// without a host process between them.
class DeviceManagerTest : public ::testing::Test {
 protected:
  // The manager's log callback writes to log_, which is declared after manager_ and would be
  // destroyed before it. Ending the manager here keeps log_ alive for whatever it still logs.
  void TearDown() override { manager_.reset(); }

  // Makes the manager on first use and has it serve devices at once; drivers start only when a
  // test calls LoadBuiltInDrivers, after it has written its entries.
  ce::DeviceManager& Manager() {
    if (!manager_) {
      manager_ = std::make_unique<ce::DeviceManager>([this](const std::string& l) { log_ += l + "\n"; });
      manager_->ServeDevices();
    }
    return *manager_;
  }

  static std::string Text(ce::HANDLE h, ce::DWORD code) {
    std::string out(4096, '\0');
    ce::DWORD returned = 0;
    if (!ce::DeviceIoControl(h, code, nullptr, 0, out.data(), static_cast<ce::DWORD>(out.size()), &returned)) {
      return "refused";
    }
    // Cuts the buffer to the bytes that the driver reported, so no trailing zeros reach the
    // comparisons.
    return out.substr(0, returned);
  }
  static ce::DWORD Opens(ce::HANDLE h) {
    ce::DWORD n = 0, returned = 0;
    ce::DeviceIoControl(h, ce::test::TST_CODE_OPENS, nullptr, 0, &n, sizeof n, &returned);
    return n;
  }

  ce::test::TempTerminal term_;
  std::unique_ptr<ce::DeviceManager> manager_;
  std::string log_;
};

// Two of the eight entries are good. By Order, "second" (1) starts as TST2: before "first" (5)
// starts as TST1:, although it was written later. "twice" asks for TST2: again with Order 9, so it
// comes when that name is taken and is the one refused.
TEST_F(DeviceManagerTest, StartsTheRegistrysDriversByOrderAndSkipsWrongEntries) {
  ASSERT_TRUE(AddDriverEntry({.key = u"first", .index = 1, .order = 5}));
  ASSERT_TRUE(AddDriverEntry({.key = u"second", .index = 2, .order = 1}));
  ASSERT_TRUE(AddDriverEntry({.key = u"nolibrary", .dll = u"\\Windows\\absent.dll", .prefix = u"ABS", .order = 2}));
  ASSERT_TRUE(AddDriverEntry({.key = u"longprefix", .prefix = u"TEST", .index = 4, .order = 2}));
  ASSERT_TRUE(AddDriverEntry({.key = u"badindex", .index = 10, .order = 2}));
  // This entry is valid as written; it is the driver's own Init that turns it down, on account of
  // FailInit.
  ASSERT_TRUE(AddDriverEntry({.key = u"refuses", .index = 3, .order = 3, .fail_init = 1}));
  ASSERT_TRUE(AddDriverEntry({.key = u"twice", .index = 2, .order = 9}));
  ASSERT_TRUE(AddDriverEntry({.key = u"nodll", .dll = u"", .index = 5, .order = 2}));

  EXPECT_EQ(Manager().LoadBuiltInDrivers(), 2);
  std::vector<std::u16string> names;
  for (const auto& d : Manager().Devices()) names.push_back(d.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"TST2:", u"TST1:"}));
  // Each skipped entry must leave its own reason in the log, so none is dropped silently or for
  // another's fault.
  for (const char* reason : {"absent.dll was not found", "Prefix value must be three letters",
                             "Index value must be 0 to 9", "TST3: TST_Init failed", "TST2: runs already",
                             "no Dll value"}) {
    EXPECT_NE(log_.find(reason), std::string::npos) << reason << " not in:\n" << log_;
  }
  // Each Init is given its own key, in the order of the entries.
  ce::UniqueHandle h(ce::CreateFile(u"TST1:", 0, 0, ce::OPEN_EXISTING, 0));
  ASSERT_TRUE(h);
  const std::string journal = Text(h.get(), ce::test::TST_CODE_JOURNAL);
  // rfind from position 0 tests for a prefix: the two init lines must come first, while the open
  // made just above adds a line after them.
  EXPECT_EQ(journal.rfind("init Drivers\\BuiltIn\\second\ninit Drivers\\BuiltIn\\first\n", 0), 0u) << journal;
}

TEST_F(DeviceManagerTest, OpensAndCallsReachTheDriverUntilItStops) {
  ASSERT_TRUE(AddDriverEntry({.key = u"tst", .index = 1}));
  ASSERT_EQ(Manager().LoadBuiltInDrivers(), 1);

  // Another case of the name and a leading backslash both lead to the same device, which the
  // shared count of 2 confirms.
  ce::UniqueHandle a(ce::CreateFile(u"tst1:", 0, 0, ce::OPEN_EXISTING, 0));
  ce::UniqueHandle b(ce::CreateFile(u"\\TST1:", 0, 0, ce::OPEN_EXISTING, 0));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(Opens(a.get()), 2u);
  b.reset();
  EXPECT_EQ(Opens(a.get()), 1u);  // CloseHandle reached the driver's Close

  EXPECT_EQ(ce::CreateFile(u"TST2:", 0, 0, ce::OPEN_EXISTING, 0), ce::InvalidHandle());
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_FILE_NOT_FOUND);

  // Stops the driver while `a` is still open: the old handle stays valid as a handle but its calls
  // fail with their own error, new opens fail, and a second stop finds nothing to stop.
  ASSERT_TRUE(Manager().DeactivateDevice(u"TST1:"));
  ce::DWORD n = 0, returned = 0;
  EXPECT_FALSE(ce::DeviceIoControl(a.get(), ce::test::TST_CODE_OPENS, nullptr, 0, &n, sizeof n, &returned));
  EXPECT_EQ(ce::GetLastError(), ce::ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(ce::CreateFile(u"TST1:", 0, 0, ce::OPEN_EXISTING, 0), ce::InvalidHandle());
  EXPECT_FALSE(Manager().DeactivateDevice(u"TST1:"));
  a.reset();  // the driver is gone: closing the handle does not call it
}

TEST_F(DeviceManagerTest, SuspendPowersDownTheLastLoadedFirstAndResumeUpInLoadOrder) {
  ASSERT_TRUE(AddDriverEntry({.key = u"early", .index = 1, .order = 1}));
  ASSERT_TRUE(AddDriverEntry({.key = u"late", .index = 2, .order = 2}));
  ASSERT_EQ(Manager().LoadBuiltInDrivers(), 2);
  Manager().PowerDown();
  Manager().PowerUp();
  // Opened only after the resume, since the journal can be read only through an open device.
  ce::UniqueHandle h(ce::CreateFile(u"TST1:", 0, 0, ce::OPEN_EXISTING, 0));
  const std::string journal = Text(h.get(), ce::test::TST_CODE_JOURNAL);
  // Searches for the four lines as one block, so their order counts and nothing may stand between
  // them; init lines come before and the open after.
  EXPECT_NE(journal.find("powerdown Drivers\\BuiltIn\\late\npowerdown Drivers\\BuiltIn\\early\n"
                         "powerup Drivers\\BuiltIn\\early\npowerup Drivers\\BuiltIn\\late\n"),
            std::string::npos)
      << journal;
}

}  // namespace
