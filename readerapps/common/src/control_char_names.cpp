/*
 * Turns a character code into displayable text, using the code itself as the index into a table of
 * names.
 */
#include "readerapps/control_char_names.h"

#include <array>

namespace readerapps {

namespace {

constexpr std::array<const char16_t*, 33> ControlCharNames = {
    u"<NULL>", u"<SOH>", u"<STX>", u"<ETX>", u"<EOT>", u"<ENQ>", u"<ACK>", u"<BEL>", u"<BS>",
    u"<HT>",   u"<LF>",  u"<VT>",  u"<FF>",  u"<CR>",  u"<SO>",  u"<SI>",  u"<DLE>", u"<DC1>",
    u"<DC2>",  u"<DC3>", u"<DC4>", u"<NAK>", u"<SYN>", u"<ETB>", u"<CAN>", u"<EM>",  u"<SUB>",
    u"<ESC>",  u"<FS>",  u"<GS>",  u"<RS>",  u"<US>",  u"<SP>"};

}  // namespace

std::u16string SuffixDisplayName(char16_t code) {
  // The 33 entries cover indexes 0 to 32: 13 gives "<CR>", while 65 falls through to "A".
  if (code < ControlCharNames.size()) return ControlCharNames[code];
  if (code == 127) return u"<DEL>";
  return std::u16string(1, code);
}

}  // namespace readerapps
