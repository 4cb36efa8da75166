// EndStatus: how a run or an operation ended. A 16-bit word, class in the
// high byte and detail in the low byte, plus a flag that it was taken over
// from the peer's EndIndication (the flag never goes on the wire). The
// EndIndication frame carries it detail first, class second.
#pragma once
#include <array>
#include <cstdint>

namespace kirp {

// Classes.
inline constexpr std::uint8_t EsNormal = 0x00;
inline constexpr std::uint8_t EsProtocol = 0x01;
inline constexpr std::uint8_t EsFile = 0x02;      // the platform's error number 18 or below
inline constexpr std::uint8_t EsFileHigh = 0x03;  // the platform's error number above 18
inline constexpr std::uint8_t EsWriteProtected = 0x04;
inline constexpr std::uint8_t EsParameter = 0x0F;
inline constexpr std::uint8_t EsLink = 0xA0;
inline constexpr std::uint8_t EsHostCodeFirst = 0xDC;
inline constexpr std::uint8_t EsHostCodeLast = 0xF7;
inline constexpr std::uint8_t EsKeyStop = 0xF8;

// Details of EsProtocol.
inline constexpr std::uint8_t kProtoUnknownKind = 0;
inline constexpr std::uint8_t kProtoBadTransferAnswer = 1;
inline constexpr std::uint8_t kProtoAppendNotRenamed = 2;
inline constexpr std::uint8_t kProtoCheckWrong = 3;
inline constexpr std::uint8_t kProtoNotExpected = 4;
inline constexpr std::uint8_t kProtoSequenceWrong = 5;
inline constexpr std::uint8_t kProtoDataNotValid = 7;
inline constexpr std::uint8_t kProtoTimeOut = 8;
inline constexpr std::uint8_t kProtoFrameTooLong = 16;
inline constexpr std::uint8_t kProtoRootRefused = 20;
inline constexpr std::uint8_t kProtoBadDateTime = 22;
inline constexpr std::uint8_t kProtoBadDate = 23;
inline constexpr std::uint8_t kProtoBadTime = 24;

// Details of EsParameter.
inline constexpr std::uint8_t kParamEventNotExpected = 0x00;
inline constexpr std::uint8_t kParamWaitWithInitiate = 0x01;
inline constexpr std::uint8_t kParamNotValid = 0x81;
inline constexpr std::uint8_t kParamBufferTooSmall = 0x82;
inline constexpr std::uint8_t kParamWrongReceiveKind = 0x83;

// Details of EsLink.
inline constexpr std::uint8_t kLinkCannotOpen = 0x10;
inline constexpr std::uint8_t kLinkLost = 0x20;
inline constexpr std::uint8_t kLinkConnectTimeOut = 0x30;

// Whole words that several modules name.
inline constexpr std::uint16_t kStatusSuccess = 0x0000;
inline constexpr std::uint16_t kStatusTimeOut = 0x0108;
inline constexpr std::uint16_t kStatusNoFileMatched = 0x0202;
inline constexpr std::uint16_t kStatusWindowsFolderRefused = 0x0210;
inline constexpr std::uint16_t kStatusWriteProtected = 0x0400;
inline constexpr std::uint16_t kStatusParameterNotValid = 0x0F81;
inline constexpr std::uint16_t kStatusLinkCannotOpen = 0xA010;
inline constexpr std::uint16_t kStatusLinkLost = 0xA020;
inline constexpr std::uint16_t kStatusConnectTimeOut = 0xA030;
inline constexpr std::uint16_t kStatusKeyStop = 0xF800;

struct EndStatus {
  std::uint8_t cls = EsNormal;
  std::uint8_t detail = 0;
  bool peer = false;

  std::uint16_t Value() const { return static_cast<std::uint16_t>((cls << 8) | detail); }
  // The last one set wins.
  void Set(std::uint8_t new_class, std::uint8_t new_detail, bool from_peer = false) {
    cls = new_class;
    detail = new_detail;
    peer = from_peer;
  }
  void Set(std::uint16_t value, bool from_peer = false) {
    Set(static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value), from_peer);
  }
  void Clear() { Set(EsNormal, 0, false); }
};

// The status of a failed file step: class 3 when the platform's error number
// is above 18, else class 2; the detail is the error's low byte.
std::uint16_t FileErrorStatus(std::uint32_t platform_error);

// The five groups an EndIndication falls into by its class, the same for
// sending and for receiving.
enum class EndGroup {
  kNormal,    // class 0 or a host code 0xDC..0xF7
  kKeyStop,   // 0xF8
  kProtocol,  // class 1
  kFile,      // classes 2 to 4
  kOther,     // every other class (handled like a protocol error when received)
};
EndGroup GroupOfClass(std::uint8_t cls);

// The data of an EndIndication: detail, then class.
inline std::array<std::uint8_t, 2> PackEndIndication(std::uint8_t cls, std::uint8_t detail) { return {detail, cls}; }

}  // namespace kirp
