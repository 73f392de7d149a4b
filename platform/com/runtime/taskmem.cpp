/*
 * Backs COM task memory with the C heap, rounding zero sizes to one byte.
 */
#include <cstdlib>

#include "com/classreg.h"

void* CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }

void* CoTaskMemRealloc(void* block, SIZE_T size) { return std::realloc(block, size ? size : 1); }

void CoTaskMemFree(void* block) { std::free(block); }
