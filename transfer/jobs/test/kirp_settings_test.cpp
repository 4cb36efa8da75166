// The settings reader: which value each index reads, and which values count
// as missing.
#include "kirp/kirp_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "ce/registry.h"
#include "ce/testing/temp_terminal.h"

namespace kirp {
namespace {

class KirpSettingsTest : public ::testing::Test {
 protected:
  void Set(const char16_t* key_name, const char16_t* name, ce::DWORD type, const void* data, ce::DWORD size) {
    ce::HKEY key = nullptr;
    ASSERT_EQ(ce::RegCreateKeyEx(HKEY_CURRENT_USER, key_name, 0, &key, nullptr), 0);
    ASSERT_EQ(ce::RegSetValueEx(key, name, type, data, size), 0);
    ce::RegCloseKey(key);
  }
  void SetText(const char16_t* key_name, const char16_t* name, const std::u16string& text) {
    Set(key_name, name, ce::REG_SZ, text.c_str(), static_cast<ce::DWORD>((text.size() + 1) * sizeof(char16_t)));
  }
  void SetNumber(const char16_t* name, ce::DWORD value) {
    Set(kSettingsKey, name, ce::REG_DWORD, &value, sizeof value);
  }
  ce::test::TempTerminal term_;
};

TEST_F(KirpSettingsTest, EachIndexReadsItsValue) {
  EXPECT_FALSE(ReadNumberSetting(kSettingBaud));  // nothing stored, not even the key
  const std::pair<const char16_t*, int> numbers[] = {{u"BAUD", kSettingBaud},       {u"DISP", kSettingDisp},
                                                    {u"CONWAIT", kSettingConnectWait}, {u"RECVWAIT", kSettingReceiveWait},
                                                    {u"DISCONWAIT", kSettingDisconnectWait}, {u"PORT", kSettingPort}};
  ce::DWORD value = 100;
  for (const auto& [name, index] : numbers) SetNumber(name, value++);
  value = 100;
  for (const auto& [name, index] : numbers) EXPECT_EQ(ReadNumberSetting(index), value++) << index;

  SetText(kSettingsKey, u"DEVNM", u"IrDA");
  SetText(kSettingsKey, u"ADDR", u"192.168.10.200");
  EXPECT_EQ(ReadTextSetting(kSettingDeviceName), "IrDA");
  EXPECT_EQ(ReadTextSetting(99), "IrDA");  // any other index reads DEVNM
  EXPECT_EQ(ReadTextSetting(kSettingAddress), "192.168.10.200");

  SetText(kDriveSettingsKey, u"D", u"\\SD Card");
  EXPECT_EQ(ReadTextSetting('D'), "\\SD Card");
  EXPECT_FALSE(ReadTextSetting('E'));

  ce::DWORD type = 0, size = 2;
  char16_t small[1];
  EXPECT_EQ(ReadSetting(kSettingDeviceName, &type, small, &size), ce::ERROR_MORE_DATA);
}

TEST_F(KirpSettingsTest, WhatCountsAsMissing) {
  SetText(kSettingsKey, u"BAUD", u"9600");  // not a DWORD
  EXPECT_FALSE(ReadNumberSetting(kSettingBaud));
  SetNumber(u"DEVNM", 1);  // not a string
  EXPECT_FALSE(ReadTextSetting(kSettingDeviceName));
  SetText(kSettingsKey, u"DEVNM", u"123456789");
  EXPECT_TRUE(ReadTextSetting(kSettingDeviceName));
  SetText(kSettingsKey, u"DEVNM", u"1234567890");
  EXPECT_FALSE(ReadTextSetting(kSettingDeviceName));
  // Limits are bytes in the system code page: five kanji are ten bytes.
  SetText(kSettingsKey, u"DEVNM", u"赤外線通信");
  EXPECT_FALSE(ReadTextSetting(kSettingDeviceName));
  SetText(kSettingsKey, u"ADDR", u"123.123.123.123");
  EXPECT_TRUE(ReadTextSetting(kSettingAddress));
  SetText(kSettingsKey, u"ADDR", u"123.123.123.1234");
  EXPECT_FALSE(ReadTextSetting(kSettingAddress));
  SetText(kDriveSettingsKey, u"F", u"\\ﾒﾓﾘ ｶｰﾄﾞ\\Data12345");  // 19 bytes: half-width kana are one each
  EXPECT_EQ(ReadTextSetting('F')->size(), 19u);
  SetText(kDriveSettingsKey, u"F", u"\\メモリカード");  // 13 bytes in full-width kana
  EXPECT_EQ(ReadTextSetting('F')->size(), 13u);
  SetText(kDriveSettingsKey, u"F", u"\\メモリカード\\ﾌｫﾙﾀﾞ1");  // 20 bytes
  EXPECT_FALSE(ReadTextSetting('F'));
  SetText(kDriveSettingsKey, u"G", u"\\\U0001F600");  // no form in the code page
  EXPECT_FALSE(ReadTextSetting('G'));
}

}  // namespace
}  // namespace kirp
