// The OCR page: the font and the reading direction, and one edit box that
// shows one of the four strings at a time (the template, the groups G and H,
// the check-sum characters), with buttons that type the template's letters
// and fill in the usual check-sum sets and the ISBN setup.
#include <algorithm>
#include <span>

#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/message_box.h"
#include "ce/property_sheet.h"
#include "kxset.h"
#include "page_controls.h"

namespace kxset {

using namespace ce;

namespace {

constexpr int kDirectionList = 1800;
constexpr int kFontList = 1801;
constexpr int kTextEdit = 1802;
constexpr int kTemplateRadio = 1803;
constexpr int kGroupGRadio = 1804;
constexpr int kGroupHRadio = 1805;
constexpr int kCheckSumRadio = 1806;
constexpr int kFirstLetterButton = 1807;  // a, c, d, e, g, h, l, r, t
constexpr int kLastLetterButton = 1815;
constexpr int kBackspaceButton = 1816;
constexpr int kMod10Button = 1817;
constexpr int kMod36Button = 1818;
constexpr int kIsbnButton = 1819;

constexpr char16_t kLetters[] = u"acdeghlrt";
constexpr char16_t kMod10[] = u"0123456789";
constexpr char16_t kMod36[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char16_t kIsbnQuestion[] = u"OCRをISBN読み取り用に\n設定します。\nよろしいですか？";
constexpr char16_t kIsbnCaption[] = u"ISBN設定";

// The OCR setup that the ISBN button applies.
OcrSettings IsbnOcrPreset() {
  OcrSettings s;
  s.Font = 2;
  std::u16string_view(u"ISBNggggggggggggc").copy(s.Template.data(), kOcrTemplateMax);
  std::u16string_view(u"0123456789-").copy(s.GroupG.data(), kOcrGroupMax);
  std::u16string_view(u"\\P").copy(s.GroupH.data(), kOcrGroupMax);
  std::u16string_view(u"0123456789X").copy(s.CheckSum.data(), kOcrGroupMax);
  s.Direction = 0;
  return s;
}

// The string of a field and how many characters the page takes into it.
std::span<char16_t> FieldString(OcrSettings& ocr, OcrField field, std::size_t* most) {
  *most = field == OcrField::kTemplate ? kOcrTemplateMax : kOcrGroupMax;
  switch (field) {
    case OcrField::kTemplate: return ocr.Template;
    case OcrField::kGroupG: return ocr.GroupG;
    case OcrField::kGroupH: return ocr.GroupH;
    case OcrField::kCheckSum: return ocr.CheckSum;
    case OcrField::kNone: break;
  }
  return {};
}

OcrField FieldOf(int radio) {
  switch (radio) {
    case kTemplateRadio: return OcrField::kTemplate;
    case kGroupGRadio: return OcrField::kGroupG;
    case kGroupHRadio: return OcrField::kGroupH;
    case kCheckSumRadio: return OcrField::kCheckSum;
    default: return OcrField::kNone;
  }
}

// The edit box's text into the shown field, cut to what the field takes:
// never past the field's own buffer.
void StoreShownField(HWND page) {
  Program& p = State();
  std::size_t most = 0;
  std::span<char16_t> field = FieldString(p.settings.ocr, p.ocr_field, &most);
  if (field.empty()) return;
  const std::u16string text = GetDlgItemText(page, kTextEdit);
  std::fill(field.begin(), field.end(), u'\0');
  std::u16string_view(text).substr(0, most).copy(field.data(), most);
}

void ShowField(HWND page, OcrField field) {
  std::size_t most = 0;
  std::span<char16_t> text = FieldString(State().settings.ocr, field, &most);
  const auto end = std::find(text.begin(), text.end(), u'\0');
  SetDlgItemText(page, kTextEdit, std::u16string_view(text.data(), static_cast<std::size_t>(end - text.begin())));
}

void SelectOcrField(HWND page, int radio) {
  Program& p = State();
  const bool check_sum = radio == kCheckSumRadio;
  EnableControls(page, kMod10Button, kMod36Button, check_sum);
  StoreShownField(page);
  ShowField(page, FieldOf(radio));
  p.ocr_field = FieldOf(radio);
}

void ShowFontAndDirection(HWND page) {
  const OcrSettings& ocr = State().settings.ocr;
  SelectEntry(page, kFontList, ocr.Font);
  SelectEntry(page, kDirectionList, ocr.Direction);
}

void ShowTemplateChosen(HWND page) {
  SetChecked(page, kTemplateRadio, 1);
  for (int radio = kGroupGRadio; radio <= kCheckSumRadio; ++radio) SetChecked(page, radio, 0);
}

void AskForIsbn(HWND page) {
  if (MessageBox(page, kIsbnQuestion, kIsbnCaption, MB_YESNO) != IDYES) return;
  Program& p = State();
  p.settings.ocr = IsbnOcrPreset();
  // The preset replaces every field: the template is shown afresh, nothing
  // of the edit box is kept.
  p.ocr_field = OcrField::kNone;
  SelectOcrField(page, kTemplateRadio);
  ShowFontAndDirection(page);
  ShowTemplateChosen(page);
}

void TypeIntoEdit(HWND page, char16_t c) { SendDlgItemMessage(page, kTextEdit, WM_CHAR, c, 0); }

void OnCommand(HWND page, int id, UINT code) {
  if (code != BN_CLICKED) return;
  if (id >= kTemplateRadio && id <= kCheckSumRadio) {
    SelectOcrField(page, id);
  } else if (id >= kFirstLetterButton && id <= kLastLetterButton) {
    TypeIntoEdit(page, kLetters[id - kFirstLetterButton]);
  } else if (id == kBackspaceButton) {
    TypeIntoEdit(page, u'\b');
  } else if (id == kMod10Button) {
    SetDlgItemText(page, kTextEdit, kMod10);
  } else if (id == kMod36Button) {
    SetDlgItemText(page, kTextEdit, kMod36);
  } else if (id == kIsbnButton) {
    AskForIsbn(page);
  }
}

void InitPage(HWND page) {
  FillFromStrings(page, kFontList, kStringOcrFonts, 4);
  FillFromStrings(page, kDirectionList, kStringOcrDirections, 4);
  ShowFontAndDirection(page);
  ShowField(page, OcrField::kTemplate);
  SelectOcrField(page, kTemplateRadio);
  ShowTemplateChosen(page);
}

void Apply(HWND page) {
  OcrSettings& ocr = State().settings.ocr;
  TakeSelection(page, kFontList, &ocr.Font);
  TakeSelection(page, kDirectionList, &ocr.Direction);
  StoreShownField(page);
}

}  // namespace

INT_PTR OcrPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  static const OptionPage handlers{InitPage, Apply, OnCommand};
  return RunOptionPage(handlers, page, msg, wp, lp);
}

}  // namespace kxset
