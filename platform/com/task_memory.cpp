#include "platform/com/task_memory.h"

#include <cstdlib>

// malloc behind one shared library: whichever component allocates, any other
// part of the process may free.
void* CoTaskMemAlloc(size_t size) { return std::malloc(size == 0 ? 1 : size); }

void* CoTaskMemRealloc(void* memory, size_t size) {
  return std::realloc(memory, size == 0 ? 1 : size);
}

void CoTaskMemFree(void* memory) { std::free(memory); }
