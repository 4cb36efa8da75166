// QVR1:'s stream entry points and the table that turns their indices into
// devices and open contexts (one table per loaded driver library).
#pragma once
#include "ce/stream_driver.h"

namespace qvr {

// Made when the library is loaded into a process (`older_build` says which
// build of the driver it is) and freed when it is unloaded.
bool MakeDriverSlots(bool older_build);
void FreeDriverSlots();

ce::DriverContext QVR_Init(const char16_t* registry_path, const void* bus_context);
ce::BOOL QVR_Deinit(ce::DriverContext device);
ce::DriverContext QVR_Open(ce::DriverContext device, ce::DWORD access, ce::DWORD share);
ce::BOOL QVR_Close(ce::DriverContext open);
ce::DWORD QVR_Read(ce::DriverContext open, void* buffer, ce::DWORD size);
ce::DWORD QVR_Write(ce::DriverContext open, const void* buffer, ce::DWORD size);
ce::DWORD QVR_Seek(ce::DriverContext open, ce::LONG distance, ce::DWORD method);
ce::BOOL QVR_IOControl(ce::DriverContext open, ce::DWORD code, ce::BYTE* in, ce::DWORD in_size, ce::BYTE* out,
                       ce::DWORD out_size, ce::DWORD* returned);
void QVR_PowerDown(ce::DriverContext device);
void QVR_PowerUp(ce::DriverContext device);

}  // namespace qvr
