// The shared part of the CAD proxy mechanism: the live set behind the native cast, the shared
// conversions and the failure path.
#include "ifaces/libs/KorvCadProxies/cadproxybase.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_set>

#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzserverstate.h"
#include "KorvCore/loader/proxytearoff.h"

namespace KorvCadProxies {
namespace {

// Keeps the process-wide set of interface object addresses behind a reader-writer lock and checks
// it before a pointer handed out by a tear-off is used as a proxyObjectC. The other functions
// convert between variants and dispatch handles, ask foreign objects questions by name and throw
// for failed calls. The conversions and questions report failure as an empty value or zero, while
// cadThrowCallFailure and stubMetaNode throw.
struct LiveSetS {
  std::shared_mutex lock;
  std::unordered_set<const void*> objects;
};

LiveSetS& liveSet() {
  static LiveSetS* const set = new LiveSetS();  // interface objects may outlive static destruction
  return *set;
}

}  // namespace

void cadLiveProxyEnter(proxyObjectC* object) {
  std::unique_lock<std::shared_mutex> guard(liveSet().lock);
  liveSet().objects.insert(object);
}

// When one interface class derives from another, each constructor enters the same address and the
// set keeps it once. The first destructor to run, the most derived one, removes it, so the object
// stops being castable before its base parts are destroyed; later erases find nothing.
void cadLiveProxyLeave(proxyObjectC* object) {
  std::unique_lock<std::shared_mutex> guard(liveSet().lock);
  liveSet().objects.erase(object);
}

int32_t cadLiveProxyCount() {
  std::shared_lock<std::shared_mutex> guard(liveSet().lock);
  return static_cast<int32_t>(liveSet().objects.size());
}

mzComObjPtrT<proxyObjectC> nativeProxyOf(mzIUnknown* object) {
  if (!object) return {};
  // The tear-off holds a reference on its owner, so a pointer it hands out stays valid while the
  // tear-off is held, and is dereferenced only once it is known to be a live interface object.
  mzComPtrT<mzIComNativePointer> native(object);
  if (!native) return {};
  void* pointer = nullptr;
  if (native->getNativePointer(mzComTypeName<proxyObjectC>(), mzProxyModuleMarker(), pointer) != 0 || !pointer)
    return {};
  // The lock is held until the returned pointer has taken its reference, so a destructor on
  // another thread waits in cadLiveProxyLeave and cannot remove the entry between the lookup and
  // the cast.
  std::shared_lock<std::shared_mutex> guard(liveSet().lock);
  if (liveSet().objects.count(pointer) == 0) return {};
  return mzComObjPtrT<proxyObjectC>(static_cast<proxyObjectC*>(pointer));
}

mzIDispatchC dispatchFromVariant(const mzComVariantC& value) {
  if (value.isNull()) return {};
  mzComPtrT<mzIUnknown> object;
  if (value.derefSymbol().toObject(object) != 0 || !object) return {};
  return mzIDispatchC(object);
}

mzComVariantC variantFromDispatch(const mzIDispatchC& handle) {
  if (!handle) return mzComVariantC();
  return mzComVariantC(handle.get());
}

mzIDispatchC createDispatchObject(const mzComStringC& componentName) {
  const std::string name = componentName.toStdString();
  mzComPtrT<mzIUnknown> made;
  if (mzComCreateInstanceEx(name.c_str(), IID_mzIDispatch(), 0, made.slot(), 0) != 0) return {};
  return mzIDispatchC(made);
}

void cadThrowCallFailure() {
  mzComPtrT<mzIException> pending = mzComGetLastError();
  if (pending) throw pending;
  throwProxyExecuteException(mzComStringC("DSP Exception"), mzComStringC("Scripting"), 1);
}

mzComStringC cadAskText(const mzIDispatchC& object, const char* question) {
  const mzComStringC name(question);
  const mzComVariantArrayC arguments;
  mzComVariantC answer;
  if (mzComInvokeByName(object, name, proxyKindCall, arguments, answer) != 0) return {};
  mzComStringC text;
  if (answer.toString(text) != 0) {
    mzComReportConversionError(object, name, proxyKindCall, arguments, nullptr);
    return {};
  }
  return text;
}

// A caller cannot tell a failed question from a genuine answer of 0.
int32_t cadAskInt(const mzIDispatchC& object, const char* question) {
  const mzComStringC name(question);
  const mzComVariantArrayC arguments;
  mzComVariantC answer;
  if (mzComInvokeByName(object, name, proxyKindCall, arguments, answer) != 0) return 0;
  int value = 0;
  if (answer.toInt(value) != 0) {
    mzComReportConversionError(object, name, proxyKindCall, arguments, nullptr);
    return 0;
  }
  return value;
}

namespace detail {

// The strict pass tests this result, so an object whose default value is the integer 5 is accepted
// as 5.
mzComVariantC stubValue(const proxyAutoTypeCastC& entry) { return mzComVariantDefaultValue(entry.value); }

// A variant holding a null object also gives false. The cadObjectOrEmpty reader ignores the result
// and builds its handle from out, so out has to stay null on failure.
bool stubObject(const proxyAutoTypeCastC& entry, mzComPtrT<mzIUnknown>& out) {
  const mzComVariantC value = entry.value.derefSymbol();
  return value.getObject(out) == 0 && out;
}

metaTreePtrT stubMetaNode(const proxyAutoTypeCastC& entry) {
  mzComPtrT<mzIUnknown> object;
  if (!stubObject(entry, object)) throwProxyTypeCastException();
  mzComPtrT<mzIUnknown> binding;
  if (object->queryInterface(IID_prxMetaBaseI(), binding.slot()) != 0 || !binding) throwProxyTypeCastException();
  void* node = nullptr;
  int32_t flag = 0;
  // The static_cast relies on binding having come from the query for IID_prxMetaBaseI. The flag is
  // only there to satisfy the call and is not evaluated.
  if (static_cast<prxMetaBaseI*>(binding.get())->boundNode(node, flag) != 0 || !node) throwProxyTypeCastException();
  return static_cast<metaTreePtrT>(node);
}

mzComVariantC metaNodeVariant(metaTreePtrT node) {
  return node ? variantFromDispatch(KorvCadXchg::getDispatchFromMetaObject(node, 0)) : mzComVariantC();
}

}  // namespace detail
}  // namespace KorvCadProxies
