// Resources defined in code: registration per instance and lookup, strings,
// dialog templates and the template helpers.
#include <algorithm>
#include <map>
#include <mutex>

#include "ce/controls.h"
#include "ce/dialog.h"
#include "ce/last_error.h"
#include "ce/resource.h"

namespace ce {

namespace {

// Maps each instance to its resources. The pointers are not owned, and the lock guards only the
// map, not the tables it points to.
struct Registry {
  std::mutex lock;
  std::map<HINSTANCE, const Resources*> by_instance;
};
Registry& R() {
  // Made on first use and never deleted, so it works during the construction and destruction of
  // other static objects.
  static auto* r = new Registry;
  return *r;
}

}  // namespace

HINSTANCE ProgramInstance() {
  // Only the address matters: it is non-null and unique within the process, which makes it a
  // usable instance handle.
  static int tag;
  return reinterpret_cast<HINSTANCE>(&tag);
}

// A null instance means the program itself, here and in FindResources. Registering an instance
// again replaces its entry. Only the address is kept, so the resources must outlive every lookup.
void RegisterResources(const Resources& resources, HINSTANCE instance) {
  if (instance == nullptr) instance = ProgramInstance();
  std::lock_guard g(R().lock);
  R().by_instance[instance] = &resources;
}

const Resources* FindResources(HINSTANCE instance) {
  if (instance == nullptr) instance = ProgramInstance();
  std::lock_guard g(R().lock);
  auto it = R().by_instance.find(instance);
  // The pointer is used after the lock is released, so registered tables should not be changed
  // while others may be reading them.
  return it == R().by_instance.end() ? nullptr : it->second;
}

// The result points into the registered table and is not the caller's to free; null means either
// an unknown instance or an unknown id.
const DialogTemplate* FindDialogTemplate(HINSTANCE instance, const ResourceId& id) {
  const Resources* r = FindResources(instance);
  if (!r) return nullptr;
  auto it = r->dialogs.find(id);
  return it == r->dialogs.end() ? nullptr : &it->second;
}

// Copies a string into the caller's buffer and returns its length without the terminator.
int LoadString(HINSTANCE instance, UINT id, char16_t* buffer, int max_count) {
  const Resources* r = FindResources(instance);
  const std::u16string* text = nullptr;
  if (r) {
    auto it = r->strings.find(id);
    if (it != r->strings.end()) text = &it->second;
  }
  if (!text) {
    // A missing string still leaves a terminated, empty buffer if there is room for one character.
    if (buffer && max_count > 0) buffer[0] = 0;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // The string exists but there is nowhere to put it: 0 is returned and the last error is left as
  // it was.
  if (!buffer || max_count <= 0) return 0;
  // One place is kept for the terminator, and longer text is cut: "Hello" with max_count 4 stores
  // "Hel" and returns 3.
  int n = std::min<int>(static_cast<int>(text->size()), max_count - 1);
  std::copy_n(text->begin(), n, buffer);
  buffer[n] = 0;
  return n;
}

// Gives an empty string when the instance or id is unknown, without setting the last error, so a
// caller cannot tell that from a string that is really empty.
std::u16string LoadString(HINSTANCE instance, UINT id) {
  const Resources* r = FindResources(instance);
  if (!r) return {};
  auto it = r->strings.find(id);
  return it == r->strings.end() ? std::u16string() : it->second;
}

namespace {

// Shared by the helpers below. Styles are combined by OR, so a caller can add bits to a helper's
// defaults but cannot remove them, and the item is always a visible child.
DialogItemTemplate Item(std::u16string_view cls, std::u16string_view text, int id, DWORD style, short x, short y,
                        short cx, short cy) {
  DialogItemTemplate t;
  t.class_name = std::u16string(cls);
  t.text = std::u16string(text);
  t.id = id;
  t.style = style | WS_CHILD | WS_VISIBLE;
  t.x = x;
  t.y = y;
  t.cx = cx;
  t.cy = cy;
  return t;
}

}  // namespace

DialogItemTemplate LText(std::u16string_view text, int id, short x, short y, short cx, short cy, DWORD style) {
  // WS_GROUP makes each label start a new group, which ends any run of radio buttons before it.
  return Item(WC_STATIC, text, id, SS_LEFT | WS_GROUP | style, x, y, cx, cy);
}
DialogItemTemplate CText(std::u16string_view text, int id, short x, short y, short cx, short cy, DWORD style) {
  return Item(WC_STATIC, text, id, SS_CENTER | WS_GROUP | style, x, y, cx, cy);
}
DialogItemTemplate RText(std::u16string_view text, int id, short x, short y, short cx, short cy, DWORD style) {
  return Item(WC_STATIC, text, id, SS_RIGHT | WS_GROUP | style, x, y, cx, cy);
}
DialogItemTemplate PushButton(std::u16string_view text, int id, short x, short y, short cx, short cy, DWORD style) {
  return Item(WC_BUTTON, text, id, BS_PUSHBUTTON | WS_TABSTOP | style, x, y, cx, cy);
}
DialogItemTemplate DefPushButton(std::u16string_view text, int id, short x, short y, short cx, short cy,
                                 DWORD style) {
  return Item(WC_BUTTON, text, id, BS_DEFPUSHBUTTON | WS_TABSTOP | style, x, y, cx, cy);
}
DialogItemTemplate EditText(int id, short x, short y, short cx, short cy, DWORD style) {
  // The helper takes no text, so the field starts empty; the program fills it once the dialog
  // exists.
  return Item(WC_EDIT, u"", id, ES_LEFT | WS_BORDER | WS_TABSTOP | style, x, y, cx, cy);
}
DialogItemTemplate CheckBox(std::u16string_view text, int id, short x, short y, short cx, short cy, DWORD style) {
  return Item(WC_BUTTON, text, id, BS_CHECKBOX | WS_TABSTOP | style, x, y, cx, cy);
}
DialogItemTemplate AutoCheckBox(std::u16string_view text, int id, short x, short y, short cx, short cy,
                                DWORD style) {
  return Item(WC_BUTTON, text, id, BS_AUTOCHECKBOX | WS_TABSTOP | style, x, y, cx, cy);
}
DialogItemTemplate RadioButton(std::u16string_view text, int id, short x, short y, short cx, short cy, DWORD style) {
  // Neither WS_TABSTOP nor WS_GROUP is preset for radio buttons: the caller passes them for the
  // first button of a group.
  return Item(WC_BUTTON, text, id, BS_RADIOBUTTON | style, x, y, cx, cy);
}
DialogItemTemplate AutoRadioButton(std::u16string_view text, int id, short x, short y, short cx, short cy,
                                   DWORD style) {
  return Item(WC_BUTTON, text, id, BS_AUTORADIOBUTTON | style, x, y, cx, cy);
}
DialogItemTemplate GroupBox(std::u16string_view text, int id, short x, short y, short cx, short cy, DWORD style) {
  return Item(WC_BUTTON, text, id, BS_GROUPBOX | style, x, y, cx, cy);
}
DialogItemTemplate ComboBox(int id, short x, short y, short cx, short cy, DWORD style) {
  // No CBS_ type is preset, so the caller's style has to choose the kind of combo box.
  return Item(WC_COMBOBOX, u"", id, WS_TABSTOP | style, x, y, cx, cy);
}
DialogItemTemplate ListBox(int id, short x, short y, short cx, short cy, DWORD style) {
  return Item(WC_LISTBOX, u"", id, LBS_NOTIFY | WS_BORDER | WS_TABSTOP | style, x, y, cx, cy);
}
DialogItemTemplate Icon(ResourceId icon, int id, short x, short y, short cx, short cy, DWORD style) {
  std::u16string name;
  if (icon.IsNumber()) {
    // The static control's text carries the icon's identity: number 101 becomes "#101", while a
    // name is used as it is. Digits are ASCII, so widening them one by one is enough.
    std::string digits = std::to_string(icon.Number());
    name = u"#" + std::u16string(digits.begin(), digits.end());
  } else {
    name = icon.Name();
  }
  return Item(WC_STATIC, name, id, SS_ICON | style, x, y, cx, cy);
}
DialogItemTemplate Control(std::u16string_view text, int id, std::u16string_view class_name, DWORD style, short x,
                           short y, short cx, short cy, DWORD ex_style) {
  DialogItemTemplate t = Item(class_name, text, id, 0, x, y, cx, cy);
  // Replaces the style Item made, which forces WS_VISIBLE; here the caller decides whether the
  // control starts visible.
  t.style = style | WS_CHILD;
  t.ex_style = ex_style;
  return t;
}

}  // namespace ce
