#pragma once
// State that must be one per process although this library is linked statically into several
// modules (the host program, the COM runtime, add-in libraries, tests): a window handle or a global
// memory block that one module creates must be known to every other. Each module's copy exports
// an accessor under a fixed name; the first copy the dynamic linker finds in the process's global
// scope is the one every module uses. Modules loaded privately (an add-in opened with dlopen) find
// the copy of the program or of the COM runtime the same way, never their own.
#include <dlfcn.h>

#define KORV_WIN_SHARED_EXPORT extern "C" __attribute__((visibility("default")))

// Defines the accessor `symbol` giving this module's own instance of `Type`, and `function`, which
// gives the process's instance. Use once per state, at namespace scope of one source file.
#define KORV_WIN_SHARED_STATE(Type, function, symbol)                                     \
  KORV_WIN_SHARED_EXPORT void* symbol() {                                                 \
    static auto* own = new Type(); /* never destroyed: usable from exit-time code */      \
    return own;                                                                           \
  }                                                                                       \
  static Type& function() {                                                               \
    static Type* const shared = [] {                                                      \
      auto* first = reinterpret_cast<void* (*)()>(dlsym(RTLD_DEFAULT, #symbol));         \
      return static_cast<Type*>(first ? first() : symbol());                              \
    }();                                                                                  \
    return *shared;                                                                       \
  }
