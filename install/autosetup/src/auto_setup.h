// AutoSetup's tables and steps.
#pragma once
#include <string>
#include <vector>

#include "ce/types.h"
#include "install/language.h"

namespace autosetup {

using ce::DWORD;
using install::MessagePair;

struct CabModel {
  const char16_t* platform_name;
  DWORD japanese;
  const char16_t* service_pack_cab;
};
extern const CabModel kCabModels[];  // ended by a row without a name

inline constexpr std::size_t kCabLimit = 30;
inline constexpr char16_t kServicePackKey[] = u"SOFTWARE\\ORVIK\\Service Pack";
inline constexpr char16_t kInstallerKey[] = u"SOFTWARE\\Apps\\Microsoft Application Installer";
inline constexpr char16_t kAppsKey[] = u"SOFTWARE\\Apps";
inline constexpr char16_t kWceload[] = u"\\Windows\\wceload.exe";
inline constexpr char16_t kArmFolder[] = u"\\FlashDisk\\CE\\ARM";

inline constexpr MessagePair kDateTimeTitle{u"Date/Time Properties", u"日付/時刻のプロパティ"};
inline constexpr MessagePair kOwnerTitle{u"Owner Properties", u"所有者情報のプロパティ"};
inline constexpr MessagePair kSuccess{u"Installation has finished successfully. \nIt resets automatically after 5 seconds.",
                                      u"インストールが成功しました。\n5秒後に自動的にデバイスがリセットされます。"};
inline constexpr MessagePair kInstallError{u"Install error.\nTry again after reset.",
                                           u"インストールでエラーが発生しました。\nリセット後、もう一度行って下さい。"};
inline constexpr MessagePair kLimitNothingInstalled{u"The number of the cab files exceeds 30.",
                                                    u"Cabファイルの数が30個を超えています。"};
inline constexpr MessagePair kLimitAfterInstalling{
    u"The number of the\nCab files exceeds\n30.\nPlease move or\ndelete Cab files and\nreset manually.",
    u"Cabﾌｧｲﾙの数が30個を超えました。\nCabﾌｧｲﾙの移動または削除を行い、手動でﾘｾｯﾄを行ってください。"};

// How long AutoSetup waits for the welcome program to end after it was told
// to (it goes on without it then).
inline constexpr DWORD kWelcomeEndWaitMs = 30000;

// One run from the mutex on: 1 when it got through all stages, else 0.
DWORD RunAutoSetup();

// The steps of a run (each file its own).
void CloseFirstStartWindows(bool japanese);
void KeepTouchCalibration();
void DeleteListedCabs();
// Runs the CAB installer on `cab`: true when it ran and ended with 0.
bool RunWceload(const std::u16string& cab);

// The CABs of the applications installed now, or false when they cannot be
// read.
bool ReadInstalledCabs(std::vector<std::u16string>* cabs);

}  // namespace autosetup
