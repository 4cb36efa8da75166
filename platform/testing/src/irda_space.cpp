/*
 * Points the environment variable at a new folder for the object's lifetime. The old value is
 * saved before it is overwritten, so nested objects must end in reverse order.
 */
#include "ce/testing/irda_space.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace ce::test {

TempIrdaSpace::TempIrdaSpace() {
  if (const char* old = std::getenv("ORVIK_IRDA_SPACE")) previous_ = old;
  // Under /tmp: the space's socket files need short paths.
  std::string tmpl = "/tmp/orvik-ir-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) {
    std::perror("TempIrdaSpace: mkdtemp");
    std::abort();
  }
  dir_ = tmpl;
  ::setenv("ORVIK_IRDA_SPACE", dir_.c_str(), 1);
}

TempIrdaSpace::~TempIrdaSpace() {
  if (previous_) {
    ::setenv("ORVIK_IRDA_SPACE", previous_->c_str(), 1);
  } else {
    ::unsetenv("ORVIK_IRDA_SPACE");
  }
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace ce::test
