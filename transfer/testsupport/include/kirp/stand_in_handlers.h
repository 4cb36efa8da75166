// Small stand-ins for the engine's handlers, for the tests of the engine core
// and of the links: they move the phases and receive modes as the protocol
// does, without files, and record the events they ran for and the file bytes
// they were given (one record per test process; ResetStandIns clears it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kirp/engine.h"

namespace kirp {

// ApBuzzerRequestSend sends its request; HtWaitCommand and HtFileReceive set
// their reading modes; every request received is handed out as its event
// number (PcIdleNoticeReceive as 8); every answer received ends the command;
// file data goes to StandInWrite until a marker other than 0xF0; an
// EndIndication takes the peer's status and gives 1.
EventHandlers StandInHandlers();
// Stand-ins that keep reading whatever comes: every received frame asks for
// the next one (file data with the next sequence number); nothing is sent.
EventHandlers KeepReadingHandlers();
// A ReceivedDataWriter that records the bytes.
int StandInWrite(Engine& engine, const std::uint8_t* bytes, std::size_t count);

void ResetStandIns();
std::vector<int> StandInDispatched();
std::vector<std::uint8_t> StandInWritten();

}  // namespace kirp
