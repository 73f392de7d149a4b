#pragma once
// Client wrappers of the catalogue's placement script objects: one placement (a request the place
// manager hands to a strategy), a named collection of placements, and one named parameter of a
// placement. Each wrapper holds only a dispatch handle (null: no object) and turns every operation
// into a call by name on it.
//
// Every operation returns status 0: a failed call or conversion leaves the thread's pending error
// set and the out argument as it was (object results are always replaced, by a wrapper with a null
// handle when the answer holds no dispatch object). Every operation is a traced call at level 5000.
#include <cstdint>

#include "KorvCadComm/invokehelpers.h"
#include "KorvCore/loader/mzcomdsp.h"

namespace KorvCadXchg {

class cadPlacementParameterC;

class cadPlacementC {
 public:
  cadPlacementC() = default;
  explicit cadPlacementC(const mzComPtrT<mzIDispatch>& dispatch) : m_dispatch(dispatch) {}
  cadPlacementC(const cadPlacementC&) = default;
  cadPlacementC& operator=(const cadPlacementC&) = default;
  ~cadPlacementC() = default;

  uint32_t GetDispatch(mzComPtrT<mzIDispatch>& pOutValue);
  uint32_t GetName(mzComStringC& pOutValue) const;
  uint32_t GetType(mzComStringC& pOutValue) const;
  uint32_t GetPreviewPath(mzComStringC& pOutValue) const;
  uint32_t GetCountParameters(int& pOutValue) const;
  uint32_t GetParameter(int nr, cadPlacementParameterC& pOutResult) const;
  uint32_t GetParameter(const mzComStringC& name, cadPlacementParameterC& pOutResult) const;
  uint32_t AddParameter(const cadPlacementParameterC& parameter);
  uint32_t GetCountComponentPathEntries(int& pOutResult) const;
  uint32_t GetComponentPathEntry(int index, int& pOutResult) const;
  uint32_t AddComponentPathEntry(int value);

  // The held handle (not add-referenced).
  const mzComPtrT<mzIDispatch>& handle() const { return m_dispatch; }

 private:
  mzComPtrT<mzIDispatch> m_dispatch;
};

class cadPlacementCollectionC {
 public:
  cadPlacementCollectionC();
  explicit cadPlacementCollectionC(const mzComPtrT<mzIDispatch>& dispatch);
  cadPlacementCollectionC(const cadPlacementCollectionC& other);
  cadPlacementCollectionC& operator=(const cadPlacementCollectionC& other);
  ~cadPlacementCollectionC();

  uint32_t GetDispatch(mzComPtrT<mzIDispatch>& pOutValue);
  uint32_t GetName(mzComStringC& pOutValue) const;
  uint32_t GetCountPlacements(int& pOutValue) const;
  uint32_t GetPlacement(int nr, cadPlacementC& pOutResult) const;
  uint32_t GetPlacement(const mzComStringC& name, cadPlacementC& pOutResult) const;
  uint32_t AddPlacement(const cadPlacementC& placement);
  uint32_t ClearPlacements();

  // The held handle (not add-referenced).
  const mzComPtrT<mzIDispatch>& handle() const { return m_dispatch; }

 private:
  mzComPtrT<mzIDispatch> m_dispatch;
};

class cadPlacementParameterC {
 public:
  cadPlacementParameterC();
  explicit cadPlacementParameterC(const mzComPtrT<mzIDispatch>& dispatch);
  cadPlacementParameterC(const cadPlacementParameterC& other);
  cadPlacementParameterC& operator=(const cadPlacementParameterC& other);
  ~cadPlacementParameterC();

  uint32_t GetDispatch(mzComPtrT<mzIDispatch>& pOutValue);
  uint32_t GetName(mzComStringC& pOutValue);
  uint32_t GetType(mzComStringC& pOutValue);
  // The object's answer unchanged (an integer stays an integer, a native value stays native).
  uint32_t GetValue(mzComVariantC& pOutValue);
  uint32_t SetValue(mzComVariantC value);

  // The held handle (not add-referenced).
  const mzComPtrT<mzIDispatch>& handle() const { return m_dispatch; }

 private:
  mzComPtrT<mzIDispatch> m_dispatch;
};

// A call by name with one string argument whose answer is converted to a bool; the call's status
// when it failed, else 0, or 1 with the conversion error pending when the answer is no bool.
uint32_t proxyInvoke1(const mzComPtrT<mzIDispatch>& target, const mzComStringC& method, uint32_t flags,
                      bool& pOutResult, const mzComStringC& a);
// The same with a string and a variant argument (in that order) and an int answer.
uint32_t proxyInvoke2(const mzComPtrT<mzIDispatch>& target, const mzComStringC& method, uint32_t flags,
                      int& pOutResult, const mzComStringC& a, const mzComVariantC& b);

// ---- traced calls (shared by the placement classes) -------------------------------------------
// "Enter Call " + text before the work, "Leave Call " + text + " -> " + the status after it, both at
// level 5000 when admitted; an exception leaving the work is logged as "Exception in " + text at
// level 40000 and passed on.
template <class F>
uint32_t cadTracedCall(const char* file, const char* signature, int32_t line, const char* text, F&& work) {
  traceLeaveCall(file, signature, line, false, mzComStringC(text), 5000);
  uint32_t status = 0;
  try {
    status = work();
  } catch (...) {
    mzComTraceException(&mzComLogLevel, file, signature, line, text);
    throw;
  }
  traceLeaveCallResultString(mzComStringC::number(status, 10), file, signature, line, mzComStringC(text), 5000);
  return status;
}
// The same for a result that is not a status: the leave line shows `shown`.
template <class F>
auto cadTracedValue(const char* file, const char* signature, int32_t line, const char* text,
                              const char* shown, F&& work) {
  traceLeaveCall(file, signature, line, false, mzComStringC(text), 5000);
  try {
    auto result = work();
    traceLeaveCallResultString(mzComStringC(shown), file, signature, line, mzComStringC(text), 5000);
    return result;
  } catch (...) {
    mzComTraceException(&mzComLogLevel, file, signature, line, text);
    throw;
  }
}
#define KORV_TRACED_CALL(text, body) cadTracedCall(__FILE__, __PRETTY_FUNCTION__, __LINE__, (text), [&]() -> uint32_t body)

}  // namespace KorvCadXchg
