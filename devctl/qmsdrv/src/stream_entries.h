// QMS1:'s stream entry points, which the device manager finds by name.
#pragma once
#include "ce/stream_driver.h"

namespace qmsdrv {

// The one value that is both the device context and every open handle.
inline constexpr ce::DriverContext kQmsContext = 0x514D5331;  // "QMS1"

ce::DriverContext QMS_Init(const char16_t* registry_path, const void* bus_context);
ce::BOOL QMS_Deinit(ce::DriverContext device);
ce::DriverContext QMS_Open(ce::DriverContext device, ce::DWORD access, ce::DWORD share);
ce::BOOL QMS_Close(ce::DriverContext open);
ce::DWORD QMS_Read(ce::DriverContext open, void* buffer, ce::DWORD size);
ce::DWORD QMS_Write(ce::DriverContext open, const void* buffer, ce::DWORD size);
ce::DWORD QMS_Seek(ce::DriverContext open, ce::LONG distance, ce::DWORD method);
ce::BOOL QMS_IOControl(ce::DriverContext open, ce::DWORD code, ce::BYTE* in, ce::DWORD in_size, ce::BYTE* out,
                       ce::DWORD out_size, ce::DWORD* returned);
void QMS_PowerDown(ce::DriverContext device);
void QMS_PowerUp(ce::DriverContext device);

}  // namespace qmsdrv
