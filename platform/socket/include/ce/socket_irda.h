// The IrDA family of the socket API (AF_IRDA, SOCK_STREAM) over the simulated
// infrared medium (ce/irda_medium.h): addresses, and the IrLMP options of level SOL_IRLMP.
//
//   getsockopt IRLMP_ENUMDEVICES  DEVICELIST: the devices in range (as many
//                                 as the buffer holds; numDevice 0 for none)
//   getsockopt IRLMP_IAS_QUERY    IAS_QUERY: device id, class and attribute
//                                 in; type and value out (type
//                                 IAS_ATTRIB_NO_CLASS or IAS_ATTRIB_NO_ATTRIB
//                                 when the device has none)
//   setsockopt IRLMP_IAS_SET      IAS_SET: an attribute of this device's IAS,
//                                 for as long as the socket is open
//   getsockopt IRLMP_SEND_PDU_LEN int: the largest piece one send takes on
//                                 the connected socket
//   setsockopt IRLMP_9WIRE_MODE   int 1: IrCOMM nine-wire mode, before bind
//                                 or connect (WSAENOPROTOOPT where the stack
//                                 lacks it); a send then may not exceed the
//                                 send PDU size (WSAEMSGSIZE)
//
// A socket bound to a service name ("IrDA:IrCOMM") publishes its LSAP
// selector in the device's IAS (class = the service name, attribute
// "IrDA:TinyTP:LsapSel"); connect takes the device id and either a service
// name or "LSAP-SEL<n>".
#pragma once
#include <cstdint>

#include "ce/socket.h"

namespace ce {

inline constexpr int SOL_IRLMP = 0xFF;
inline constexpr int IRLMP_ENUMDEVICES = 0x10;
inline constexpr int IRLMP_IAS_SET = 0x11;
inline constexpr int IRLMP_IAS_QUERY = 0x12;
inline constexpr int IRLMP_SEND_PDU_LEN = 0x13;
inline constexpr int IRLMP_9WIRE_MODE = 0x16;

inline constexpr std::uint32_t IAS_ATTRIB_NO_ATTRIB = 0x00;
inline constexpr std::uint32_t IAS_ATTRIB_INT = 0x01;
inline constexpr std::uint32_t IAS_ATTRIB_OCTETSEQ = 0x02;
inline constexpr std::uint32_t IAS_ATTRIB_STR = 0x03;
inline constexpr std::uint32_t IAS_ATTRIB_NO_CLASS = 0x10;

struct SOCKADDR_IRDA {
  std::uint16_t irdaAddressFamily;  // AF_IRDA
  std::uint8_t irdaDeviceID[4];     // the device id, least significant byte first; 0 for this device
  char irdaServiceName[25];         // NUL-padded
};

struct IRDA_DEVICE_INFO {
  std::uint8_t irdaDeviceID[4];
  char irdaDeviceName[22];  // the nickname, NUL-padded
  std::uint8_t irdaDeviceHints1;
  std::uint8_t irdaDeviceHints2;
  std::uint8_t irdaCharSet;
};

struct DEVICELIST {
  std::uint32_t numDevice;
  IRDA_DEVICE_INFO Device[1];  // numDevice entries, as many as the buffer has room for
};
// Room for a list of n devices.
inline constexpr int DeviceListSize(int n) {
  return static_cast<int>(sizeof(DEVICELIST) + (n > 1 ? n - 1 : 0) * sizeof(IRDA_DEVICE_INFO));
}

union IAS_ATTRIBUTE_VALUE {
  std::int32_t irdaAttribInt;
  struct {
    std::uint32_t Len;
    std::uint8_t OctetSeq[1024];
  } irdaAttribOctetSeq;
  struct {
    std::uint32_t Len;
    std::uint32_t CharSet;
    std::uint8_t UsrStr[256];
  } irdaAttribUsrStr;
};

struct IAS_QUERY {
  std::uint8_t irdaDeviceID[4];
  char irdaClassName[64];
  char irdaAttribName[256];
  std::uint32_t irdaAttribType;
  IAS_ATTRIBUTE_VALUE irdaAttribute;
};

struct IAS_SET {
  char irdaClassName[64];
  char irdaAttribName[256];
  std::uint32_t irdaAttribType;
  IAS_ATTRIBUTE_VALUE irdaAttribute;
};

// A device id as the medium keeps it, and back.
inline std::uint32_t IrdaDeviceId(const std::uint8_t (&id)[4]) {
  return static_cast<std::uint32_t>(id[0]) | static_cast<std::uint32_t>(id[1]) << 8 |
         static_cast<std::uint32_t>(id[2]) << 16 | static_cast<std::uint32_t>(id[3]) << 24;
}
inline void SetIrdaDeviceId(std::uint8_t (&id)[4], std::uint32_t value) {
  for (int i = 0; i < 4; ++i) id[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace ce
