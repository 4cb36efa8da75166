// Texts cut off on the screen. In test builds (every build but Release) the
// platform's static, button (push button, check box, radio button, group
// box) and tab controls look at each text they draw: it must lie wholly in
// the part of its control that can be seen (the control's text area, within
// its parents' client areas and the screen), and a text that wraps must not
// break a word of Latin letters or digits across two lines. A text that does
// not is recorded once per control, text and size in the terminal's
// run/cut-texts, one line each, by whichever process drew it; a release
// build draws the same and records nothing.
#pragma once
#include <string>
#include <vector>

namespace ce {

// Whether this build records cut texts.
bool CutTextsRecorded();

// The cut texts recorded in the current terminal, one readable line each:
//   KXSet "露光・照明" 1351 Static "イルミネーションLED": needs 114 x 12, has 112 x 12
std::vector<std::string> RecordedCutTexts();

}  // namespace ce
