#include "decoder_kit.h"

#include <mutex>

#include "ce/module.h"

namespace kx {

namespace {

// One instance arises for each argument list in the operation table. The arguments are ignored, so
// output pointers are left unwritten and a caller must look at the result before using them.
template <class... Args>
int AnswerKitMissing(Args...) {
  return ce::decoderkit::kResultDriverMissing;
}

template <class... Args>
void SetMissing(int (*&fn)(Args...)) {
  fn = &AnswerKitMissing<Args...>;
}

// Leaves fn as it was when the ordinal is not found. Fn comes from the type written in the
// operation list, and the cast takes that type on trust: a wrong type there compiles and fails
// only when the operation is called.
template <class Fn>
bool BindOrdinal(ce::HMODULE module, std::uint32_t ordinal, Fn& fn) {
  void* address = ce::GetProcAddressByOrdinal(module, ordinal);
  if (!address) return false;
  fn = reinterpret_cast<Fn>(address);
  return true;
}

// A table whose every operation answers 11.
KitCalls MissingKitCalls() {
  KitCalls calls{};
#define KX_KIT_MISSING(member, ordinal, type) SetMissing(calls.member);
  KX_DECODER_KIT_OPERATIONS(KX_KIT_MISSING)
#undef KX_KIT_MISSING
  return calls;
}

struct Binding {
  std::mutex lock;
  ce::HMODULE module = nullptr;
  bool tried = false;  // a failed binding is not tried again on every call
  KitCalls calls = MissingKitCalls();
};

// The function-local static is built on first use, and the language makes that happen once even if
// several threads arrive together. Being built on demand, it also works for calls made during
// another file's static initialisation.
Binding& TheBinding() {
  static Binding b;
  return b;
}

// The caller must hold b.lock. An existing binding is kept as it is, so repeated calls load the
// library once and one release is enough.
bool BindLocked(Binding& b) {
  if (b.module) return true;
  // Set before the load, so that each failing way out below is remembered by Kit().
  b.tried = true;
  ce::HMODULE module = ce::LoadLibrary(u"oemDecodeCE.dll");
  if (!module) return false;
  KitCalls calls{};
  bool all = true;
// The lookup stands left of &&, so it runs for every operation even after one was missing. The
// results go into a local table, not into the shared one.
#define KX_KIT_BIND(member, ordinal, type) all = BindOrdinal(module, ordinal, calls.member) && all;
  KX_DECODER_KIT_OPERATIONS(KX_KIT_BIND)
#undef KX_KIT_BIND
  if (!all) {
    ce::FreeLibrary(module);
    return false;
  }
  b.module = module;
  b.calls = calls;
  return true;
}

}  // namespace

// Does not look at tried, so an explicit attach makes a new attempt even where an earlier one
// failed.
bool BindDecoderKit() {
  Binding& b = TheBinding();
  std::lock_guard g(b.lock);
  return BindLocked(b);
}

void ReleaseDecoderKit() {
  Binding& b = TheBinding();
  std::lock_guard g(b.lock);
  if (b.module) ce::FreeLibrary(b.module);
  b.module = nullptr;
  // Lets the next Kit() call load the library afresh, also after a failed attempt.
  b.tried = false;
  b.calls = MissingKitCalls();
}

const KitCalls& Kit() {
  Binding& b = TheBinding();
  std::lock_guard g(b.lock);
  if (!b.module && !b.tried) BindLocked(b);
  return b.calls;
}

}  // namespace kx
