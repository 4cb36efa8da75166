// Resources defined in code: dialog templates, string tables, icons, bitmaps,
// accelerator tables and menus. A program declares its resources once and
// registers them for its instance; the platform's calls (DialogBox,
// LoadString, LoadIcon, LoadAccelerators, LoadMenu, ...) find them by id or
// name, as they would find compiled resources.
//
//   const ce::Resources kResources{
//       .dialogs = {{103, ce::DialogTemplate{
//                             .style = DS_MODALFRAME | WS_CAPTION, .cx = 140, .cy = 100,
//                             .caption = u"Transfer",
//                             .items = {ce::LText(u"Status:", -1, 4, 4, 40, 8),
//                                       ce::PushButton(u"Cancel", IDCANCEL, 50, 80, 40, 14)}}}},
//       .strings = {{1, u"Ready"}},
//   };
//   const ce::ResourceRegistration kRegistered(kResources);   // for ProgramInstance()
#pragma once
#include <compare>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ce/message.h"
#include "ce/window_types.h"

namespace ce {

// A resource's id: a number or a name (MAKEINTRESOURCE(n) or u"KIRP").
class ResourceId {
 public:
  ResourceId(int number) : number_(number) {}  // NOLINT: ids are written as plain numbers
  ResourceId(const char16_t* name) : name_(name ? name : u"") {}
  ResourceId(std::u16string_view name) : name_(name) {}
  bool IsNumber() const { return name_.empty(); }
  int Number() const { return number_; }
  const std::u16string& Name() const { return name_; }
  auto operator<=>(const ResourceId&) const = default;

 private:
  int number_ = 0;
  std::u16string name_;
};
inline ResourceId MAKEINTRESOURCE(int number) { return ResourceId(number); }

// One control of a dialog template. Positions and sizes are in dialog units
// (a quarter of the dialog font's average character width, an eighth of its
// height). The text of an icon or bitmap static names its image: "#101" for a
// number, else a resource name.
struct DialogItemTemplate {
  std::u16string class_name;
  std::u16string text;
  int id = -1;
  DWORD style = 0;  // WS_CHILD is implied
  DWORD ex_style = 0;
  short x = 0;
  short y = 0;
  short cx = 0;
  short cy = 0;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD ex_style = 0;
  short x = 0;
  short y = 0;
  short cx = 0;
  short cy = 0;
  std::u16string caption;
  std::u16string font_name;  // with DS_SETFONT
  WORD font_size = 0;
  std::u16string class_name;  // empty: the platform's dialog class
  std::vector<DialogItemTemplate> items;
};

// Control helpers that read like a resource script. Each adds the usual
// styles of its statement (visible, tab stop where a person can tab to it).
DialogItemTemplate LText(std::u16string_view text, int id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItemTemplate CText(std::u16string_view text, int id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItemTemplate RText(std::u16string_view text, int id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItemTemplate PushButton(std::u16string_view text, int id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItemTemplate DefPushButton(std::u16string_view text, int id, short x, short y, short cx, short cy,
                                 DWORD style = 0);
DialogItemTemplate EditText(int id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItemTemplate CheckBox(std::u16string_view text, int id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItemTemplate AutoCheckBox(std::u16string_view text, int id, short x, short y, short cx, short cy,
                                DWORD style = 0);
DialogItemTemplate RadioButton(std::u16string_view text, int id, short x, short y, short cx, short cy,
                               DWORD style = 0);
DialogItemTemplate AutoRadioButton(std::u16string_view text, int id, short x, short y, short cx, short cy,
                                   DWORD style = 0);
DialogItemTemplate GroupBox(std::u16string_view text, int id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItemTemplate ComboBox(int id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItemTemplate ListBox(int id, short x, short y, short cx, short cy, DWORD style = 0);
DialogItemTemplate Icon(ResourceId icon, int id, short x, short y, short cx = 0, short cy = 0, DWORD style = 0);
// Any class: the style is taken as given (plus WS_CHILD).
DialogItemTemplate Control(std::u16string_view text, int id, std::u16string_view class_name, DWORD style, short x,
                           short y, short cx, short cy, DWORD ex_style = 0);

// A picture drawn in code: one string per row, one character per pixel,
// each character looked up in the palette; a character the palette lacks is
// transparent. Icons are scaled to the size asked for.
struct PixelArt {
  std::vector<std::string> rows;
  std::map<char, COLORREF> palette;
};
// An icon: pixel art, or else a label (one or two characters) drawn in `ink`
// on a square of `paper`.
struct IconResource {
  PixelArt art;
  std::u16string label;
  COLORREF ink = 0x000000;
  COLORREF paper = 0xFFFFFF;
};

// A menu: items with a command id, or a popup with items of its own.
struct MenuItemTemplate {
  std::u16string text;  // empty with id 0: a separator
  UINT id = 0;
  UINT flags = 0;  // MF_GRAYED, MF_CHECKED, ... (menu.h)
  std::vector<MenuItemTemplate> popup;
};

struct Resources {
  std::map<ResourceId, DialogTemplate> dialogs;
  std::map<UINT, std::u16string> strings;
  std::map<ResourceId, IconResource> icons;
  std::map<ResourceId, PixelArt> bitmaps;
  std::map<ResourceId, std::vector<ACCEL>> accelerators;
  std::map<ResourceId, std::vector<MenuItemTemplate>> menus;
};

// The program's own instance (what its WinMain receives).
HINSTANCE ProgramInstance();
// Registers resources for an instance (a library names its own instance);
// the resources must outlive their use. A null instance is the program's.
void RegisterResources(const Resources& resources, HINSTANCE instance = nullptr);
// Registers at static initialisation.
struct ResourceRegistration {
  explicit ResourceRegistration(const Resources& resources, HINSTANCE instance = nullptr) {
    RegisterResources(resources, instance);
  }
};
// The resources of an instance (null: the program's); null when none.
const Resources* FindResources(HINSTANCE instance);
const DialogTemplate* FindDialogTemplate(HINSTANCE instance, const ResourceId& id);

// Copies string `id` (at most max_count - 1 characters and a terminator) and
// returns its length; 0 when missing (last error 1814).
int LoadString(HINSTANCE instance, UINT id, char16_t* buffer, int max_count);
std::u16string LoadString(HINSTANCE instance, UINT id);
inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// Standard icons of the platform (LoadIcon with a null instance).
inline constexpr int IDI_APPLICATION = 32512;
inline constexpr int IDI_HAND = 32513;
inline constexpr int IDI_QUESTION = 32514;
inline constexpr int IDI_EXCLAMATION = 32515;
inline constexpr int IDI_ASTERISK = 32516;
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_WAIT = 32514;

inline constexpr UINT IMAGE_BITMAP = 0;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT IMAGE_CURSOR = 2;
// Icons at 32 x 32 (LoadIcon) or the size asked (LoadImage; 0 takes 32).
HICON LoadIcon(HINSTANCE instance, const ResourceId& id);
HGDIOBJ LoadImage(HINSTANCE instance, const ResourceId& id, UINT type, int cx, int cy, UINT flags);
HBITMAP LoadBitmap(HINSTANCE instance, const ResourceId& id);
HCURSOR LoadCursor(HINSTANCE instance, const ResourceId& id);
// The cursor is not drawn on the screen; the call keeps the one set last.
HCURSOR SetCursor(HCURSOR cursor);
HACCEL LoadAccelerators(HINSTANCE instance, const ResourceId& id);

}  // namespace ce
