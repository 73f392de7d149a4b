/*
 * Defines HRESULT as a signed 32-bit number and gives the helpers and named codes built on it. The
 * top bit marks failure, so the sign alone decides between success and failure, the next bits used
 * hold the facility, and the low 16 bits hold the code. The named failures are written as unsigned
 * hex and pass through korvHResult to become negative values. Several success codes are not zero,
 * so a test against S_OK is stricter than SUCCEEDED.
 */
#pragma once
// COM result codes. The values are the platform's public constants: callers compare them, hosts
// return them, and stored logs print them.
#include <cstdint>

using HRESULT = int32_t;
using SCODE = int32_t;

// True for S_FALSE and the other positive codes too, so it does not prove that the call returned
// S_OK.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// Keeps the 32 bits and changes only how they are read: 0x80004005 becomes -2147467259, which
// FAILED sees as negative.
constexpr HRESULT korvHResult(uint32_t value) { return static_cast<HRESULT>(value); }
// A Windows error code as an HRESULT of the Win32 facility; 0 stays S_OK.
constexpr HRESULT HRESULT_FROM_WIN32(uint32_t error) {
  // A value with the top bit set is taken to be an HRESULT already and passes through unchanged,
  // so converting twice is harmless. Otherwise only the low 16 bits survive under facility 7:
  // error 5 gives 0x80070005, equal to E_ACCESSDENIED.
  return error == 0 || static_cast<int32_t>(error) < 0 ? static_cast<HRESULT>(error)
                                                       : korvHResult((error & 0xFFFFu) | 0x80070000u);
}
// The code alone is ambiguous without its facility: E_ACCESSDENIED and DISP_E_TYPEMISMATCH both
// give 5.
constexpr uint32_t HRESULT_CODE(HRESULT hr) { return static_cast<uint32_t>(hr) & 0xFFFFu; }
// The mask drops the top three bits, so the failure bit does not leak into the result: 0x80020005
// gives 2. Class, moniker, connection point and drag-and-drop codes all share facility 4, so only
// the full value tells them apart.
constexpr uint32_t HRESULT_FACILITY(HRESULT hr) { return (static_cast<uint32_t>(hr) >> 16) & 0x1FFFu; }

inline constexpr HRESULT S_OK = 0;
// A success value despite its name: SUCCEEDED accepts it, so callers that need the yes/no answer
// must compare with it or S_OK.
inline constexpr HRESULT S_FALSE = 1;
// Same value as S_OK, so the two cannot both be case labels in one switch.
inline constexpr HRESULT NOERROR = 0;

// Generic failures.
inline constexpr HRESULT E_NOTIMPL = korvHResult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = korvHResult(0x80004002u);
inline constexpr HRESULT E_POINTER = korvHResult(0x80004003u);
inline constexpr HRESULT E_ABORT = korvHResult(0x80004004u);
inline constexpr HRESULT E_FAIL = korvHResult(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = korvHResult(0x8000FFFFu);
// From here to E_INVALIDARG the values equal HRESULT_FROM_WIN32 of 5, 6, 14 and 87, so a converted
// system error compares equal to them.
inline constexpr HRESULT E_ACCESSDENIED = korvHResult(0x80070005u);
inline constexpr HRESULT E_HANDLE = korvHResult(0x80070006u);
inline constexpr HRESULT E_OUTOFMEMORY = korvHResult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = korvHResult(0x80070057u);

// Automation (IDispatch, VARIANT, SAFEARRAY).
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = korvHResult(0x80020001u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = korvHResult(0x80020003u);
// Automation callers also put this code in a VT_ERROR variant to mark an optional argument as
// omitted.
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = korvHResult(0x80020004u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = korvHResult(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = korvHResult(0x80020006u);
inline constexpr HRESULT DISP_E_NONAMEDARGS = korvHResult(0x80020007u);
inline constexpr HRESULT DISP_E_BADVARTYPE = korvHResult(0x80020008u);
inline constexpr HRESULT DISP_E_EXCEPTION = korvHResult(0x80020009u);
inline constexpr HRESULT DISP_E_OVERFLOW = korvHResult(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = korvHResult(0x8002000Bu);
inline constexpr HRESULT DISP_E_UNKNOWNLCID = korvHResult(0x8002000Cu);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = korvHResult(0x8002000Du);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = korvHResult(0x8002000Eu);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = korvHResult(0x8002000Fu);
inline constexpr HRESULT DISP_E_BADCALLEE = korvHResult(0x80020010u);
inline constexpr HRESULT DISP_E_NOTACOLLECTION = korvHResult(0x80020011u);
inline constexpr HRESULT DISP_E_DIVBYZERO = korvHResult(0x80020012u);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = korvHResult(0x8002801Du);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = korvHResult(0x8002802Bu);

// Class objects, registry of classes, monikers.
inline constexpr HRESULT CLASS_E_NOAGGREGATION = korvHResult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = korvHResult(0x80040111u);
inline constexpr HRESULT REGDB_E_READREGDB = korvHResult(0x80040150u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = korvHResult(0x80040154u);
inline constexpr HRESULT MK_E_UNAVAILABLE = korvHResult(0x800401E3u);
inline constexpr HRESULT MK_E_SYNTAX = korvHResult(0x800401E4u);
inline constexpr HRESULT MK_E_NOOBJECT = korvHResult(0x800401E5u);
// Positive, unlike its neighbours: the registration took place and its cookie must still be
// revoked.
inline constexpr HRESULT MK_S_MONIKERALREADYREGISTERED = korvHResult(0x000401E7u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = korvHResult(0x800401F0u);
inline constexpr HRESULT CO_E_ALREADYINITIALIZED = korvHResult(0x800401F1u);
inline constexpr HRESULT CO_E_CLASSSTRING = korvHResult(0x800401F3u);
inline constexpr HRESULT CO_E_IIDSTRING = korvHResult(0x800401F4u);
inline constexpr HRESULT CO_E_OBJNOTREG = korvHResult(0x800401FBu);
inline constexpr HRESULT CO_E_OBJISREG = korvHResult(0x800401FCu);
inline constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = korvHResult(0x80080005u);

// Connection points.
inline constexpr HRESULT CONNECT_E_NOCONNECTION = korvHResult(0x80040200u);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = korvHResult(0x80040201u);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = korvHResult(0x80040202u);
inline constexpr HRESULT CONNECT_E_OVERRIDDEN = korvHResult(0x80040203u);

// Data transfer and drag and drop.
inline constexpr HRESULT DV_E_FORMATETC = korvHResult(0x80040064u);
inline constexpr HRESULT DV_E_TYMED = korvHResult(0x80040069u);
inline constexpr HRESULT DRAGDROP_E_NOTREGISTERED = korvHResult(0x80040100u);
inline constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = korvHResult(0x80040101u);
inline constexpr HRESULT DRAGDROP_E_INVALIDHWND = korvHResult(0x80040102u);
inline constexpr HRESULT DRAGDROP_S_DROP = korvHResult(0x00040100u);
// Passes SUCCEEDED just as DRAGDROP_S_DROP does, so a caller must compare the exact value to learn
// whether a drag ended in a drop.
inline constexpr HRESULT DRAGDROP_S_CANCEL = korvHResult(0x00040101u);
inline constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = korvHResult(0x00040102u);

// Calls between apartments.
inline constexpr HRESULT RPC_E_CALL_REJECTED = korvHResult(0x80010001u);
// CoInitializeEx gives this when the thread already has a different concurrency model; that failed
// call must not be paired with CoUninitialize.
inline constexpr HRESULT RPC_E_CHANGED_MODE = korvHResult(0x80010106u);
inline constexpr HRESULT RPC_E_DISCONNECTED = korvHResult(0x80010108u);
inline constexpr HRESULT RPC_E_SERVERCALL_RETRYLATER = korvHResult(0x8001010Au);
inline constexpr HRESULT RPC_E_WRONG_THREAD = korvHResult(0x8001010Eu);
