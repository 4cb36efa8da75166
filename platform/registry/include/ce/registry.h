// The registry: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and
// HKEY_USERS of the terminal, kept in its registry.db (SQLite, WAL, one
// transaction per change), shared by its processes. Key names compare without
// regard to ASCII case; a leading backslash names the same key. Values and
// subkeys enumerate in the order they were made. Calls return an error number
// (0 success) as the platform's registry calls do.
#pragma once
#include <cstdint>
#include <string_view>

#include "ce/last_error.h"
#include "ce/types.h"

namespace ce {

struct RegKeyTag;
using HKEY = RegKeyTag*;

// The four roots are the platform's predefined handles 0x80000000 (classes
// root) to 0x80000003 (users), so that a stored root number converts to them.
HKEY HKEY_CLASSES_ROOT_();
HKEY HKEY_CURRENT_USER_();
HKEY HKEY_LOCAL_MACHINE_();
HKEY HKEY_USERS_();
#define HKEY_CLASSES_ROOT (::ce::HKEY_CLASSES_ROOT_())
#define HKEY_CURRENT_USER (::ce::HKEY_CURRENT_USER_())
#define HKEY_LOCAL_MACHINE (::ce::HKEY_LOCAL_MACHINE_())
#define HKEY_USERS (::ce::HKEY_USERS_())

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr DWORD KEY_QUERY_VALUE = 0x0001;
inline constexpr DWORD KEY_SET_VALUE = 0x0002;
inline constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr DWORD KEY_READ = 0x20019;
inline constexpr DWORD KEY_WRITE = 0x20006;
inline constexpr DWORD KEY_ALL_ACCESS = 0xF003F;

inline constexpr LONG ERROR_BADDB = 1009;               // registry.db is damaged (nothing is written to it)
inline constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;  // registry.db cannot be read or written
inline constexpr LONG ERROR_KEY_DELETED = 1018;         // the open key was deleted

// Errors: 2 missing key or value, 5 access (a write through a key opened for
// reading), 6 bad key, 87 bad argument, 234 buffer too small (the needed size
// is stored), 259 no more items, 1009, 1016 and 1018 above.
//
// Access rights are checked as asked: values are read with KEY_QUERY_VALUE,
// written and deleted with KEY_SET_VALUE, subkeys made directly below a key
// with KEY_CREATE_SUB_KEY and enumerated with KEY_ENUMERATE_SUB_KEYS;
// RegDeleteKey needs a write right on the parent. Access 0 (what the
// platform's own callers pass) gives every right, as do the predefined roots.
// Key names are at most 255 characters; an empty name in a path is refused.
LONG RegOpenKeyEx(HKEY parent, std::u16string_view subkey, DWORD access, HKEY* result);
LONG RegCreateKeyEx(HKEY parent, std::u16string_view subkey, DWORD access, HKEY* result, DWORD* disposition);
LONG RegCloseKey(HKEY key);
// `size` in: the buffer's size in bytes; out: the stored size. A null `data`
// asks only for type and size.
LONG RegQueryValueEx(HKEY key, std::u16string_view name, DWORD* type, void* data, DWORD* size);
LONG RegSetValueEx(HKEY key, std::u16string_view name, DWORD type, const void* data, DWORD size);
LONG RegDeleteValue(HKEY key, std::u16string_view name);
// Deletes the key with all its subkeys.
LONG RegDeleteKey(HKEY parent, std::u16string_view subkey);
// `name_chars` in: room in characters including the NUL; out: the length
// (also with 234, when the room was too small). Subkeys come in the order
// they were made, values in the order they were first set.
LONG RegEnumKeyEx(HKEY key, DWORD index, char16_t* name, DWORD* name_chars);
LONG RegEnumValue(HKEY key, DWORD index, char16_t* name, DWORD* name_chars, DWORD* type, void* data,
                  DWORD* data_size);
LONG RegQueryInfoKey(HKEY key, DWORD* subkeys, DWORD* max_subkey_chars, DWORD* values, DWORD* max_value_name_chars,
                     DWORD* max_value_bytes);
LONG RegFlushKey(HKEY key);

}  // namespace ce
