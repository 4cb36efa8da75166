// Contrast's names and numbers: window classes, control ids, the gauges'
// messages, timers, and the ids of its resources.
#pragma once
#include "ce/window_messages.h"

namespace contrast {

using ce::UINT;

// Window classes.
inline constexpr char16_t kMainClass[] = u"ContrastSoundMuteProperties";
inline constexpr char16_t kContrastPageClass[] = u"CONTRASTCLASS";
inline constexpr char16_t kBatteryPageClass[] = u"BRIGHTCLASS";
inline constexpr char16_t kExternalPageClass[] = u"BRIGHT2CLASS";
inline constexpr char16_t kReducePageClass[] = u"REDUCECLASS";
inline constexpr char16_t kContrastGaugeClass[] = u"GAUGECLASS";
// The digits in the gauge class names run one ahead of the gauge numbers below: GAUGE2CLASS goes
// with kBatteryGauge, which is 1, and GAUGE4CLASS with kExternalGauge, which is 3.
inline constexpr char16_t kBatteryGaugeClass[] = u"GAUGE2CLASS";
inline constexpr char16_t kDimGaugeClass[] = u"GAUGE3CLASS";
inline constexpr char16_t kExternalGaugeClass[] = u"GAUGE4CLASS";
inline constexpr char16_t kDimCheckboxClass[] = u"MultilineCheckbox";
inline constexpr char16_t kOffCheckboxClass[] = u"MultilineCheckbox2";

// The main window's tab control and the pages.
inline constexpr int kTabControlId = 108;
inline constexpr int kContrastPageId = 106;
inline constexpr int kBatteryPageId = 107;
inline constexpr int kExternalPageId = 163;
inline constexpr int kReducePageId = 145;

// Controls of the pages.
inline constexpr int kPictureId = 110;
// The contrast page lets only this id and the next through from WM_COMMAND, since its arrow step
// takes this one as a step down and whatever else it gets as a step up.
inline constexpr int kContrastLeftId = 111;
inline constexpr int kContrastRightId = 112;
inline constexpr int kStrongLabelId = 113;
inline constexpr int kFaintLabelId = 114;
inline constexpr int kContrastHelpId = 115;
inline constexpr int kContrastGaugeId = 116;
// The contrast page picks this static out by its id in WM_CTLCOLORSTATIC to give it white text.
inline constexpr int kBuildNumberId = 119;
inline constexpr int kDimBoldLabelId = 120;
inline constexpr int kDimCheckboxId = 121;
inline constexpr int kReduceTextId = 122;
// The battery page creates two labels with this id, one above each gauge, so a lookup by id cannot
// single one out there.
inline constexpr int kDarkLabelId = 125;
inline constexpr int kBrightLabelId = 126;
inline constexpr int kBrightTextId = 127;
inline constexpr int kOnBatteryLabelId = 128;
inline constexpr int kOnExternalLabelId = 129;
inline constexpr int kBrightHelpId = 130;
inline constexpr int kBatteryGaugeId = 131;
inline constexpr int kDimGaugeId = 132;
// Both level pages use the same ids for their level arrows, which lets them share one key order;
// the buttons have different parents, so the ids do not clash.
inline constexpr int kLevelLeftId = 141;
inline constexpr int kDimLeftId = 142;
inline constexpr int kLevelRightId = 143;
inline constexpr int kDimRightId = 144;
inline constexpr int kOffCheckboxId = 156;
inline constexpr int kIdleLabelId = 157;
inline constexpr int kDimComboId = 158;
inline constexpr int kOffComboId = 159;
inline constexpr int kExternalGaugeId = 165;
inline constexpr int kOffExternalCheckId = 170;
inline constexpr int kOffBoldLabelId = 173;
inline constexpr int kDimLabelId = 175;

// The gauges' messages: set, get, and the notice to the page.
inline constexpr UINT GaugeSetMessage(int member) { return ce::WM_USER + 17 + 32 * member; }
// Each gauge has a block of 32 numbers, with set at its start, get one later and the notice 16
// later. For kDimGauge, which is 2, and WM_USER at 1024 they are 1105, 1106 and 1121; the next
// gauge's set is 1137, so an offset must stay below 32.
inline constexpr UINT GaugeGetMessage(int member) { return GaugeSetMessage(member) + 1; }
inline constexpr UINT GaugeNotice(int member) { return GaugeSetMessage(member) + 16; }
// The message numbers are computed from these, so two gauges with the same number would send the
// same notice.
inline constexpr int kContrastGauge = 0;
inline constexpr int kBatteryGauge = 1;
inline constexpr int kDimGauge = 2;
inline constexpr int kExternalGauge = 3;

// Timers (every 100 ms).
inline constexpr UINT kTimerPeriodMs = 100;
inline constexpr UINT kContrastPageTimer = 105;
inline constexpr UINT kBatteryPageTimer = 146;
inline constexpr UINT kExternalPageTimer = 164;
inline constexpr UINT kBatteryGaugeTimer = 171;
inline constexpr UINT kExternalGaugeTimer = 172;

// Strings.
inline constexpr UINT kTitleString = 101;
inline constexpr UINT kContrastTabString = 102;
inline constexpr UINT kBatteryTabString = 103;
inline constexpr UINT kExternalTabString = 133;
inline constexpr UINT kReduceTabString = 124;
// Faint and strong are crossed between strings and controls: 113 is the faint text here but the id
// of the strong label, so one number cannot stand in for the other.
inline constexpr UINT kFaintString = 113;
inline constexpr UINT kStrongString = 114;
inline constexpr UINT kContrastHelpString = 115;
inline constexpr UINT kDimBoldString = 120;
inline constexpr UINT kDimCheckboxString = 121;
inline constexpr UINT kReduceTextString = 122;
inline constexpr UINT kDarkString = 125;
inline constexpr UINT kBrightString = 126;
inline constexpr UINT kBrightTextString = 127;
inline constexpr UINT kOnBatteryString = 128;
inline constexpr UINT kOnExternalString = 129;
inline constexpr UINT kBrightHelpString = 130;
inline constexpr UINT kOffCheckboxString = 156;
inline constexpr UINT kIdleString = 157;
inline constexpr UINT kOffExternalString = 170;
inline constexpr UINT kOffBoldString = 173;
inline constexpr UINT kDimLabelString = 175;
// The idle times of the combo boxes, in the order of their rows.
inline constexpr UINT kTimeoutStrings[7] = {167, 168, 169, 149, 150, 151, 152};

// The program's icon group.
inline constexpr int kProgramIcon = 104;

}  // namespace contrast
