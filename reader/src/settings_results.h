// The result of a settings save or load.
#pragma once

namespace kx {

// The first recorded result, in section-number order, that is neither 0 nor
// -1; 0 when there is none.
template <class Results>
int FirstFailure(const Results& results) {
  for (int r : results)
    if (r != 0 && r != -1) return r;
  return 0;
}

}  // namespace kx
