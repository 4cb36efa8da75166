// What an imager hardware layer does, behind its exports (layer_library.cpp
// gives each operation the export names of its sensor). Every operation that
// reaches the hardware refuses (FALSE, 0) while the layer has not started.
#pragma once
#include "layer_state.h"

namespace imager {

// ---- start-up, queries, unload ----
// The revision (2) after a successful start-up, which runs only once; 0 when
// start-up failed (the layer then holds nothing).
int Revision();
BOOL ImagerProperties(const DWORD* request, DWORD* answer, DWORD request_bytes);
DWORD ScanHeight();
DWORD ScanWidth();
DWORD LineDataCallbacksPerFrame();
DWORD TimePerLineProcessRunthrough();
void WaitMilliseconds(DWORD ms);
void DetachCleanUp();

// ---- sensor access and power ----
// The exposure registers table and its number of entries.
DWORD ExposureTable(const void** table);
BOOL WriteSensor(DWORD reg, const BYTE* value);  // MT9V022: 2 bytes, low first; IC Media: 1 byte
BOOL ReadSensor(DWORD reg, BYTE* value);
BOOL WritePsoc(const BYTE* bytes, DWORD count);
BOOL ReadPsoc(BYTE* bytes, DWORD count);
BOOL PowerOn(DWORD kind);
BOOL PowerOff();
BOOL PowerUp();
BOOL PowerDown();
DWORD IsPowered();
DWORD ResetTransferHardware();

// ---- vsync ----
BOOL InitializeVsyncProcessing();
BOOL DeinitializeVsyncProcessing();
BOOL EnableVsyncProcessing();
BOOL DisableVsyncProcessing();
BOOL RegisterVsyncNotification(Callback callback);
BOOL RegisterLineDataNotification(Callback callback);
BOOL EnableLineDataProcessing();
BOOL DisableLineDataProcessing();
BOOL WaitForVsync();
BOOL SynchronizedPowerDown();
DWORD* RequestSynchronizedPowerDown();
DWORD InDownTime();
BOOL CurrentlyCapturing();

// ---- capture memory ----
// Fills the scan-space table and writes both descriptor chains (start-up).
bool BuildChains();
DWORD AllocateScanSpace();
BOOL FreeScanSpace(DWORD space);
BOOL BindScanSpace(DWORD space, void* address);
BOOL UnbindScanSpace(DWORD space, void* address);
DWORD InitCapture(DWORD space);
DWORD ValidRows();
// Restarts a stalled channel with one burst into the armed space (vsync thread).
void RecoveryTransfer();

// ---- lights and clocks ----
BOOL IllumOn();
BOOL AimOn();
BOOL IllumOff();
BOOL AimOff();
DWORD IllumIsOn();
DWORD AimIsOn();
// Power handling's path to the clock-enable register: the kernel's fixed
// address, no lock.
void ClockBitsDirect(DWORD bits, bool on);
// Vsync processing's path: the named mutex CLKBITS around each change.
BOOL ClockBitsShared(DWORD bits, bool on);

}  // namespace imager
