// Waiting for a host descriptor.
#pragma once

namespace ce::irda {

// Waits up to `timeout_ms` (0 looks once) for `events` (poll bits) on `fd`;
// true when one of them, a hang-up or an error is there.
bool WaitFd(int fd, short events, int timeout_ms);

}  // namespace ce::irda
