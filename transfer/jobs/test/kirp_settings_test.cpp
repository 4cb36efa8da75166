// The settings reader: which value each index reads, and which values count
// as missing.
#include "kirp/kirp_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "ce/registry.h"
#include "stored_settings.h"
#include "ce/testing/temp_terminal.h"

namespace kirp {
namespace {

class KirpSettingsTest : public ::testing::Test {
 protected:
  ce::test::TempTerminal term_;
};

TEST_F(KirpSettingsTest, EachIndexReadsItsValue) {
  EXPECT_FALSE(ReadNumberSetting(kSettingBaud));  // nothing stored, not even the key
  const std::pair<const char16_t*, int> numbers[] = {{u"BAUD", kSettingBaud},       {u"DISP", kSettingDisp},
                                                    {u"CONWAIT", kSettingConnectWait}, {u"RECVWAIT", kSettingReceiveWait},
                                                    {u"DISCONWAIT", kSettingDisconnectWait}, {u"PORT", kSettingPort}};
  ce::DWORD value = 100;
  for (const auto& [name, index] : numbers) StoreNumber(name, value++);
  value = 100;
  for (const auto& [name, index] : numbers) EXPECT_EQ(ReadNumberSetting(index), value++) << index;

  StoreText(u"DEVNM", u"IrDA");
  StoreText(u"ADDR", u"192.168.10.200");
  EXPECT_EQ(ReadTextSetting(kSettingDeviceName), "IrDA");
  EXPECT_EQ(ReadTextSetting(99), "IrDA");  // any other index reads DEVNM
  EXPECT_EQ(ReadTextSetting(kSettingAddress), "192.168.10.200");

  StoreText(u"D", u"\\SD Card", kDriveSettingsKey);
  EXPECT_EQ(ReadTextSetting('D'), "\\SD Card");
  EXPECT_FALSE(ReadTextSetting('E'));

  ce::DWORD type = 0, size = 2;
  char16_t small[1];
  EXPECT_EQ(ReadSetting(kSettingDeviceName, &type, small, &size), ce::ERROR_MORE_DATA);
}

TEST_F(KirpSettingsTest, WhatCountsAsMissing) {
  StoreText(u"BAUD", u"9600");  // not a DWORD
  EXPECT_FALSE(ReadNumberSetting(kSettingBaud));
  StoreNumber(u"DEVNM", 1);  // not a string
  EXPECT_FALSE(ReadTextSetting(kSettingDeviceName));
  StoreText(u"DEVNM", u"123456789");
  EXPECT_TRUE(ReadTextSetting(kSettingDeviceName));
  StoreText(u"DEVNM", u"1234567890");
  EXPECT_FALSE(ReadTextSetting(kSettingDeviceName));
  // Limits are bytes in the system code page: five kanji are ten bytes.
  StoreText(u"DEVNM", u"赤外線通信");
  EXPECT_FALSE(ReadTextSetting(kSettingDeviceName));
  StoreText(u"ADDR", u"123.123.123.123");
  EXPECT_TRUE(ReadTextSetting(kSettingAddress));
  StoreText(u"ADDR", u"123.123.123.1234");
  EXPECT_FALSE(ReadTextSetting(kSettingAddress));
  StoreText(u"F", u"\\ﾒﾓﾘ ｶｰﾄﾞ\\Data12345", kDriveSettingsKey);  // 19 bytes: half-width kana are one each
  EXPECT_EQ(ReadTextSetting('F')->size(), 19u);
  StoreText(u"F", u"\\メモリカード", kDriveSettingsKey);  // 13 bytes in full-width kana
  EXPECT_EQ(ReadTextSetting('F')->size(), 13u);
  StoreText(u"F", u"\\メモリカード\\ﾌｫﾙﾀﾞ1", kDriveSettingsKey);  // 20 bytes
  EXPECT_FALSE(ReadTextSetting('F'));
  StoreText(u"G", u"\\\U0001F600", kDriveSettingsKey);  // no form in the code page
  EXPECT_FALSE(ReadTextSetting('G'));
}

}  // namespace
}  // namespace kirp
