/*
 * Builds the process's single ReaderState on the first State() call.
 */
#include "reader_state.h"

namespace kx {

ReaderState& State() {
  static ReaderState state;
  return state;
}

}  // namespace kx
