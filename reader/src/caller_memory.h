// Writing a read into the caller's buffers without letting a bad buffer take
// the process down: a write that would fault is reported instead.
#pragma once
#include <cstddef>

namespace kx {

// Copies `size` bytes to `destination` in the caller's memory; false (nothing
// or part written) when that memory cannot be written.
bool CopyToCaller(void* destination, const void* source, std::size_t size);

template <class T>
bool PutToCaller(T* destination, const T& value) {
  return CopyToCaller(destination, &value, sizeof(T));
}

}  // namespace kx
