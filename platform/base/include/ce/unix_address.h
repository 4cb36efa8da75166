// The address of a Unix socket file, as the platform's services that talk
// over Unix sockets (the device host, the window endpoints, the infrared
// medium) bind and connect to it.
#pragma once
#include <sys/socket.h>
#include <sys/un.h>

#include <string_view>

namespace ce {

// Fills `addr` (and `len`, the address's length, when given) for the socket
// file at `path`; false, with `addr` cleared, when the path does not fit.
bool FillUnixAddress(std::string_view path, sockaddr_un* addr, socklen_t* len = nullptr);

}  // namespace ce
