// The setup library interface of the CAB installer (wceload): a package's
// setup library exports these four functions by name; the installer calls
// Install_Init before it places anything and Install_Exit after, and
// Uninstall_Init and Uninstall_Exit around a removal.
#pragma once
#include "ce/window_types.h"

namespace ce {

// Install_Init's answers.
inline constexpr int kSetupContinue = 0;
inline constexpr int kSetupCancel = 1;

// (owner window, first call, previously installed, installation folder)
using InstallInitFn = int (*)(HWND owner, BOOL first_call, BOOL previously_installed, const char16_t* install_dir);
// (owner window, installation folder, failed folders, failed files, failed
// registry keys, failed registry values, failed shortcuts)
using InstallExitFn = int (*)(HWND owner, const char16_t* install_dir, WORD failed_dirs, WORD failed_files,
                              WORD failed_keys, WORD failed_values, WORD failed_shortcuts);
using UninstallInitFn = int (*)(HWND owner, const char16_t* install_dir);
using UninstallExitFn = int (*)(HWND owner);

inline constexpr char kInstallInitExport[] = "Install_Init";
inline constexpr char kInstallExitExport[] = "Install_Exit";
inline constexpr char kUninstallInitExport[] = "Uninstall_Init";
inline constexpr char kUninstallExitExport[] = "Uninstall_Exit";

}  // namespace ce
