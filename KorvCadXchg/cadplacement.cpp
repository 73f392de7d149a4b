/*
 * Forwards the operations of the placement, collection and parameter wrappers to script objects,
 * by method name over a dispatch handle. A typical getter builds an argument array, passes it to
 * call() and gives the answer to readString, readInt or dispatchOf, which turn it into the out
 * argument. Operations that add, set or clear drop the answer, so a failure shows only in the
 * pending error. The collection and parameter wrappers also trace their construction, copying and
 * destruction. The two proxyInvoke functions at the end work differently: they take the flags from
 * the caller and return the failing status.
 */
#include "KorvCadXchg/cadplacement.h"

#include "KorvCore/loader/mzlasterror.h"

namespace KorvCadXchg {

namespace {

// Logs one lifecycle line at level 5000. It is reached through KORV_LIFECYCLE so that
// __PRETTY_FUNCTION__ and __LINE__ expand inside the constructor, assignment or destructor
// concerned; expanded in here they would name this helper instead.
void lifecycleTrace(const char* signature, int32_t line, const char* text) {
  KorvCadComm::commLog(5000, __FILE__, signature, line, mzComStringC(text));
}
#define KORV_LIFECYCLE(text) lifecycleTrace(__PRETTY_FUNCTION__, __LINE__, (text))

mzComVariantArrayC noArgs() { return mzComVariantArrayC(); }
mzComVariantArrayC oneArg(const mzComVariantC& a) {
  mzComVariantArrayC out;
  out.append(a);
  return out;
}
// A script object goes as the variant of its "mzIUnknown" (an empty object for a null handle).
mzComVariantC objectArg(const mzComPtrT<mzIDispatch>& object) { return newVariantFromObject(object.get()); }

// The call's answer; a failed call (its error left pending) answers nothing (a null handle).
mzComVariantC call(const mzComPtrT<mzIDispatch>& target, const char* method, const mzComVariantArrayC& arguments) {
  // A failure becomes a null handle so that the read helpers can skip it through isNullHandle();
  // the status itself goes no further than this function.
  mzComVariantC result;
  if (mzComInvokeByName(target, mzComStringC(method), 1, arguments, result) != 0)
    return mzComVariantC::fromHandle(nullptr);
  return result;
}
// Out arguments change only when there is an answer that converts.
void readString(const mzComVariantC& value, mzComStringC& out) {
  // Converted into a local first, so that whatever a failing conversion leaves behind cannot reach
  // the out argument.
  mzComStringC converted;
  if (!value.isNullHandle() && value.toString(converted) == 0) out = converted;
}
void readInt(const mzComVariantC& value, int& out) {
  int converted = 0;
  if (!value.isNullHandle() && value.toInt(converted) == 0) out = converted;
}
// The answer's object asked for "mzIDispatch"; null when it holds none.
mzComPtrT<mzIDispatch> dispatchOf(const mzComVariantC& value) {
  mzComPtrT<mzIUnknown> object;
  // The type is asked before the conversion and the pointer is tested last, so a number, a text or
  // an empty object as answer all end in a null handle.
  if (!value.isObjectType() || value.toObject(object) != 0 || !object) return {};
  return mzComPtrT<mzIDispatch>(object);
}

}  // namespace

// ---- cadPlacementC ------------------------------------------------------------------------------
uint32_t cadPlacementC::GetDispatch(mzComPtrT<mzIDispatch>& pOutValue) {
  // The braces become the body of a lambda that captures by reference; its return value is the
  // status that is logged and passed on. The macro has two parameters and braces do not shield
  // commas from the preprocessor, so a body may hold commas only inside parentheses: a declaration
  // such as "int a, b;" in it would not compile.
  return KORV_TRACED_CALL("GetDispatch(pOutValue)", {
    pOutValue = m_dispatch;
    return 0;
  });
}
uint32_t cadPlacementC::GetName(mzComStringC& pOutValue) const {
  return KORV_TRACED_CALL("GetName(pOutValue)", {
    readString(call(m_dispatch, "GetName", noArgs()), pOutValue);
    return 0;
  });
}
uint32_t cadPlacementC::GetType(mzComStringC& pOutValue) const {
  return KORV_TRACED_CALL("GetType(pOutValue)", {
    readString(call(m_dispatch, "GetType", noArgs()), pOutValue);
    return 0;
  });
}
uint32_t cadPlacementC::GetPreviewPath(mzComStringC& pOutValue) const {
  return KORV_TRACED_CALL("GetPreviewPath(pOutValue)", {
    readString(call(m_dispatch, "GetPreviewPath", noArgs()), pOutValue);
    return 0;
  });
}
// An answer of 0 is stored while a failed call stores nothing, so a caller that presets -1 can
// tell an empty placement from a failure.
uint32_t cadPlacementC::GetCountParameters(int& pOutValue) const {
  return KORV_TRACED_CALL("GetCountParameters(pOutValue)", {
    readInt(call(m_dispatch, "GetCountParameters", noArgs()), pOutValue);
    return 0;
  });
}
// The number is not checked here; the script object decides which ones it accepts. The answer is
// wrapped in a temporary that is assigned to pOutResult and then destroyed, so the constructor,
// operator= and destructor of cadPlacementParameterC add their lifecycle lines between the enter
// and leave lines of this call.
uint32_t cadPlacementC::GetParameter(int nr, cadPlacementParameterC& pOutResult) const {
  return KORV_TRACED_CALL("GetParameter(nr, pOutResult)", {
    pOutResult = cadPlacementParameterC(dispatchOf(call(m_dispatch, "GetParameter", oneArg(mzComVariantC(nr)))));
    return 0;
  });
}
// The overloads share a C++ name but not a script member: a number goes to "GetParameter", a text
// to "GetParameterByName".
uint32_t cadPlacementC::GetParameter(const mzComStringC& name, cadPlacementParameterC& pOutResult) const {
  return KORV_TRACED_CALL("GetParameter(name, pOutResult)", {
    pOutResult = cadPlacementParameterC(dispatchOf(call(m_dispatch, "GetParameterByName", oneArg(mzComVariantC(name)))));
    return 0;
  });
}
// A parameter without a handle is not refused here: it is sent as an empty object, and the script
// object decides what to do with it.
uint32_t cadPlacementC::AddParameter(const cadPlacementParameterC& parameter) {
  return KORV_TRACED_CALL("AddParameter(parameter)", {
    call(m_dispatch, "AddParameter", oneArg(objectArg(parameter.handle())));
    return 0;
  });
}
uint32_t cadPlacementC::GetCountComponentPathEntries(int& pOutResult) const {
  return KORV_TRACED_CALL("GetCountComponentPathEntries(pOutResult)", {
    readInt(call(m_dispatch, "GetCountComponentPathEntries", noArgs()), pOutResult);
    return 0;
  });
}
// Give pOutResult a value before the call: when the script object refuses the index, that value is
// what remains, and the status is 0 all the same.
uint32_t cadPlacementC::GetComponentPathEntry(int index, int& pOutResult) const {
  return KORV_TRACED_CALL("GetComponentPathEntry(index, pOutResult)", {
    readInt(call(m_dispatch, "GetComponentPathEntry", oneArg(mzComVariantC(index))), pOutResult);
    return 0;
  });
}
uint32_t cadPlacementC::AddComponentPathEntry(int value) {
  return KORV_TRACED_CALL("AddComponentPathEntry(value)", {
    call(m_dispatch, "AddComponentPathEntry", oneArg(mzComVariantC(value)));
    return 0;
  });
}

// ---- cadPlacementCollectionC --------------------------------------------------------------------
cadPlacementCollectionC::cadPlacementCollectionC() { KORV_LIFECYCLE("cadPlacementCollectionC::ctor"); }
cadPlacementCollectionC::cadPlacementCollectionC(const mzComPtrT<mzIDispatch>& dispatch) : m_dispatch(dispatch) {
  KORV_LIFECYCLE("cadPlacementCollectionC::ctor");
}
// Declaring the copy functions and the destructor suppresses the implicit move functions, so a
// collection passed on as an rvalue still goes through the copy functions and their traces.
cadPlacementCollectionC::cadPlacementCollectionC(const cadPlacementCollectionC& other) : m_dispatch(other.m_dispatch) {
  KORV_LIFECYCLE("cadPlacementCollectionC::ctor");
}
cadPlacementCollectionC& cadPlacementCollectionC::operator=(const cadPlacementCollectionC& other) {
  KORV_LIFECYCLE("cadPlacementCollectionC::operator=");
  m_dispatch = other.m_dispatch;
  return *this;
}
cadPlacementCollectionC::~cadPlacementCollectionC() { KORV_LIFECYCLE("cadPlacementCollectionC::dtor"); }

uint32_t cadPlacementCollectionC::GetDispatch(mzComPtrT<mzIDispatch>& pOutValue) {
  return KORV_TRACED_CALL("GetDispatch(pOutValue)", {
    pOutValue = m_dispatch;
    return 0;
  });
}
uint32_t cadPlacementCollectionC::GetName(mzComStringC& pOutValue) const {
  return KORV_TRACED_CALL("GetName(pOutValue)", {
    readString(call(m_dispatch, "GetName", noArgs()), pOutValue);
    return 0;
  });
}
uint32_t cadPlacementCollectionC::GetCountPlacements(int& pOutValue) const {
  return KORV_TRACED_CALL("GetCountPlacements(pOutValue)", {
    readInt(call(m_dispatch, "GetCountPlacements", noArgs()), pOutValue);
    return 0;
  });
}
// cadPlacementC has defaulted copying and destruction, so wrapping the answer adds no lifecycle
// lines here, unlike GetParameter.
uint32_t cadPlacementCollectionC::GetPlacement(int nr, cadPlacementC& pOutResult) const {
  return KORV_TRACED_CALL("GetPlacement(nr, pOutResult)", {
    pOutResult = cadPlacementC(dispatchOf(call(m_dispatch, "GetPlacement", oneArg(mzComVariantC(nr)))));
    return 0;
  });
}
uint32_t cadPlacementCollectionC::GetPlacement(const mzComStringC& name, cadPlacementC& pOutResult) const {
  return KORV_TRACED_CALL("GetPlacement(name, pOutResult)", {
    // The script object spells this member with a lower-case b.
    pOutResult = cadPlacementC(dispatchOf(call(m_dispatch, "GetPlacementbyName", oneArg(mzComVariantC(name)))));
    return 0;
  });
}
uint32_t cadPlacementCollectionC::AddPlacement(const cadPlacementC& placement) {
  return KORV_TRACED_CALL("AddPlacement(placement)", {
    call(m_dispatch, "AddPlacement", oneArg(objectArg(placement.handle())));
    return 0;
  });
}
// One call on the collection object. Placement wrappers fetched earlier keep their own handles and
// are not reset by it.
uint32_t cadPlacementCollectionC::ClearPlacements() {
  return KORV_TRACED_CALL("ClearPlacements()", {
    call(m_dispatch, "ClearPlacements", noArgs());
    return 0;
  });
}

// ---- cadPlacementParameterC ---------------------------------------------------------------------
cadPlacementParameterC::cadPlacementParameterC() { KORV_LIFECYCLE("cadPlacementParameterC::ctor"); }
cadPlacementParameterC::cadPlacementParameterC(const mzComPtrT<mzIDispatch>& dispatch) : m_dispatch(dispatch) {
  KORV_LIFECYCLE("cadPlacementParameterC::ctor");
}
cadPlacementParameterC::cadPlacementParameterC(const cadPlacementParameterC& other) : m_dispatch(other.m_dispatch) {
  KORV_LIFECYCLE("cadPlacementParameterC::ctor");
}
// Changes only which script object this wrapper refers to. Neither name nor value is copied:
// afterwards both wrappers address the same parameter, and SetValue through one is a call on the
// object the other holds too.
cadPlacementParameterC& cadPlacementParameterC::operator=(const cadPlacementParameterC& other) {
  KORV_LIFECYCLE("cadPlacementParameterC::operator=");
  m_dispatch = other.m_dispatch;
  return *this;
}
cadPlacementParameterC::~cadPlacementParameterC() { KORV_LIFECYCLE("cadPlacementParameterC::dtor"); }

uint32_t cadPlacementParameterC::GetDispatch(mzComPtrT<mzIDispatch>& pOutValue) {
  return KORV_TRACED_CALL("GetDispatch(pOutValue)", {
    pOutValue = m_dispatch;
    return 0;
  });
}
uint32_t cadPlacementParameterC::GetName(mzComStringC& pOutValue) {
  return KORV_TRACED_CALL("GetName(pOutValue)", {
    readString(call(m_dispatch, "GetName", noArgs()), pOutValue);
    return 0;
  });
}
uint32_t cadPlacementParameterC::GetType(mzComStringC& pOutValue) {
  return KORV_TRACED_CALL("GetType(pOutValue)", {
    readString(call(m_dispatch, "GetType", noArgs()), pOutValue);
    return 0;
  });
}
// Invokes directly instead of through call(), which would turn a failure into a null handle and so
// overwrite pOutValue. Here the status decides: a failed call leaves pOutValue as it was, while a
// null handle answered by a successful call is handed on.
uint32_t cadPlacementParameterC::GetValue(mzComVariantC& pOutValue) {
  return KORV_TRACED_CALL("GetValue(pOutValue)", {
    mzComVariantC result;
    if (mzComInvokeByName(m_dispatch, mzComStringC("GetValue"), 1, noArgs(), result) == 0) pOutValue = result;
    return 0;
  });
}
uint32_t cadPlacementParameterC::SetValue(mzComVariantC value) {
  return KORV_TRACED_CALL("SetValue(value)", {
    call(m_dispatch, "SetValue", oneArg(value));
    return 0;
  });
}

// ---- call helpers -------------------------------------------------------------------------------
uint32_t proxyInvoke1(const mzComPtrT<mzIDispatch>& target, const mzComStringC& method, uint32_t flags,
                      bool& pOutResult, const mzComStringC& a) {
  // Kept in a local because a failed conversion reports the same arguments again, together with
  // the method and the flags.
  const mzComVariantArrayC arguments = oneArg(mzComVariantC(a));
  mzComVariantC result;
  const uint32_t status = mzComInvokeByName(target, method, flags, arguments, result);
  if (status != 0) return status;
  // From here on the call itself has succeeded, so status 1 below stands for an answer of the
  // wrong kind. pOutResult is written last and keeps its old value on both failure paths.
  bool converted = false;
  if (result.toBool(converted) != 0) {
    mzComReportConversionError(target, method, flags, arguments, nullptr);
    return 1;
  }
  pOutResult = converted;
  return 0;
}

uint32_t proxyInvoke2(const mzComPtrT<mzIDispatch>& target, const mzComStringC& method, uint32_t flags,
                      int& pOutResult, const mzComStringC& a, const mzComVariantC& b) {
  mzComVariantArrayC arguments = oneArg(mzComVariantC(a));
  arguments.append(b);
  mzComVariantC result;
  const uint32_t status = mzComInvokeByName(target, method, flags, arguments, result);
  if (status != 0) return status;
  // Same order as in proxyInvoke1: an answer of 7 gives status 0 and pOutResult 7; one that toInt
  // refuses gives status 1 and leaves pOutResult alone.
  int converted = 0;
  if (result.toInt(converted) != 0) {
    mzComReportConversionError(target, method, flags, arguments, nullptr);
    return 1;
  }
  pOutResult = converted;
  return 0;
}

}  // namespace KorvCadXchg
