// The exports of an imager hardware layer, as the imaging engine driver
// finds them by name in the library that fits its sensor ("MT9V022" or
// "ICMedia" ends each name; one is published under its decorated name).
// Every argument and result is 32 bits wide, but for the addresses: the
// bound frame buffer, the exposure table and the power-down word.
#pragma once
#include <functional>
#include <string>

#include "ce/types.h"

namespace ce::scan {

using LayerCallback = void (*)();

struct LayerApi {
  bool mt9v022 = false;
  int (*revision)() = nullptr;
  BOOL (*properties)(const DWORD* request, DWORD* answer, DWORD bytes) = nullptr;
  DWORD (*scan_height)() = nullptr;
  DWORD (*scan_width)() = nullptr;
  DWORD (*line_callbacks_per_frame)() = nullptr;
  DWORD (*time_per_line)() = nullptr;
  void (*wait_ms)(DWORD) = nullptr;
  DWORD (*exposure_table)(const void** table) = nullptr;
  BOOL (*write_sensor)(DWORD reg, const BYTE* value) = nullptr;
  BOOL (*read_sensor)(DWORD reg, BYTE* value) = nullptr;
  BOOL (*write_psoc)(const BYTE* bytes, DWORD count) = nullptr;  // MT9V022 only
  BOOL (*read_psoc)(BYTE* bytes, DWORD count) = nullptr;         // MT9V022 only
  BOOL (*power_on)(DWORD kind) = nullptr;
  BOOL (*power_off)() = nullptr;
  BOOL (*power_up)() = nullptr;
  BOOL (*power_down)() = nullptr;
  DWORD (*is_powered)() = nullptr;
  DWORD (*reset_transfer)() = nullptr;
  BOOL (*init_vsync)() = nullptr;
  BOOL (*deinit_vsync)() = nullptr;
  BOOL (*enable_vsync)() = nullptr;
  BOOL (*disable_vsync)() = nullptr;
  BOOL (*register_vsync)(LayerCallback) = nullptr;
  BOOL (*register_line_data)(LayerCallback) = nullptr;
  BOOL (*init_line_data)() = nullptr;
  BOOL (*deinit_line_data)() = nullptr;
  BOOL (*enable_line_data)() = nullptr;
  BOOL (*disable_line_data)() = nullptr;
  BOOL (*wait_for_vsync)() = nullptr;
  BOOL (*synchronized_power_down)() = nullptr;
  DWORD* (*request_power_down)() = nullptr;
  DWORD (*in_down_time)() = nullptr;
  int (*capturing)() = nullptr;
  DWORD (*allocate)() = nullptr;
  BOOL (*free_space)(DWORD) = nullptr;
  BOOL (*bind)(DWORD, void*) = nullptr;
  BOOL (*unbind)(DWORD, void*) = nullptr;
  DWORD (*init_capture)(DWORD) = nullptr;
  DWORD (*valid_rows)() = nullptr;
  BOOL (*illum_on)() = nullptr;
  BOOL (*aim_on)() = nullptr;
  BOOL (*illum_off)() = nullptr;
  BOOL (*aim_off)() = nullptr;
  DWORD (*illum_is_on)() = nullptr;
  DWORD (*aim_is_on)() = nullptr;
};

// Finds every export the driver uses; false (with the missing name) when the
// library lacks one.
bool ResolveLayer(const std::function<void*(const std::string&)>& resolve, LayerApi* api, std::string* why);

}  // namespace ce::scan
