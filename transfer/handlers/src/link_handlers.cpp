// Bringing the link up and down.
#include "handlers.h"
#include "kirp/engine_handlers.h"

namespace kirp::handlers {

namespace {
int NoLink(Engine& e) { return Fail(e, EsLink, kLinkCannotOpen); }
}  // namespace

int LinkInit(Engine& e) {
  if (e.Link() == nullptr) return NoLink(e);
  const int result = e.Link()->Open();
  if (result == 0) {
    // Reached only when the open succeeded; after a failure the phase and receive mode stay as
    // they were.
    e.phase = DataLinkPhase;
    e.receive_mode = kReceiveNothing;
  }
  return result;
}

int LinkOpen(Engine& e) {
  RecordLast(e);
  e.receive_mode = kReceiveNothing;
  const int role = e.link_settings.link.role;
  e.phase = role == kRoleInitiate ? DataLinkPhase : WaitEventPhase;
  // One below the first number, since the counter is raised before use and 255 wraps to 0.
  e.send_sequence = 255;
  if (e.Link() == nullptr) return NoLink(e);
  return e.Link()->Connect(role);
}

int LinkClose(Engine& e) {
  e.phase = DataLinkPhase;
  e.receive_mode = kReceiveNothing;
  if (e.Link() != nullptr) e.Link()->Close();
  // Runs even without a link, so a transfer that stopped halfway leaves no file open. A failed
  // close is not reported.
  CloseEngineFiles(e);
  return 0;
}

}  // namespace kirp::handlers
