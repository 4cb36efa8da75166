// One control code sent to a device of the test's terminal (a stand-in
// driver in a running device host, or one served in the process), for what
// a test reads back: a stand-in's requests or description.
//
//   EXPECT_NE(ce::test::DeviceControl(u"LED1:", ce::STANDIN_CODE_REQUESTS).find("update 1"), std::string::npos);
#pragma once
#include <string>
#include <vector>

#include "ce/types.h"

namespace ce::test {

// The output the device returned, or "cannot open" / "refused". `in` is sent
// as 32-bit words.
std::string DeviceControl(const char16_t* device, DWORD code, const std::vector<DWORD>& in = {});

}  // namespace ce::test
