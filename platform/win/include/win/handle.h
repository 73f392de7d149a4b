#pragma once
// Closing kernel-object handles (threads, processes, files) and the pseudo-handles of the caller.
#include "win/types.h"

// Closes one handle; the object lives on while other handles name it. FALSE for an unknown handle
// or a pseudo-handle.
BOOL CloseHandle(HANDLE handle);

// Pseudo-handles: valid only in the calling thread, never closed; DuplicateHandle turns them into
// real handles.
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();

inline constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
inline constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;

// Makes a second handle for the object that sourceHandle names (pseudo-handles included). Both
// process handles must name this process.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE sourceHandle, HANDLE targetProcess, HANDLE* targetHandle,
                     DWORD desiredAccess, BOOL inheritHandle, DWORD options);
