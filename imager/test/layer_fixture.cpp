/*
 * Loads one hardware layer into a simulated terminal and calls its exports by name. The sensor
 * setting is made before the board is taken, and kernel mode is on before the module loads.
 * Teardown runs the other way: vsync processing and power go down through the still loaded module,
 * and the thread's mode is put back last because the power calls need it.
 */
#include "layer_fixture.h"

#include "ce/text.h"

namespace imager::testing {

LayerFixture::LayerFixture(const std::string& library, const std::string& sensor)
    : mt9v022_(library == "snsmt9v022hw") {
  term.SetConf("imager.sensor", sensor);
  board = ce::board::Board::Current();
  kernel_was_ = ce::SetKMode(1);
  module_ = ce::LoadLibrary(ce::Utf8ToUtf16(library + ".dll"));
}

LayerFixture::~LayerFixture() {
  if (module_) {
    // What a test left running goes as the driver would take it down.
    if (Resolve("DeinitializeVsyncProcessing")) Call("DeinitializeVsyncProcessing");
    PowerOff();
    ce::FreeLibrary(module_);
  }
  ce::SetKMode(kernel_was_);
}

void* LayerFixture::Resolve(const std::string& base) const {
  // The suffixed name is tried first, then `base` as given, so full names work too. Null when
  // neither exists, which is why the destructor asks before it calls.
  void* f = ce::GetProcAddress(module_, base + (mt9v022_ ? "MT9V022" : "ICMedia"));
  return f ? f : ce::GetProcAddress(module_, base);
}

BOOL LayerFixture::PowerOn(DWORD kind) const {
  return Export<BOOL (*)(DWORD)>(mt9v022_ ? "ImagerPowerOnAndResumeMT9V022" : "ImagerPowerOnICMedia")(kind);
}

BOOL LayerFixture::PowerOff() const {
  return Export<BOOL (*)()>(mt9v022_ ? "ImagerPowerOffAndSuspendMT9V022" : "ImagerPowerOffICMedia")();
}

ce::board::ImagerBoardState LayerFixture::Board() const {
  return board->Read([](ce::board::BoardState& s) { return s.imager; });
}

DWORD LayerFixture::Register(DWORD kernel_address) const {
  return ce::READ_REGISTER_ULONG(static_cast<volatile DWORD*>(ce::StaticKernelAddress(kernel_address)));
}

void LayerFixture::SetRegister(DWORD kernel_address, DWORD value) const {
  ce::WRITE_REGISTER_ULONG(static_cast<volatile DWORD*>(ce::StaticKernelAddress(kernel_address)), value);
}

}  // namespace imager::testing
