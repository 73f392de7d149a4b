/*
 * Wraps values and arrays that live in the engine: each object holds an opaque handle and passes
 * its operations to one of two service tables of functions. A table is looked up on each call and
 * may be missing; the operation then does nothing or reports failure. The owner of a handle
 * releases it when destroyed, while moves, fromHandle and detachHandle transfer it. A null handle
 * is an accepted state: reads report failure, and assigning a plain value creates a new value
 * object. On top of this sit walks along symbol references, and array elements that cache a value
 * and write through to their array.
 */
#include "KorvCore/loader/mzvariant.h"

#include <vector>

#include "KorvCore/loader/mzbinary.h"
#include "KorvCore/loader/mzservices.h"
#include "korvcore/variant_array_service.h"
#include "korvcore/variant_service.h"

namespace {

// Interface pointers cross into the engine as its own view of the base interface: the same three
// operations in the same order.
mzEngineUnknownI* toEngine(mzIUnknown* p) { return reinterpret_cast<mzEngineUnknownI*>(p); }
// The engine writes straight into the caller's pointer, so a fetched object lands in its mzComPtrT
// without a further step.
mzEngineUnknownI** toEngineSlot(mzIUnknown*& slot) { return reinterpret_cast<mzEngineUnknownI**>(&slot); }

// The engine getter handed to the native-value positions. The engine keeps its native type registry
// itself and never calls it back.
void engineGetter() {}

const mzVariantServiceS* variants() { return getVariantService(); }
const mzVariantArrayServiceS* arrays() { return getVariantArrayService(); }

// The second argument picks an entry of the service table: a pointer to a member that is itself a
// function pointer. A missing handle or service and a failed call all read as false, so false
// alone does not prove that the value has another type.
bool testFlag(mzVariantH h, int32_t (*mzVariantServiceS::*op)(mzVariantH, uint8_t*)) {
  const mzVariantServiceS* s = variants();
  if (!h || !s) return false;
  uint8_t out = 0;
  return (s->*op)(h, &out) == 0 && out != 0;
}

template <class T>
int32_t read(mzVariantH h, int32_t (*mzVariantServiceS::*op)(mzVariantH, T*), T& out) {
  const mzVariantServiceS* s = variants();
  if (!h || !s) return 1;
  // Any nonzero service code is reduced to 1, the single failure code callers of these reads see.
  return (s->*op)(h, &out) == 0 ? 0 : 1;
}

mzComStringC text(mzVariantH h, int32_t (*mzVariantServiceS::*op)(mzVariantH, mzComStringC*)) {
  mzComStringC out;
  const mzVariantServiceS* s = variants();
  if (h && s) (s->*op)(h, &out);
  return out;
}


}  // namespace

// ---- lifetime ------------------------------------------------------------------------------------

mzComVariantC::mzComVariantC() {
  if (const mzVariantServiceS* s = variants()) s->createEmpty(&m_handle);
}

mzComVariantC::mzComVariantC(bool value) {
  if (const mzVariantServiceS* s = variants()) s->createBool(value, &m_handle);
}

mzComVariantC::mzComVariantC(int value) {
  // createInt takes the address of an int32_t, hence the local copy; assignInt takes the number
  // itself.
  const int32_t v = value;
  if (const mzVariantServiceS* s = variants()) s->createInt(&v, &m_handle);
}

mzComVariantC::mzComVariantC(double value) {
  if (const mzVariantServiceS* s = variants()) s->createDouble(&value, &m_handle);
}

mzComVariantC::mzComVariantC(int64_t value) {
  if (const mzVariantServiceS* s = variants()) s->createInt64(&value, &m_handle);
}

mzComVariantC::mzComVariantC(const mzComStringC& text) {
  if (const mzVariantServiceS* s = variants()) s->createString(&text, &m_handle);
}

mzComVariantC::mzComVariantC(const char* text) : mzComVariantC(mzComStringC(text)) {}

mzComVariantC::mzComVariantC(const char16_t* text) : mzComVariantC(mzComStringC(text)) {}

mzComVariantC::mzComVariantC(const mzComVariantArrayC& array) {
  if (const mzVariantServiceS* s = variants()) s->createArray(&array, &m_handle);
}

mzComVariantC::mzComVariantC(const mzComBinaryC& data) {
  if (const mzVariantServiceS* s = variants()) s->createBinary(&data, &m_handle);
}

mzComVariantC::mzComVariantC(mzIUnknown* object) {
  // The smart pointer holds a reference to the object until the service call is over.
  mzComPtrT<mzIUnknown> id(object);
  if (const mzVariantServiceS* s = variants()) s->createObject(toEngine(id.get()), &m_handle);
}

mzComVariantC::mzComVariantC(mzIDispatch* object) {
  if (const mzVariantServiceS* s = variants()) s->createObject(toEngine(object), &m_handle);
}

mzComVariantC::mzComVariantC(mzComBaseC* object) {
  // The value is built from the object's controlling unknown, not from the mzComBaseC pointer
  // itself; a null object goes on to the service as a null pointer.
  mzIUnknown* controlling = object ? object->controllingUnknown() : nullptr;
  if (const mzVariantServiceS* s = variants()) s->createObject(toEngine(controlling), &m_handle);
}

mzComVariantC::mzComVariantC(const mzComPtrT<mzIUnknown>& object) : mzComVariantC(object.get()) {}

mzComVariantC::mzComVariantC(const mzComVariantC& other) {
  if (const mzVariantServiceS* s = variants()) s->createCopy(other.m_handle, &m_handle);
}

mzComVariantC::~mzComVariantC() {
  if (!m_handle) return;
  if (const mzVariantServiceS* s = variants()) s->release(&m_handle);
}

mzComVariantC mzComVariantC::fromHandle(mzVariantH owned) noexcept {
  // NullTag builds the object without asking the service for an empty value, which would be lost
  // when the handle is overwritten. From here on the destructor releases the handle passed in, so
  // the caller must not.
  mzComVariantC v{NullTag{}};
  v.m_handle = owned;
  return v;
}

// Hands the handle to the caller, who must release it; with null left behind the destructor has
// nothing to do.
mzVariantH mzComVariantC::detachHandle() noexcept {
  mzVariantH h = m_handle;
  m_handle = nullptr;
  return h;
}

// ---- assignment ----------------------------------------------------------------------------------
// Into the existing value object; a null handle is given a new object built as the matching
// constructor builds it.

mzComVariantC& mzComVariantC::operator=(const mzComVariantC& other) {
  if (this == &other) return *this;
  // The temporary binds to the move assignment below, which takes over its handle, so this does
  // not call itself again. The bool, number, string, array and binary overloads use the same step
  // for a null handle.
  if (!m_handle) return *this = mzComVariantC(other);
  if (const mzVariantServiceS* s = variants()) s->assignCopy(m_handle, other.m_handle);
  return *this;
}

mzComVariantC& mzComVariantC::operator=(mzComVariantC&& other) noexcept {
  // Without this test a self-move would release the handle and then lose it.
  if (this == &other) return *this;
  if (m_handle) {
    if (const mzVariantServiceS* s = variants()) s->release(&m_handle);
  }
  // The source is left with a null handle; it can still be destroyed or assigned to.
  m_handle = other.m_handle;
  other.m_handle = nullptr;
  return *this;
}

mzComVariantC& mzComVariantC::operator=(bool value) {
  if (!m_handle) return *this = mzComVariantC(value);
  if (const mzVariantServiceS* s = variants()) s->assignBool(m_handle, value);
  return *this;
}

mzComVariantC& mzComVariantC::operator=(int value) {
  if (!m_handle) return *this = mzComVariantC(value);
  if (const mzVariantServiceS* s = variants()) s->assignInt(m_handle, value);
  return *this;
}

mzComVariantC& mzComVariantC::operator=(double value) {
  if (!m_handle) return *this = mzComVariantC(value);
  if (const mzVariantServiceS* s = variants()) s->assignDouble(m_handle, value);
  return *this;
}

mzComVariantC& mzComVariantC::operator=(int64_t value) {
  if (!m_handle) return *this = mzComVariantC(value);
  if (const mzVariantServiceS* s = variants()) s->assignInt64(m_handle, value);
  return *this;
}

mzComVariantC& mzComVariantC::operator=(const mzComStringC& text) {
  if (!m_handle) return *this = mzComVariantC(text);
  if (const mzVariantServiceS* s = variants()) s->assignString(m_handle, &text);
  return *this;
}

mzComVariantC& mzComVariantC::operator=(const char* text) { return *this = mzComStringC(text); }

mzComVariantC& mzComVariantC::operator=(const char16_t* text) { return *this = mzComStringC(text); }

mzComVariantC& mzComVariantC::operator=(const mzComVariantArrayC& array) {
  if (!m_handle) return *this = mzComVariantC(array);
  if (const mzVariantServiceS* s = variants()) s->assignArray(m_handle, &array);
  return *this;
}

mzComVariantC& mzComVariantC::operator=(const mzComBinaryC& data) {
  if (!m_handle) return *this = mzComVariantC(data);
  if (const mzVariantServiceS* s = variants()) s->assignBinary(m_handle, &data);
  return *this;
}

// Common end of the object assignments: a null handle gets a new value object, while an existing
// one keeps its handle and takes the new content. A null object is passed on as null.
void mzComVariantC::setObject(mzIUnknown* object) {
  if (!m_handle) {
    if (const mzVariantServiceS* s = variants()) s->createObject(toEngine(object), &m_handle);
    return;
  }
  if (const mzVariantServiceS* s = variants()) s->assignObject(m_handle, toEngine(object));
}

mzComVariantC& mzComVariantC::operator=(mzIUnknown* object) {
  mzComPtrT<mzIUnknown> id(object);
  setObject(id.get());
  return *this;
}

mzComVariantC& mzComVariantC::operator=(mzIDispatch* object) {
  setObject(object);
  return *this;
}

mzComVariantC& mzComVariantC::operator=(const mzComPtrT<mzIUnknown>& object) { return *this = object.get(); }

int32_t mzComVariantC::setBool(bool value) {
  const mzVariantServiceS* s = variants();
  // Unlike the bool assignment this reports failure, and it does not make a value for a null
  // handle.
  if (!m_handle || !s) return 1;
  return s->assignBool(m_handle, value) == 0 ? 0 : 1;
}

void mzComVariantC::clear() {
  if (!m_handle) return;
  if (const mzVariantServiceS* s = variants()) s->clear(m_handle);
}

// ---- reads ---------------------------------------------------------------------------------------

int32_t mzComVariantC::getInt(int& out) const { return read(m_handle, &mzVariantServiceS::getInt, out); }
int32_t mzComVariantC::getDouble(double& out) const { return read(m_handle, &mzVariantServiceS::getDouble, out); }
int32_t mzComVariantC::getString(mzComStringC& out) const {
  return read(m_handle, &mzVariantServiceS::getString, out);
}
int32_t mzComVariantC::getArray(mzComVariantArrayC& out) const {
  return read(m_handle, &mzVariantServiceS::getArray, out);
}
int32_t mzComVariantC::getBool(bool& out) const { return read(m_handle, &mzVariantServiceS::getBool, out); }
int32_t mzComVariantC::getInt64(int64_t& out) const { return read(m_handle, &mzVariantServiceS::getInt64, out); }
int32_t mzComVariantC::getBinary(mzComBinaryC& out) const {
  return read(m_handle, &mzVariantServiceS::getBinary, out);
}

int32_t mzComVariantC::getObject(mzComPtrT<mzIUnknown>& out) const {
  const mzVariantServiceS* s = variants();
  if (!m_handle || !s) return 1;
  // Not done through read, because the smart pointer's slot must first be recast to the engine's
  // pointer type.
  return s->getObject(m_handle, toEngineSlot(out.slot())) == 0 ? 0 : 1;
}

int32_t mzComVariantC::toBool(bool& out) const { return read(m_handle, &mzVariantServiceS::toBool, out); }
int32_t mzComVariantC::toInt(int& out) const { return read(m_handle, &mzVariantServiceS::toInt, out); }
int32_t mzComVariantC::toDouble(double& out) const { return read(m_handle, &mzVariantServiceS::toDouble, out); }
int32_t mzComVariantC::toString(mzComStringC& out) const {
  return read(m_handle, &mzVariantServiceS::toString, out);
}
int32_t mzComVariantC::toArray(mzComVariantArrayC& out) const {
  return read(m_handle, &mzVariantServiceS::toArray, out);
}
int32_t mzComVariantC::toInt64(int64_t& out) const { return read(m_handle, &mzVariantServiceS::toInt64, out); }
int32_t mzComVariantC::toBinary(mzComBinaryC& out) const {
  return read(m_handle, &mzVariantServiceS::toBinary, out);
}

int32_t mzComVariantC::toObject(mzComPtrT<mzIUnknown>& out) const {
  const mzVariantServiceS* s = variants();
  if (!m_handle || !s) return 1;
  return s->toObject(m_handle, toEngineSlot(out.slot())) == 0 ? 0 : 1;
}

// ---- tests, comparison, texts --------------------------------------------------------------------

bool mzComVariantC::isInt() const { return testFlag(m_handle, &mzVariantServiceS::isInt); }
bool mzComVariantC::isArray() const { return testFlag(m_handle, &mzVariantServiceS::isArray); }
bool mzComVariantC::isBool() const { return testFlag(m_handle, &mzVariantServiceS::isBool); }
bool mzComVariantC::isDouble() const { return testFlag(m_handle, &mzVariantServiceS::isDouble); }
bool mzComVariantC::isString() const { return testFlag(m_handle, &mzVariantServiceS::isString); }
bool mzComVariantC::isObjectType() const { return testFlag(m_handle, &mzVariantServiceS::isObject); }
bool mzComVariantC::isAnyNative() const { return testFlag(m_handle, &mzVariantServiceS::isAnyNative); }

bool mzComVariantC::isType(uint32_t code) const {
  const mzVariantServiceS* s = variants();
  if (!m_handle || !s) return false;
  uint8_t out = 0;
  return s->isType(m_handle, code, &out) == 0 && out != 0;
}

uint32_t mzComVariantC::typeCode() const {
  const mzVariantServiceS* s = variants();
  uint32_t code = 0;
  // Resets a code the service may have written before it failed, so that 0 covers a missing
  // handle, a missing service and a failed call.
  if (m_handle && s && s->typeCode(m_handle, &code) != 0) code = 0;
  return code;
}

// True as well when there is no handle or the type cannot be read, since typeCode gives 0 for
// these.
bool mzComVariantC::isNull() const { return typeCode() == 0; }

bool mzComVariantC::equals(const mzComVariantC& other, uint8_t flags) const {
  const mzVariantServiceS* s = variants();
  // A value without a handle equals nothing, not even another one without a handle.
  if (!m_handle || !s) return false;
  uint8_t equal = 0;
  return s->compare(m_handle, other.m_handle, flags, &equal) == 0 && equal != 0;
}

bool mzComVariantC::operator==(const mzComVariantC& other) const { return equals(other, 0); }

mzComStringC mzComVariantC::asString() const { return text(m_handle, &mzVariantServiceS::text); }
mzComStringC mzComVariantC::literalText() const { return text(m_handle, &mzVariantServiceS::literalText); }
mzComStringC mzComVariantC::typeName() const { return text(m_handle, &mzVariantServiceS::typeName); }
mzComStringC mzComVariantC::displayText() const { return text(m_handle, &mzVariantServiceS::displayText); }

// ---- objects and symbol references ---------------------------------------------------------------

bool mzComVariantC::isObject() const {
  // Reads the object itself instead of asking for the type as isObjectType does, so a value whose
  // object pointer is null gives false.
  mzComPtrT<mzIUnknown> object;
  return getObject(object) == 0 && object;
}

bool mzComVariantC::isDispatch() const {
  mzComPtrT<mzIUnknown> object;
  if (getObject(object) != 0 || !object) return false;
  // The smart pointer is null when the object does not offer mzIDispatch, so the conversion is
  // itself the test.
  mzComPtrT<mzIDispatch> dispatch(object);
  return static_cast<bool>(dispatch);
}

int32_t mzComVariantC::getSymbolRef(mzComPtrT<mzScriptSymbolRefI>& out) const {
  mzComPtrT<mzIUnknown> object;
  // On this path the caller's pointer keeps its old content; past it, the pointer is replaced, and
  // ends up null when the object is no symbol reference.
  if (getObject(object) != 0) return 1;
  out = mzComPtrT<mzScriptSymbolRefI>(object);
  return out ? 0 : 1;
}

mzComPtrT<mzScriptSymbolRefI> mzComVariantC::getSymbolRef() const {
  mzComPtrT<mzScriptSymbolRefI> ref;
  getSymbolRef(ref);
  return ref;
}

namespace {

// Needs a non-null reference, which both callers test first. Flags that cannot be read count as
// not set.
bool autoDeref(mzScriptSymbolRefI* ref) {
  uint32_t flags = 0;
  return ref->flags(flags) == 0 && (flags & mzScriptSymbolRefI::AutoDeref) != 0;
}

// Remembers the references a walk has passed, by identity ("mzIUnknown", or the pointer itself for
// an object that does not answer it). Keeps them alive, so that no address is reused meanwhile.
class VisitedRefs {
 public:
  // False when `ref` was seen before.
  bool enter(mzScriptSymbolRefI* ref) {
    // Two interface pointers to one object may differ, so the search below compares identities and
    // not the pointers handed in.
    mzComPtrT<mzIUnknown> id(ref);
    if (!id) id.assign(ref);
    for (const mzComPtrT<mzIUnknown>& seen : m_seen)
      if (seen == id) return false;
    m_seen.push_back(std::move(id));
    return true;
  }

 private:
  std::vector<mzComPtrT<mzIUnknown>> m_seen;
};

}  // namespace

bool mzComVariantC::isAutoDerefSymbol() const {
  mzComPtrT<mzScriptSymbolRefI> ref = getSymbolRef();
  return ref && autoDeref(ref.get());
}

// Takes at most one step, and only for a reference marked AutoDeref. Anything else, including a
// reference without that flag, comes back as a copy.
mzComVariantC mzComVariantC::derefSymbol() const {
  mzComPtrT<mzScriptSymbolRefI> ref = getSymbolRef();
  if (ref && autoDeref(ref.get())) {
    mzComVariantC value;
    ref->value(value);
    return value;
  }
  if (!m_handle) return mzComVariantC(NullTag{});
  return mzComVariantC(*this);
}

// Returns the last reference of a chain, not the value behind it. Say A refers to B, B to C, and C
// holds 5: whether or not A is marked AutoDeref, the result is C. If A is marked and holds 5
// itself, the first step already gives 5 and there is no reference left to follow.
mzComVariantC mzComVariantC::derefSymbolChain() const {
  mzComVariantC first = derefSymbol();
  mzComPtrT<mzScriptSymbolRefI> s = first.getSymbolRef();
  if (!s) return first;
  VisitedRefs visited;
  // The start is entered too, so a chain that leads back to it is noticed.
  visited.enter(s.get());
  for (;;) {
    mzComVariantC v;
    s->value(v);
    mzComPtrT<mzScriptSymbolRefI> next = v.getSymbolRef();
    if (!next) break;
    if (!visited.enter(next.get())) return mzComVariantC(NullTag{});  // a cycle has no last reference
    s = next;
  }
  return mzComVariantC(mzComPtrT<mzIUnknown>(s));
}

mzComVariantC mzComVariantC::derefSymbolAll() const {
  // Follows references whatever their flags until something else turns up: A to B to C holding 5
  // gives 5. The work is done on a copy, so this value stays a reference.
  if (!m_handle) return mzComVariantC(NullTag{});
  mzComVariantC current(*this);
  VisitedRefs visited;
  for (;;) {
    mzComPtrT<mzScriptSymbolRefI> ref = current.getSymbolRef();
    if (!ref) return current;
    if (!visited.enter(ref.get())) return mzComVariantC(NullTag{});  // a cycle never reaches a value
    mzComVariantC value;
    ref->value(value);
    current = std::move(value);
  }
}

// ---- native values -------------------------------------------------------------------------------

int32_t mzComVariantC::registerNativeType(int32_t& id) {
  const mzVariantServiceS* s = variants();
  if (!s) return 1;
  int32_t assigned = 0;
  if (s->newNativeType(&engineGetter, &assigned) != 0) return 1;
  id = assigned;
  return 0;
}

int32_t mzComVariantC::registerNativeType(int32_t& id, const mzNativeTypeOpsS& ops) {
  const mzVariantServiceS* s = variants();
  if (!s) return 1;
  int32_t assigned = 0;
  if (registerNativeType(assigned) != 0) return 1;
  if (s->describeNativeType(assigned, &ops) != 0) {
    // Takes back the number just assigned; otherwise a type without its operations would stay
    // registered.
    s->forgetNativeType(&engineGetter, assigned);
    return 1;
  }
  id = assigned;
  return 0;
}

int32_t mzComVariantC::forgetNativeType(int32_t typeId) {
  const mzVariantServiceS* s = variants();
  if (!s) return 1;
  return s->forgetNativeType(&engineGetter, typeId) == 0 ? 0 : 1;
}

mzComVariantC mzComVariantC::fromNative(int32_t typeId, const void* value) {
  mzComVariantC v;
  // A failure to store is not reported: use assignNative where the outcome matters. The value is
  // created empty first, because setNative works on an existing handle.
  if (const mzVariantServiceS* s = variants(); s && v.m_handle) s->setNative(v.m_handle, typeId, &engineGetter, value);
  return v;
}

int32_t mzComVariantC::assignNative(int32_t typeId, const void* value) {
  const mzVariantServiceS* s = variants();
  if (!s) return 1;
  // Starts from an empty value when there is none, so a null handle is no failure here, in
  // contrast to getNative and toNative.
  if (!m_handle && s->createEmpty(&m_handle) != 0) return 1;
  return s->setNative(m_handle, typeId, &engineGetter, value) == 0 ? 0 : 1;
}

int32_t mzComVariantC::getNative(int32_t typeId, void* dest) const {
  const mzVariantServiceS* s = variants();
  if (!m_handle || !s) return 1;
  // The destination is untyped, so the caller must make sure that it points to storage fit for
  // typeId; nothing here can check it.
  return s->getNative(m_handle, typeId, &engineGetter, dest) == 0 ? 0 : 1;
}

int32_t mzComVariantC::toNative(int32_t typeId, void* dest) const {
  const mzVariantServiceS* s = variants();
  if (!m_handle || !s) return 1;
  return s->toNative(m_handle, typeId, &engineGetter, dest) == 0 ? 0 : 1;
}

bool mzComVariantC::isNative(int32_t typeId) const {
  const mzVariantServiceS* s = variants();
  if (!m_handle || !s) return false;
  uint8_t out = 0;
  return s->isNative(m_handle, typeId, &engineGetter, &out) == 0 && out != 0;
}

// ---- array element -------------------------------------------------------------------------------

mzComVariantArrayElementC::mzComVariantArrayElementC(mzVariantArrayH array, uint32_t index)
    : mzComVariantC(mzComVariantC::fromHandle(nullptr)), m_array(array), m_index(index) {
  // The base starts with a null handle, so the first fetch has nothing to release. m_array is the
  // array's own handle, merely noted, so an element must not outlive its array.
  fetch();
}

mzComVariantArrayElementC::mzComVariantArrayElementC(const mzComVariantArrayElementC& other)
    : mzComVariantC(static_cast<const mzComVariantC&>(other)), m_array(other.m_array), m_index(other.m_index) {}

void mzComVariantArrayElementC::fetch() {
  mzVariantH h = nullptr;
  if (const mzVariantArrayServiceS* a = arrays()) {
    if (a->getElement(m_array, m_index, &h) != 0 && h) {
      // A failed read leaves no value behind.
      if (const mzVariantServiceS* s = variants()) s->release(&h);
      h = nullptr;
    }
  }
  // The base assignment has to be named: this class's own one would write to the array and call
  // fetch again. The moved temporary leaves its handle here and releases nothing.
  mzComVariantC::operator=(mzComVariantC::fromHandle(h));
}

// Writes through to the array and then rereads, so after array[2] = v the element shows what the
// array now has at index 2. A value without a handle is not written; the element is only
// refreshed.
mzComVariantArrayElementC& mzComVariantArrayElementC::operator=(const mzComVariantC& value) {
  if (value.handle()) {
    if (const mzVariantArrayServiceS* a = arrays()) a->setElement(m_array, m_index, value.handle());
  }
  // Release the cached copy first (the source may be this very element), then read it back.
  mzComVariantC::operator=(mzComVariantC::fromHandle(nullptr));
  fetch();
  return *this;
}

// ---- array ---------------------------------------------------------------------------------------

mzComVariantArrayC::mzComVariantArrayC() {
  if (const mzVariantArrayServiceS* a = arrays()) a->createEmpty(&m_handle);
}

mzComVariantArrayC::mzComVariantArrayC(const mzComVariantArrayC& other) {
  const mzVariantArrayServiceS* a = arrays();
  if (!a) return;
  // A source without a handle stands for an empty array, so the service is asked for a new array
  // in either case.
  if (other.m_handle)
    a->createCopy(other.m_handle, &m_handle);
  else
    a->createEmpty(&m_handle);
}

mzComVariantArrayC::~mzComVariantArrayC() {
  if (!m_handle) return;
  if (const mzVariantArrayServiceS* a = arrays()) a->release(&m_handle);
}

mzComVariantArrayC& mzComVariantArrayC::operator=(const mzComVariantArrayC& other) {
  if (this == &other) return *this;
  if (!m_handle) return *this = mzComVariantArrayC(other);
  if (const mzVariantArrayServiceS* a = arrays()) {
    if (other.m_handle)
      a->assign(m_handle, other.m_handle);
    else
      a->clear(m_handle);  // an empty source: the copy of nothing is an empty array
  }
  return *this;
}

mzComVariantArrayC& mzComVariantArrayC::operator=(mzComVariantArrayC&& other) noexcept {
  if (this == &other) return *this;
  if (m_handle) {
    if (const mzVariantArrayServiceS* a = arrays()) a->release(&m_handle);
  }
  m_handle = other.m_handle;
  // The source is left without a handle: its size reads 0, and resize or an assignment gives it a
  // new one.
  other.m_handle = nullptr;
  return *this;
}

mzComVariantArrayC mzComVariantArrayC::fromHandle(mzVariantArrayH owned) noexcept {
  mzComVariantArrayC a{NullTag{}};
  a.m_handle = owned;
  return a;
}

mzVariantArrayH mzComVariantArrayC::detachHandle() noexcept {
  mzVariantArrayH h = m_handle;
  m_handle = nullptr;
  return h;
}

uint32_t mzComVariantArrayC::size() const {
  const mzVariantArrayServiceS* a = arrays();
  uint32_t n = 0;
  // A count written by a failing call is dropped, so every failure reads as size 0.
  if (m_handle && a && a->size(m_handle, &n) != 0) n = 0;
  return n;
}

void mzComVariantArrayC::resize(uint32_t count) {
  const mzVariantArrayServiceS* a = arrays();
  if (!a) return;
  if (!m_handle) a->createEmpty(&m_handle);
  a->resize(m_handle, count);
}

mzComVariantArrayC& mzComVariantArrayC::append(const mzComVariantC& value) {
  if (const mzVariantArrayServiceS* a = arrays()) a->append(m_handle, value.handle());
  return *this;
}

void mzComVariantArrayC::clear() {
  if (!m_handle) return;
  if (const mzVariantArrayServiceS* a = arrays()) a->clear(m_handle);
}

mzComVariantArrayElementC mzComVariantArrayC::operator[](uint32_t index) const {
  // Usable for writing although the method is const: the element carries the handle and the index
  // and stores through the service. An index the service refuses yields an element without a
  // value.
  return mzComVariantArrayElementC(m_handle, index);
}

int32_t mzComVariantArrayC::setMode(uint32_t value) {
  const mzVariantArrayServiceS* a = arrays();
  if (!a) return 1;
  return a->setMode(m_handle, value) == 0 ? 0 : 1;
}

int32_t mzComVariantArrayC::indexOf(const mzComVariantC& value) const {
  const mzVariantArrayServiceS* a = arrays();
  // The answer is also -1 for a missing handle, a missing service and a failed call, so it does
  // not prove that the value is absent.
  int32_t index = -1;
  if (!m_handle || !a || a->indexOf(m_handle, value.handle(), &index) != 0) return -1;
  return index;
}

mzComVariantArrayC mzComVariantArrayC::copyRange(uint32_t first, uint32_t count) const {
  mzVariantArrayH h = nullptr;
  if (const mzVariantArrayServiceS* a = arrays()) {
    if (a->copyRange(m_handle, first, count, &h) != 0) h = nullptr;
  }
  // When no range could be copied the result is an empty array, and the failure is not reported.
  if (!h) return mzComVariantArrayC();
  return fromHandle(h);
}

int32_t mzComVariantArrayC::removeRange(uint32_t first, uint32_t count) {
  const mzVariantArrayServiceS* a = arrays();
  if (!m_handle || !a) return 1;
  return a->removeRange(m_handle, first, count) == 0 ? 0 : 1;
}
