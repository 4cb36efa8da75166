// The device client as this process's provider of device names.
#pragma once

namespace ce {

// Makes the device client (the terminal's device host) the provider of every
// device name that no other provider serves; the client is that from the
// start, and an in-process device manager that served the names hands them
// back when it goes.
void ServeDevicesThroughHost();

}  // namespace ce
