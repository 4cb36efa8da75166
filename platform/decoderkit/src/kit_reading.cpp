// Reading: one code (the one nearest the aimer) or every code in view.
#include <cstring>

#include "kit_exports.h"
#include "kit_state.h"

namespace ce::decoderkit {

extern "C" {

int KitWaitForDecode(u32 time_limit, u8* buffer, u8* code_letter, u8* aim_letter, u8* modifier, u16* length,
                     KitKeepGoingFn keep_going) {
  // keep_going is not tested here; it goes to kit.Read as given. The outputs are zeroed next, so a
  // read that ends without a code leaves length 0.
  if (!buffer || !code_letter || !aim_letter || !modifier || !length) return kResultBadParameter;
  *code_letter = *aim_letter = *modifier = 0;
  *length = 0;
  Kit& kit = Kit::Get();
  const std::uint64_t start = NowMs();
  return kit.Read(time_limit, keep_going, false, [&](const GrayImage& frame, std::vector<KitRead>& reads) {
    const KitRead* r = NearestCentre(reads, frame.width, frame.height);
    // No code to choose in this frame: -1 hands control back to kit.Read without a result.
    if (!r) return -1;
    std::memcpy(buffer, r->message.data(), r->message.size());
    // The buffer needs one byte more than the message; `length` leaves this terminator out.
    buffer[r->message.size()] = 0;
    *code_letter = static_cast<u8>(r->code_letter);
    *aim_letter = static_cast<u8>(r->aim_letter);
    *modifier = static_cast<u8>(r->aim_modifier);
    *length = static_cast<u16>(r->message.size());
    kit.RememberRead(frame, *r, static_cast<u32>(NowMs() - start));
    return kResultSuccess;
  });
}

int KitWaitForMultipleDecodes(u32 time_limit, KitPerCodeFn per_code, KitKeepGoingFn keep_going) {
  if (!per_code) return kResultBadParameter;
  Kit& kit = Kit::Get();
  const std::uint64_t start = NowMs();
  return kit.Read(time_limit, keep_going, true, [&](const GrayImage& frame, std::vector<KitRead>& reads) {
    for (const KitRead& r : reads) {
      KitCodeRecord record{};
      // Points into the read's own string, so the callback must copy what it wants to keep.
      record.message = reinterpret_cast<const u8*>(r.message.data());
      record.code_letter = static_cast<u8>(r.code_letter);
      record.aim_letter = static_cast<u8>(r.aim_letter);
      record.aim_modifier = static_cast<u8>(r.aim_modifier);
      record.length = static_cast<u16>(r.message.size());
      // Done before the callback, so this code is already the remembered one while the callback
      // runs.
      kit.RememberRead(frame, r, static_cast<u32>(NowMs() - start));
      if (per_code(&record) == 0) return kResultSuccess;
    }
    // Reached when no callback returned 0, also for an empty list.
    return -1;
  });
}

int KitGetDecodeTime(u32* milliseconds) {
  if (!milliseconds) return kResultBadParameter;
  *milliseconds = Kit::Get().LastReadMilliseconds();
  return kResultSuccess;
}

int KitGetMaxMessageChars(u16* chars) {
  if (!chars) return kResultBadParameter;
  *chars = kMaxMessageBytes;
  return kResultSuccess;
}

}  // extern "C"

}  // namespace ce::decoderkit
