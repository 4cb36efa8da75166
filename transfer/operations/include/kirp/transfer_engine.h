// The protocol engine as KIRP_MRL runs it: the engine core with every
// handler in its matrix and the receiving side's file writer installed.
#pragma once
#include "kirp/engine.h"
#include "kirp/engine_handlers.h"

namespace kirp {

class TransferEngine : public Engine {
 public:
  TransferEngine(StatusLog& log, TransferFlags& flags) : Engine(EngineMatrix(), log, flags) {
    write_received_data = &WriteReceivedData;
  }
};

}  // namespace kirp
