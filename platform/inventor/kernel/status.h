#pragma once
// Results of the host's part model and geometry kernel: a status and, on success, a value.
//
// No operation of the model or the kernel throws for bad input or missing geometry. Each reports
// one status; the COM layer maps it in one place (deleted: E_FAIL "The object has been deleted",
// invalidArgument: E_INVALIDARG, notImplemented: E_NOTIMPL, failed: E_FAIL with the message).
#include <string>
#include <utility>

enum class hostStatusE {
  ok,
  deleted,          // the element a handle or id names is no longer there
  invalidArgument,  // the input cannot be used (unknown id, malformed expression, degenerate geometry)
  notImplemented,   // this kernel does not answer the query (the geometry-less kernel)
  failed,           // the geometry operation itself failed
};

// A status with the value it produced; `value` is the type's default unless `ok()`.
template <class T>
struct hostResultT {
  hostStatusE status = hostStatusE::ok;
  T value{};
  std::string message;  // a reason for the failure; empty on success

  bool ok() const noexcept { return status == hostStatusE::ok; }
  explicit operator bool() const noexcept { return ok(); }

  static hostResultT success(T v) { return hostResultT{hostStatusE::ok, std::move(v), {}}; }
  static hostResultT failure(hostStatusE s, std::string why = {}) { return hostResultT{s, T{}, std::move(why)}; }
};

// The result of an operation that produces nothing.
struct hostNoValueS {};
using hostStatusT = hostResultT<hostNoValueS>;

inline hostStatusT hostOk() { return hostStatusT{}; }
inline hostStatusT hostFail(hostStatusE s, std::string why = {}) { return hostStatusT::failure(s, std::move(why)); }
