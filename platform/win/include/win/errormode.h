#pragma once
// The process's error modes: which failures the system reports in boxes (SetErrorMode), where the
// C runtime writes its messages (_set_error_mode), and the handler the C runtime calls on a call of
// a pure virtual function (_set_purecall_handler). Each is one value per process, shared by every
// module; each setter returns the value it replaces, so a caller can put it back.
//
// On this platform there are no error boxes and the C++ runtime ends the process on a pure call
// itself: the values are kept for the modules that set and read them back.
#include "win/types.h"

inline constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
inline constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
inline constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;

inline constexpr int _OUT_TO_DEFAULT = 0;
inline constexpr int _OUT_TO_STDERR = 1;
inline constexpr int _OUT_TO_MSGBOX = 2;
inline constexpr int _REPORT_ERRMODE = 3;  // reads the mode without changing it

using _purecall_handler = void (*)();

// Sets the mode; the previous one.
UINT SetErrorMode(UINT mode);
// The current mode.
UINT GetErrorMode();
// Sets the C runtime's message mode (0..2) and returns the previous one; _REPORT_ERRMODE only
// reads it; another value is refused with -1.
int _set_error_mode(int mode);
// Sets the pure-call handler (null: the runtime's own) and returns the previous one.
_purecall_handler _set_purecall_handler(_purecall_handler handler);
_purecall_handler _get_purecall_handler();
