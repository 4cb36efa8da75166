// The ids of the command bar's own buttons (the operator names the
// adornments "close", "help" and "ok").
#pragma once

namespace ce::win {

inline constexpr int kAdornmentClose = 0xF060;
inline constexpr int kAdornmentHelp = 0xF061;
inline constexpr int kAdornmentOk = 0xF062;
inline constexpr int kMenuButtonFirst = 0xF100;

}  // namespace ce::win
