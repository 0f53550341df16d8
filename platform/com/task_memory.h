// The task allocator: memory that crosses a component interface (out arrays,
// out buffers) is allocated with CoTaskMemAlloc by the callee and freed with
// CoTaskMemFree by the caller. One allocator for the whole process.
#pragma once

#include <cstddef>

// Null on no memory. A size of 0 returns a valid, freeable pointer.
void* CoTaskMemAlloc(size_t size);
// As realloc; null memory allocates, on failure the old block stays valid.
void* CoTaskMemRealloc(void* memory, size_t size);
// Null is fine.
void CoTaskMemFree(void* memory);
