#pragma once
// Threads and processes through handles: the C run-time's thread start, waits, exit codes and
// opening threads and processes by id. Thread ids are the kernel's; a thread "can be opened" while
// it still exists in this process. A thread's exit code reads STILL_ACTIVE until its function has
// returned.
#include <cstdint>

#include "win/handle.h"
#include "win/types.h"

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD THREAD_QUERY_INFORMATION = 0x0040;
inline constexpr DWORD THREAD_ALL_ACCESS = 0x001FFFFF;
inline constexpr DWORD PROCESS_DUP_HANDLE = 0x0040;
inline constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
inline constexpr DWORD PROCESS_ALL_ACCESS = 0x001FFFFF;

// Starts a thread running start(argument); its return value becomes the thread's exit code.
// stackSize 0 takes the default; initFlags must be 0 (suspended starts are not offered). Returns
// the new thread's handle, or 0 on failure; *threadId (when given) receives its id.
uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*), void* argument,
                         unsigned initFlags, unsigned* threadId);

// Waits until the thread or process ends, at most the given milliseconds (INFINITE: no limit).
// WAIT_OBJECT_0 once it has ended (for a thread: it no longer exists in the process), WAIT_TIMEOUT,
// or WAIT_FAILED for a handle that names neither.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
// The id of the thread a handle names (pseudo-handle included); 0 for other handles.
DWORD GetThreadId(HANDLE thread);
// A handle to a thread of this process by id; null when no such thread exists.
HANDLE OpenThread(DWORD desiredAccess, BOOL inheritHandle, DWORD threadId);

// A handle to a process by id; null when no such process exists. The exit code of another process
// is not available here: once it has ended, it reads 0. Children started through ShellExecuteExW
// (win/shell.h) are the exception: their handles read the child's exit status.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
