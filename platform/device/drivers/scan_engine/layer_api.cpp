/*
 * Fills a LayerApi with function pointers looked up by export name. The revision export that
 * resolves decides the sensor family, and with it the suffix and the family's own entries. Finder
 * makes the remaining lookups and remembers a failure, so one check at the end decides whether the
 * table is handed over.
 */
#include "layer_api.h"

namespace ce::scan {

namespace {

// Looks up one export per call. With suffix "ICMedia", "IllumOn" is sought as "IllumOnICMedia". It
// keeps a reference to the resolver, so it must not outlive it.
struct Finder {
  const std::function<void*(const std::string&)>& resolve;
  std::string suffix;
  std::string missing;
  template <class Fn>
  void operator()(Fn& fn, const std::string& name, bool with_suffix = true) {
    const std::string full = with_suffix ? name + suffix : name;
    // The cast checks nothing: the member's signature in LayerApi must match the export, or the
    // later call goes wrong.
    fn = reinterpret_cast<Fn>(resolve(full));
    // Later lookups still run after a miss, but the first missing name is the one reported.
    if (!fn && missing.empty()) missing = full;
  }
};

}  // namespace

bool ResolveLayer(const std::function<void*(const std::string&)>& resolve, LayerApi* api, std::string* why) {
  LayerApi a;
  // Tried first, so a library with both revision exports is treated as MT9V022.
  if (resolve("GetHardwareDllRevisionMT9V022")) {
    a.mt9v022 = true;
  } else if (!resolve("GetHardwareDllRevisionICMedia")) {
    if (why) *why = "no imager hardware layer";
    return false;
  }
  Finder f{resolve, a.mt9v022 ? "MT9V022" : "ICMedia", {}};
  f(a.revision, "GetHardwareDllRevision");
  f(a.properties, "GetImagerProperties");
  f(a.scan_height, "GetScanHeight");
  f(a.scan_width, "GetScanWidth");
  f(a.line_callbacks_per_frame, "GetFrequencyPerFrameOfLineDataCallback");
  f(a.time_per_line, "GetTimePerLineProcessRunthrough");
  f(a.wait_ms, "WaitMilliseconds");
  f(a.exposure_table, "GetRegisterSettingsForDOZExposureControl");
  // These names already carry the sensor name, so no suffix is added. The PSOC pointers stay null
  // for ICMedia; callers must test mt9v022 before using them.
  if (a.mt9v022) {
    f(a.write_sensor, "WriteIIC_MT9V022", false);
    f(a.read_sensor, "ReadIIC_MT9V022", false);
    f(a.write_psoc, "WriteIIC_PSOC_MT9V022", false);
    f(a.read_psoc, "ReadIIC_PSOC_MT9V022", false);
    f(a.power_on, "ImagerPowerOnAndResumeMT9V022", false);
    f(a.power_off, "ImagerPowerOffAndSuspendMT9V022", false);
  } else {
    f(a.write_sensor, "WriteIIC_ICMedia", false);
    f(a.read_sensor, "ReadIIC_ICMedia", false);
    f(a.power_on, "ImagerPowerOnICMedia", false);
    f(a.power_off, "ImagerPowerOffICMedia", false);
  }
  f(a.power_up, "ImagerPowerUp");
  f(a.power_down, "ImagerPowerDown");
  f(a.is_powered, "ImagerIsPowered");
  f(a.reset_transfer, "ResetTransferHardware");
  f(a.init_vsync, "InitializeVsyncProcessing");
  f(a.deinit_vsync, "DeinitializeVsyncProcessing");
  f(a.enable_vsync, "EnableVsyncProcessing");
  f(a.disable_vsync, "DisableVsyncProcessing");
  f(a.register_vsync, "RegisterVsyncNotification");
  f(a.register_line_data, "RegisterImageLineDataNotification");
  f(a.init_line_data, "InitializeImageLineDataProcessing");
  f(a.deinit_line_data, "DeinitializeImageLineDataProcessing");
  f(a.enable_line_data, "EnableImageLineDataProcessing");
  f(a.disable_line_data, "DisableImageLineDataProcessing");
  f(a.wait_for_vsync, "WaitForVsync");
  f(a.synchronized_power_down, "SynchronizedPowerDown");
  f(a.request_power_down, "RequestSynchronizedPowerDown");
  f(a.in_down_time, "InDownTime");
  // The decorated name holds the sensor name in its middle, so both spellings are given whole.
  f(a.capturing, a.mt9v022 ? "?ImagerCurrentlyCapturingMT9V022@@YAHXZ" : "?ImagerCurrentlyCapturingICMedia@@YAHXZ",
    false);
  f(a.allocate, "AllocatePhysicalScanSpace");
  f(a.free_space, "FreePhysicalScanSpace");
  f(a.bind, "BindPhysicalMemoryToVirtualMemory");
  f(a.unbind, "UnbindPhysicalMemoryFromVirtualMemory");
  f(a.init_capture, "InitCapture");
  f(a.valid_rows, "GetNumberOfValidRows");
  f(a.illum_on, "IllumOn");
  f(a.aim_on, "AimOn");
  f(a.illum_off, "IllumOff");
  f(a.aim_off, "AimOff");
  f(a.illum_is_on, "IllumIsOn");
  f(a.aim_is_on, "AimIsOn");
  // On failure *api is left untouched, never half filled.
  if (!f.missing.empty()) {
    if (why) *why = "the layer lacks " + f.missing;
    return false;
  }
  *api = a;
  return true;
}

}  // namespace ce::scan
