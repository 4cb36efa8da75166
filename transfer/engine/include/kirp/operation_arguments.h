// What an engine operation's parameter worker stores for the handlers it
// starts: the data of the frame to send, the kinds that choose the frame,
// and where received requests and answers go. The operation fills it before
// it runs the matrix; the handlers only read it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kirp/frame.h"
#include "kirp/records.h"

namespace kirp {

struct OperationArguments {
  // The data of the request or answer to send as it goes on the wire (a
  // record, names, a text, with the NUL behind them where the frame has one).
  std::array<std::uint8_t, kMaxFrameData> data{};
  std::size_t length = 0;

  int kind = 0;                // the operation's kind or answer kind
  int value = 0;               // AnswerFileInfo's value (0 'f', 1 'n'); RequestDelete's sub-code
  std::uint8_t sub_code = 0;   // the sub-code character of the identity exchange
  std::uint8_t end_class = 0;  // the EndIndication to send
  std::uint8_t end_detail = 0;
  bool idle_text = false;      // the IdleNotice carries the data as its text
  TimeRecord time;             // the time of a time request or answer

  // Where a request received for the caller goes (the whole frame): given by
  // WaitCommand and WaitFrame only; empty while any other operation runs.
  std::span<std::uint8_t> receive_buffer;
  // Where answers go; empty when the caller wants none.
  std::span<std::uint8_t> file_info_answer;
  std::span<std::uint8_t> disk_info_answer;
  TimeRecord* time_answer = nullptr;
  std::span<std::uint8_t> id_answer;
  std::uint16_t* id_answer_length = nullptr;

  // Puts `bytes` as the data to send; false when they do not fit a frame.
  bool SetData(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > data.size()) return false;
    std::copy(bytes.begin(), bytes.end(), data.begin());
    length = bytes.size();
    return true;
  }
  std::span<const std::uint8_t> Data() const { return std::span(data.data(), length); }
};

}  // namespace kirp
