#pragma once
// The process's table of kernel-object handles (threads, processes, files). A handle value is a
// small number that names one entry; several handles may name the same object.
#include <memory>

#include "win/types.h"

struct korvKernelObjectS {
  virtual ~korvKernelObjectS() = default;
};

// Enters the object and returns its new handle (never null, never INVALID_HANDLE_VALUE).
HANDLE korvHandleInsert(std::shared_ptr<korvKernelObjectS> object);
// The object a handle names, or null for an unknown or closed handle.
std::shared_ptr<korvKernelObjectS> korvHandleLookup(HANDLE handle);

template <class T>
std::shared_ptr<T> korvHandleLookupAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(korvHandleLookup(handle));
}
