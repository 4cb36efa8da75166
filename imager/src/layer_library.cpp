// One imager hardware layer library: its traits and its exports under its
// sensor's names. The same source makes both layers: built with
// IMAGER_LAYER_MT9V022 it is snsmt9v022hw (45 exports), with
// IMAGER_LAYER_ICMEDIA it is SNSICMediaHW (43 exports).
#include "ce/module.h"
#include "layer.h"

using namespace imager;

#if defined(IMAGER_LAYER_MT9V022)
// Pastes the sensor's suffix, so IllumOn becomes IllumOnMT9V022. The suffix also keeps each export
// apart from the imager function of the plain name, which the export's body calls.
#define LAYER_NAME(base) base##MT9V022
#define LAYER_TEXT(base) #base "MT9V022"
// The export table gives this decorated text as the name of a function that is itself defined with
// C linkage, so the two are tied together only by its table entry.
#define DECORATED_CAPTURING "?ImagerCurrentlyCapturingMT9V022@@YAHXZ"
namespace imager {
// The shared layer code asks this function for whatever differs between sensors, so each build
// must define it exactly once. The values are positional and must keep the order of the Traits
// fields.
const Traits& TheTraits() {
  static const Traits traits{Sensor::kMt9v022, IMAGER_KIND_MT9V022, 10, 512, 25, 0};
  return traits;
}
}  // namespace imager
#elif defined(IMAGER_LAYER_ICMEDIA)
// This branch must define the same three macros and TheTraits as the other one, because the
// exports below are written once for both.
#define LAYER_NAME(base) base##ICMedia
#define LAYER_TEXT(base) #base "ICMedia"
#define DECORATED_CAPTURING "?ImagerCurrentlyCapturingICMedia@@YAHXZ"
namespace imager {
const Traits& TheTraits() {
  static const Traits traits{Sensor::kIcMedia, IMAGER_KIND_ICMEDIA, 5, 0, 6, 100};
  return traits;
}
}  // namespace imager
#else
#error "build with IMAGER_LAYER_MT9V022 or IMAGER_LAYER_ICMEDIA"
#endif

extern "C" {

// The first call performs start-up, under a lock. It gives 2 once the layer is ready and 0 on
// failure; after a failure the next call tries again.
int LAYER_NAME(GetHardwareDllRevision)() { return Revision(); }
// Only whole 8-byte entries count: 20 bytes make 2 entries and the last 4 are ignored. Both
// buffers must hold those entries, an unknown id is answered with 0xFFFFFFFF, and the result is 1
// in either case.
BOOL LAYER_NAME(GetImagerProperties)(const DWORD* request, DWORD* answer, DWORD bytes) {
  return ImagerProperties(request, answer, bytes);
}
// The height and the width are constants, so they can be asked before start-up.
DWORD LAYER_NAME(GetScanHeight)() { return ScanHeight(); }
DWORD LAYER_NAME(GetScanWidth)() { return ScanWidth(); }
DWORD LAYER_NAME(GetFrequencyPerFrameOfLineDataCallback)() { return LineDataCallbacksPerFrame(); }
DWORD LAYER_NAME(GetTimePerLineProcessRunthrough)() { return TimePerLineProcessRunthrough(); }
void LAYER_NAME(WaitMilliseconds)(DWORD ms) { WaitMilliseconds(ms); }
DWORD LAYER_NAME(GetRegisterSettingsForDOZExposureControl)(const void** table) { return ExposureTable(table); }
#if defined(IMAGER_LAYER_MT9V022)
// This group is written out by hand because its names do not fit LAYER_NAME: some have an
// underscore before the sensor, and the power pair is named differently in each build.
BOOL WriteIIC_MT9V022(DWORD reg, const BYTE* value) { return WriteSensor(reg, value); }
BOOL ReadIIC_MT9V022(DWORD reg, BYTE* value) { return ReadSensor(reg, value); }
BOOL WriteIIC_PSOC_MT9V022(const BYTE* bytes, DWORD count) { return WritePsoc(bytes, count); }
BOOL ReadIIC_PSOC_MT9V022(BYTE* bytes, DWORD count) { return ReadPsoc(bytes, count); }
BOOL ImagerPowerOnAndResumeMT9V022(DWORD kind) { return PowerOn(kind); }
BOOL ImagerPowerOffAndSuspendMT9V022() { return PowerOff(); }
#else
BOOL WriteIIC_ICMedia(DWORD reg, const BYTE* value) { return WriteSensor(reg, value); }
BOOL ReadIIC_ICMedia(DWORD reg, BYTE* value) { return ReadSensor(reg, value); }
BOOL ImagerPowerOnICMedia(DWORD kind) { return PowerOn(kind); }
BOOL ImagerPowerOffICMedia() { return PowerOff(); }
#endif
BOOL LAYER_NAME(ImagerPowerUp)() { return PowerUp(); }
BOOL LAYER_NAME(ImagerPowerDown)() { return PowerDown(); }
DWORD LAYER_NAME(ImagerIsPowered)() { return IsPowered(); }
DWORD LAYER_NAME(ResetTransferHardware)() { return ResetTransferHardware(); }
BOOL LAYER_NAME(InitializeVsyncProcessing)() { return InitializeVsyncProcessing(); }
BOOL LAYER_NAME(DeinitializeVsyncProcessing)() { return DeinitializeVsyncProcessing(); }
BOOL LAYER_NAME(EnableVsyncProcessing)() { return EnableVsyncProcessing(); }
BOOL LAYER_NAME(DisableVsyncProcessing)() { return DisableVsyncProcessing(); }
BOOL LAYER_NAME(RegisterVsyncNotification)(Callback cb) { return RegisterVsyncNotification(cb); }
BOOL LAYER_NAME(RegisterImageLineDataNotification)(Callback cb) { return RegisterLineDataNotification(cb); }
// Line data processing has nothing to prepare or give back, so this pair reports success even
// before start-up.
BOOL LAYER_NAME(InitializeImageLineDataProcessing)() { return 1; }
BOOL LAYER_NAME(DeinitializeImageLineDataProcessing)() { return 1; }
BOOL LAYER_NAME(EnableImageLineDataProcessing)() { return EnableLineDataProcessing(); }
BOOL LAYER_NAME(DisableImageLineDataProcessing)() { return DisableLineDataProcessing(); }
BOOL LAYER_NAME(WaitForVsync)() { return WaitForVsync(); }
BOOL LAYER_NAME(SynchronizedPowerDown)() { return SynchronizedPowerDown(); }
DWORD* LAYER_NAME(RequestSynchronizedPowerDown)() { return RequestSynchronizedPowerDown(); }
DWORD LAYER_NAME(InDownTime)() { return InDownTime(); }
int LAYER_NAME(ImagerCurrentlyCapturing)() { return CurrentlyCapturing(); }
// Gives space 1 or 2, or 0 when both are taken. The claim is a compare-and-exchange, so two
// callers cannot get the same space.
DWORD LAYER_NAME(AllocatePhysicalScanSpace)() { return AllocateScanSpace(); }
// Freeing a space that is not in use, or a number other than 1 and 2, gives 0 and changes nothing.
BOOL LAYER_NAME(FreePhysicalScanSpace)(DWORD space) { return FreeScanSpace(space); }
// Maps the space's frame buffer at the caller's address; the space must have been allocated first
// and the layer started.
BOOL LAYER_NAME(BindPhysicalMemoryToVirtualMemory)(DWORD space, void* address) { return BindScanSpace(space, address); }
// The address alone decides what is unmapped; the space number is ignored. The pages are
// decommitted, not released, so the address range stays reserved for the caller.
BOOL LAYER_NAME(UnbindPhysicalMemoryFromVirtualMemory)(DWORD space, void* address) {
  return UnbindScanSpace(space, address);
}
// Success is 2, not 1. It gives 0 when the space is not allocated or a capture is already armed.
DWORD LAYER_NAME(InitCapture)(DWORD space) { return InitCapture(space); }
// The row comes from the DMA descriptor address, at 32 bytes a row: an offset of 0xC80 gives row
// 100, and 0x3C80 gives 484, which wraps to 4.
DWORD LAYER_NAME(GetNumberOfValidRows)() { return ValidRows(); }
BOOL LAYER_NAME(IllumOn)() { return IllumOn(); }
BOOL LAYER_NAME(AimOn)() { return AimOn(); }
BOOL LAYER_NAME(IllumOff)() { return IllumOff(); }
BOOL LAYER_NAME(AimOff)() { return AimOff(); }
DWORD LAYER_NAME(IllumIsOn)() { return IllumIsOn(); }
DWORD LAYER_NAME(AimIsOn)() { return AimIsOn(); }

}  // extern "C"

namespace {

// Loading does no set-up here; that waits for the revision call. Unloading closes the wait event
// and IntensityShare and releases the register windows.
ce::BOOL LayerEntry(ce::DWORD reason) {
  if (reason == ce::DLL_PROCESS_DETACH) DetachCleanUp();
  return 1;
}

// One base name yields both the export text and the function's address, so they cannot drift
// apart. EXPORT_AS takes them separately, for names that LAYER_NAME cannot build.
#define EXPORT(base, ordinal) {LAYER_TEXT(base), ordinal, reinterpret_cast<void*>(&LAYER_NAME(base))}
#define EXPORT_AS(text, fn, ordinal) {text, ordinal, reinterpret_cast<void*>(&fn)}

}  // namespace

// Ordinals 11 and 12, the PSoC pair, stay empty in the IC Media build, so that every shared
// operation has the same ordinal in both libraries.
CE_MODULE_ENTRY(LayerEntry)
CE_MODULE_EXPORTS(
    EXPORT(GetHardwareDllRevision, 1), EXPORT(GetImagerProperties, 2), EXPORT(GetScanHeight, 3),
    EXPORT(GetScanWidth, 4), EXPORT(GetFrequencyPerFrameOfLineDataCallback, 5),
    EXPORT(GetTimePerLineProcessRunthrough, 6), EXPORT(WaitMilliseconds, 7),
    EXPORT(GetRegisterSettingsForDOZExposureControl, 8),
#if defined(IMAGER_LAYER_MT9V022)
    EXPORT_AS("WriteIIC_MT9V022", WriteIIC_MT9V022, 9), EXPORT_AS("ReadIIC_MT9V022", ReadIIC_MT9V022, 10),
    EXPORT_AS("WriteIIC_PSOC_MT9V022", WriteIIC_PSOC_MT9V022, 11),
    EXPORT_AS("ReadIIC_PSOC_MT9V022", ReadIIC_PSOC_MT9V022, 12),
    EXPORT_AS("ImagerPowerOnAndResumeMT9V022", ImagerPowerOnAndResumeMT9V022, 13),
    EXPORT_AS("ImagerPowerOffAndSuspendMT9V022", ImagerPowerOffAndSuspendMT9V022, 14),
#else
    EXPORT_AS("WriteIIC_ICMedia", WriteIIC_ICMedia, 9), EXPORT_AS("ReadIIC_ICMedia", ReadIIC_ICMedia, 10),
    EXPORT_AS("ImagerPowerOnICMedia", ImagerPowerOnICMedia, 13),
    EXPORT_AS("ImagerPowerOffICMedia", ImagerPowerOffICMedia, 14),
#endif
    EXPORT(ImagerPowerUp, 15), EXPORT(ImagerPowerDown, 16), EXPORT(ImagerIsPowered, 17),
    EXPORT(ResetTransferHardware, 18), EXPORT(InitializeVsyncProcessing, 19),
    EXPORT(DeinitializeVsyncProcessing, 20), EXPORT(EnableVsyncProcessing, 21), EXPORT(DisableVsyncProcessing, 22),
    EXPORT(RegisterVsyncNotification, 23), EXPORT(RegisterImageLineDataNotification, 24),
    EXPORT(InitializeImageLineDataProcessing, 25), EXPORT(DeinitializeImageLineDataProcessing, 26),
    EXPORT(EnableImageLineDataProcessing, 27), EXPORT(DisableImageLineDataProcessing, 28),
    EXPORT(WaitForVsync, 29), EXPORT(SynchronizedPowerDown, 30), EXPORT(RequestSynchronizedPowerDown, 31),
    EXPORT(InDownTime, 32), EXPORT_AS(DECORATED_CAPTURING, LAYER_NAME(ImagerCurrentlyCapturing), 33),
    EXPORT(AllocatePhysicalScanSpace, 34), EXPORT(FreePhysicalScanSpace, 35),
    EXPORT(BindPhysicalMemoryToVirtualMemory, 36), EXPORT(UnbindPhysicalMemoryFromVirtualMemory, 37),
    EXPORT(InitCapture, 38), EXPORT(GetNumberOfValidRows, 39), EXPORT(IllumOn, 40), EXPORT(AimOn, 41),
    EXPORT(IllumOff, 42), EXPORT(AimOff, 43), EXPORT(IllumIsOn, 44), EXPORT(AimIsOn, 45))
