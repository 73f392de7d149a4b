// Invocation by name of proxy objects: the thread decision, the member and overload choice with the
// default-member fallbacks, and the mapping of every failure to a result code and an exception.
#include <vector>

#include "KorvCore/loader/mzengine.h"
#include "KorvCore/loader/mzexception.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/mzserverstate.h"
#include "KorvCore/loader/proxyobj.h"

namespace {

// The source label sent with the trace lines of PROXY_TRACE; it reads proxyobj, so search the log
// for that.
constexpr const char* kTraceFile = "libs/KorvCore/loader/proxyobj";

// The text is formed only when the proxy unit admits the level.
#define PROXY_TRACE(level, text)                                                                        \
  do {                                                                                                  \
    if (mzComLogAdmits(&mzComLogLevelProxy, (level)))                                                   \
      mzComLogWrite(&mzComLogLevelProxy, (level), kTraceFile, __PRETTY_FUNCTION__, __LINE__, (text));   \
  } while (0)

// The object a variant holds, as "mzIDispatch"; empty when it holds none.
mzComPtrT<mzIDispatch> dispatchOf(const mzComVariantC& value) {
  // A failed read and a null object both give an empty pointer, so callers need to test only the
  // pointer.
  if (value.isNullHandle()) return {};
  mzComPtrT<mzIUnknown> object;
  if (value.getObject(object) != 0 || !object) return {};
  return mzComPtrT<mzIDispatch>(object);
}

// A signature names each type by a pointer to it, hence the comparison with int32_t* and not
// int32_t. A null entry gives an empty text.
mzComStringC typeText(const std::type_info* type) {
  if (!type) return mzComStringC();
  if (*type == typeid(int32_t*)) return mzComStringC("int");
  if (*type == typeid(double*)) return mzComStringC("double");
  if (*type == typeid(mzComStringC*)) return mzComStringC("string");
  if (*type == typeid(mzComPtrT<mzIDispatch>*) || *type == typeid(mzComPtrT<mzIUnknown>*) ||
      *type == typeid(proxyObjectC**))
    return mzComStringC("object");
  if (*type == typeid(proxyAutoTypeCastC**)) return mzComStringC("any");
  if (*type == typeid(proxyAutoParaListC**)) return mzComStringC("list of any");
  return mzComTypeName(*type);
}

// "\ncandidates are:\n" and one line per member of that name along the chain of first bases; empty
// when there is none.
mzComStringC candidateListing(const proxyClassInfoS* record, const mzComStringC& name, const mzComStringC& nameText) {
  std::vector<mzComStringC> lines;
  // Only the first base of each class is followed, so members inherited through a second base are
  // not listed. Derived classes come before their bases.
  for (const proxyClassInfoS* c = record; c; c = (c->bases && c->bases[0]) ? c->bases[0] : nullptr) {
    if (!c->methods) continue;
    for (const proxyMethodS* m = c->methods; m->name && m->stub; ++m) {
      if (mzComStringC(m->name).compare(name, false) != 0) continue;
      mzComStringC line(m->kind == proxyKindCall  ? "call "
                        : m->kind == proxyKindGet ? "get "
                        : m->kind == proxyKindSet ? "set "
                                                  : "");
      // The stub is called here only to obtain its signature, with a null object and no arguments,
      // so a stub must cope with both. If it throws, the slot is reset and the candidate is listed
      // without types.
      proxySignatureT signature = nullptr;
      try {
        proxyAutoParaListC none;
        proxyAutoTypeCastC holder;
        m->stub(nullptr, none, holder, &signature, false);
      } catch (...) {
        signature = nullptr;
      }
      // Entry 0 is the return type and the parameter types follow up to a null. For a call member
      // Foo, the signature {double*, int32_t*, mzComStringC*, null} gives "call double
      // Foo(int,string)".
      line += typeText(signature ? signature[0] : nullptr);
      line += mzComStringC(" ") + nameText + "(";
      if (signature && signature[0]) {
        for (proxySignatureT t = signature + 1; *t; ++t) {
          if (t != signature + 1) line += mzComStringC(",");
          line += typeText(*t);
        }
      }
      line += mzComStringC(")");
      lines.push_back(std::move(line));
    }
  }
  if (lines.empty()) return mzComStringC();
  mzComStringC listing("\ncandidates are:\n");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) listing += mzComStringC("\n");
    listing += lines[i];
  }
  return listing;
}

// Two arguments, the first without a type name and with the text 5, the second a string without
// text, give "(unknown=5,string=empty)". No arguments give an empty text, without brackets.
mzComStringC argumentText(const mzComVariantArrayC& arguments) {
  mzComStringC text;
  const uint32_t count = arguments.size();
  for (uint32_t i = 0; i < count; ++i) {
    const mzComVariantArrayElementC element = arguments[i];
    mzComStringC type = element.typeName();
    mzComStringC value = element.asString();
    if (i) text += mzComStringC(",");
    text += type.isEmpty() ? mzComStringC("unknown") : type;
    text += mzComStringC("=");
    text += value.isEmpty() ? mzComStringC("empty") : value;
  }
  if (text.isEmpty()) return text;
  return mzComStringC("(") + text + ")";
}

mzComPtrT<mzIException> newException(const mzComStringC& source, const mzComStringC& description) {
  mzComPtrT<mzIException> made;
  mzComNewException(made, source, description);
  return made;
}

}  // namespace

// Returns 0 on success. Failures decided on this thread return 1, or proxyResultNoMember when
// nothing matched, and they clear the result. The member runs under the object lock where one is
// needed; the error texts are built after the unlock.
uint32_t proxyObjectC::invokeByName(const mzComStringC& name, uint32_t flags, const mzComVariantArrayC& arguments,
                                    mzComVariantC& result, mzComPtrT<mzIException>& exception) {
  PROXY_TRACE(10000, mzComStringC("called invokebyname with name=%1,flags=%2").arg(name).arg(flags));
  proxyObjectCPrivate& p = *m_private;
  const proxyClassInfoS* record = getClassInfo();
  const uint32_t kinds = flags & proxyCallKindMask;

  // Thread decision: calls from other threads run on the creator thread unless the member is
  // free-threaded.
  bool foreignFreeThreaded = false;
  // Without thread affinity no call is ever marshalled, whatever thread it comes from. The
  // free-threaded mark is looked up together with the requested kinds.
  if (p.m_threadAffinity && static_cast<uint64_t>(mzCurrentThreadId()) != p.m_creatorThread) {
    if (p.memberHasMarks(record, name, kinds | proxyKindFreeThreaded)) {
      foreignFreeThreaded = true;
    } else {
      PROXY_TRACE(10000, mzComStringC("object is not thread safe -> starting thread marshalling"));
      mzComPtrT<mzISystemMarshallerV5> marshaller;
      // Without a marshaller the call fails with 1 and sets no exception, so callers cannot count
      // on one after every failure.
      if (mzComCreateInstanceByRecord(IID_mzISystemMarshaller(), marshaller) != 0 || !marshaller) return 1;
      // The async flag is added only to calls that change thread; on the creator thread the mark
      // has no effect here.
      uint32_t carried = flags;
      if (p.memberHasMarks(record, name, kinds | proxyKindAsync)) carried |= proxyCallAsync;
      mzComPtrT<mzIDispatch> self;
      queryInterface(IID_mzIDispatch(), self.slot());
      return marshaller->invokeOnThread(p.m_creatorThread, self, name, carried, arguments, result, exception);
    }
  }

  PROXY_TRACE(5000, mzComStringC("called invokebyname in correct thread=%1,flags=%2").arg(name).arg(flags));
  proxyAutoParaListC parameters(arguments);
  // The member writes into a local result, and the caller's variant receives it only after the
  // write-back has succeeded.
  mzComVariantC localResult;
  mzComPtrT<mzIException> localException;
  // 0 means nothing was thrown, 1 a proxy execute exception, 2 a ready exception object, 3
  // anything else. Later -1 is added for a type mismatch.
  int errorKind = 0;
  int32_t code = 1;
  bool found = false;
  proxySignatureT signature = nullptr;

  // Only a free-threaded member called from a foreign thread runs unlocked; the same member called
  // on the creator thread still takes the lock.
  const bool locked = !foreignFreeThreaded;
  if (locked) lockObject();
  try {
    found = p.invokeMember(name, kinds, parameters, localResult, &signature);
  } catch (const proxyExecuteExceptionC& e) {
    PROXY_TRACE(10000, mzComStringC("execute exception s=%1,d=%2").arg(e.source).arg(e.description));
    localException = newException(e.source, e.description);
    errorKind = 1;
    code = e.code;
  } catch (const proxyExecuteComExceptionC& e) {
    localException = e.exception;
    errorKind = 2;
    code = e.code;
  } catch (const mzComPtrT<mzIException>& e) {
    localException = e;
    errorKind = 2;
  } catch (...) {
    PROXY_TRACE(10000, mzComStringC("unhandled exception"));
    localException = newException(mzComStringC(), mzComStringC("unhandled exception"));
    errorKind = 3;
  }
  // The last handler takes any type, so a throwing member still gets here and the lock is
  // released.
  if (locked) unlockObject();

  // The failure texts, made only when a call fails. They show the arguments as the call received
  // them: with out-parameters to write back, the arguments' text is taken before the write-back.
  const auto nameText = [&] { return name.isEmpty() ? mzComStringC("defcall") : name; };
  const bool writesBack = found && parameters.hasWriteBack();
  const mzComStringC received = writesBack ? argumentText(arguments) : mzComStringC();
  const auto callText = [&] { return nameText() + (writesBack ? received : argumentText(arguments)); };
  const auto onObject = [&] { return mzComStringC("'") + callText() + "' on object '" + className() + "'"; };

  if (found) {
    // Out-parameters are written back before the call counts as done; a failed write-back fails
    // the call.
    const int32_t failedWriteBack = parameters.writeBack();
    // A negative value means that every write-back succeeded; otherwise it is the zero-based
    // position of the one that failed, so 2 is reported as parameter 3.
    if (failedWriteBack < 0) {
      result = localResult;
      PROXY_TRACE(10000, mzComStringC("invokebyname ok"));
      return 0;
    }
    // The member has already run at this point. Its result is discarded, but its other effects
    // remain.
    result.clear();
    const mzComStringC description =
        mzComStringC("write-back failed on parameter ") + mzComStringC::number(failedWriteBack + 1);
    const mzComStringC source = onObject();
    exception = newException(source, description);
    PROXY_TRACE(10000, mzComStringC("invokebyname failed: %1, %2").arg(source).arg(description));
    return 1;
  }

  result.clear();
  // This test comes before the type-mismatch test, so a quiet call also gets proxyResultNoMember
  // when the member exists but its arguments did not fit. The exception is left untouched.
  if (errorKind == 0 && (flags & proxyCallQuietMissing)) return proxyResultNoMember;
  // A thrown code of 0 passes the exception on as it is, with no call text added. The thrown code
  // matters only for this test, since the value returned for a thrown error is 1 either way.
  if (code == 0 && localException) {
    exception = localException;
    return 1;
  }

  code = 1;
  // An index other than -1 means that an argument had been read before the overloads gave up, so
  // the name was known and a type was wrong. Index 0 is reported as parameter 1.
  if (errorKind == 0 && parameters.lastIndex() != -1) errorKind = -1;
  mzComStringC source;
  mzComStringC description;
  if (errorKind == -1) {
    source = onObject();
    description = mzComStringC("type mismatch on parameter ") + mzComStringC::number(parameters.lastIndex() + 1) +
                  candidateListing(record, name, nameText());
  } else if (errorKind == 0) {
    // Setting Size to 5 on a Box, with int as the type name, reads "set 'Size(int=5)' is not
    // member of object 'Box'". Set wins over get when both flags are present.
    const char* prefix = (flags & proxyKindSet) ? "set " : (flags & proxyKindGet) ? "get " : "";
    source = mzComStringC(prefix) + "'" + callText() + "' is not member of object '" + className() + "'";
    code = proxyResultNoMember;
    description = candidateListing(record, name, nameText());
  } else {
    source = onObject();
    description = mzComStringC("runtime error");
  }
  // Reached when no member of that name was found to list.
  if (description.isEmpty()) description = mzComStringC("Object call error");

  // The thrown exception stays the outer one and the call's details are appended to it, so the
  // original cause is what the caller sees first.
  if (localException) {
    mzComPtrT<mzIException> added = newException(source, description);
    localException->appendInner(added.get());
    exception = localException;
  } else {
    exception = newException(source, description);
  }
  PROXY_TRACE(10000, mzComStringC("invokebyname failed: %1, %2").arg(source).arg(description));
  return static_cast<uint32_t>(code);
}

// Tries every overload strictly before trying any leniently, so a later exact match beats an
// earlier one that needs a conversion. If none fits, the result stays unchanged.
bool proxyObjectCPrivate::tryInvoke(const proxyClassInfoS* record, const mzComStringC& name, uint32_t kinds,
                                    proxyAutoParaListC& parameters, mzComVariantC& result,
                                    proxySignatureT* signatureSlot) {
  // The map must be built before the load, because the pointer is used without a null test.
  ensureMemberMap(record);
  const proxyMemberMapT* map = m_memberMap.load(std::memory_order_acquire);
  auto found = map->find(name);
  if (found == map->end()) return false;
  for (const bool lenient : {false, true}) {
    for (const auto& [declaring, entry] : found->second) {
      // One shared bit is enough, so a request for several kinds can match an entry of any of
      // them.
      if ((entry->kind & kinds) == 0) continue;
      // A count of -1 accepts any number of arguments; otherwise the number must match exactly, so
      // an entry for 2 is skipped when 3 are passed.
      if (entry->argumentCount != -1 && entry->argumentCount != parameters.count()) continue;
      proxyAutoTypeCastC holder;
      // The stub receives an untyped pointer, so it must already point to the part of the object
      // that belongs to the declaring class. With several bases that address can differ from the
      // owner's.
      void* object = declaring->cast ? declaring->cast(m_owner) : static_cast<void*>(m_owner);
      try {
        entry->stub(object, parameters, holder, signatureSlot, lenient);
      } catch (const proxyAutoTypeCastExceptionC&) {
        // Only a failed type conversion moves on to the next overload. Other exceptions come from
        // the call itself and go up to invokeByName.
        continue;
      }
      result = holder.value;
      return true;
    }
  }
  return false;
}

namespace {
// Fallbacks pass a call on to other objects, which may pass it on again; a default member that
// hands back its own object (directly or through a cycle) would do so without end.
constexpr int kMaxFallbackDepth = 32;
// Counted per thread, so a call marshalled to another thread continues with that thread's own
// count.
thread_local int t_fallbackDepth = 0;

// Counting in the constructor and destructor keeps the depth right when a member throws. The limit
// is inclusive: the 32nd nested fallback still runs and the 33rd is refused.
struct FallbackDepthGuardC {
  FallbackDepthGuardC() { ++t_fallbackDepth; }
  ~FallbackDepthGuardC() { --t_fallbackDepth; }
  bool exceeded() const { return t_fallbackDepth > kMaxFallbackDepth; }
};
}  // namespace

// Any value but 0 means that the fallback did not work. The other object's exception is dropped,
// and the outer call reports the failure in its own words.
uint32_t proxyObjectCPrivate::invokeOn(mzIDispatch* object, const mzComStringC& name, uint32_t kinds,
                                       proxyAutoParaListC& parameters, mzComVariantC& result) {
  if (!object) return 1;
  FallbackDepthGuardC depth;
  if (depth.exceeded()) return 1;
  mzComPtrT<mzIException> dropped;
  return object->invokeByName(name, kinds, parameters.toVariantArray(), result, dropped);
}

// The object's own members come first; the kind of call then decides which other object is asked.
// False means that none of them took the call.
bool proxyObjectCPrivate::invokeMember(const mzComStringC& name, uint32_t kinds, proxyAutoParaListC& parameters,
                                       mzComVariantC& result, proxySignatureT* signatureSlot) {
  const proxyClassInfoS* record = m_owner->getClassInfo();
  if (tryInvoke(record, name, kinds, parameters, result, signatureSlot)) return true;

  // Fallbacks probe a member for an object to pass the call on to; the result of an earlier failed
  // probe must not pass for that object.
  auto probe = [&](const mzComStringC& member, uint32_t kind) {
    // A probe really runs the getter or default member, with its side effects, and whatever it
    // throws ends the whole call.
    result.clear();
    proxyAutoParaListC none;
    tryInvoke(record, member, kind, none, result, signatureSlot);
    return dispatchOf(result);
  };

  // This needs call as the only kind; a request for call and get together goes to the last
  // fallback.
  if (kinds == proxyKindCall) {
    // A property holding an object answers with that object's default member; else the object's
    // own default member is asked for the called member.
    bool found = false;
    // For Items(3), where Items is a property holding a collection, the collection's default
    // member is called with 3.
    if (mzComPtrT<mzIDispatch> holder = probe(name, proxyKindGet))
      found = invokeOn(holder.get(), mzComStringC(), proxyKindCall, parameters, result) == 0;
    // Also tried when the property did hold an object but that object refused the call.
    if (!found) {
      if (mzComPtrT<mzIDispatch> fallback = probe(mzComStringC(), proxyKindCall))
        found = invokeOn(fallback.get(), name, proxyKindCall, parameters, result) == 0;
    }
    return found;
  }

  if (kinds == proxyKindSet && parameters.count() > 1) {
    // Indexed set: the member called with the index gives the object whose default member is set.
    const mzComVariantArrayC all = parameters.toVariantArray();
    // Items(2) = 7 arrives as the arguments 2 and 7: Items is called with 2, and the default
    // member of the object it returns is set to 7. With 2, 3 and 7, the second step receives 3 and
    // 7 and may split them again.
    mzComVariantC indexed;
    mzComPtrT<mzIException> dropped;
    bool found = false;
    // These calls do not go through invokeOn, so they need their own depth guard.
    FallbackDepthGuardC depth;
    if (depth.exceeded()) return false;
    // This enters invokeByName again while the outer call may hold the object lock, so the lock
    // must allow nesting on one thread.
    if (m_owner->invokeByName(name, proxyKindCall, all.copyRange(0, 1), indexed, dropped) == 0) {
      if (mzComPtrT<mzIDispatch> target = dispatchOf(indexed))
        found = target->invokeByName(mzComStringC(), proxyKindSet, all.copyRange(1, all.size() - 1), result,
                                     dropped) == 0;
    }
    // A failed indexed set ends here; the object's own default member is not asked.
    return found;
  }

  // Gets, sets of a single value and mixed kinds are passed on with name and kinds unchanged.
  if (mzComPtrT<mzIDispatch> fallback = probe(mzComStringC(), proxyKindCall))
    return invokeOn(fallback.get(), name, kinds, parameters, result) == 0;
  return false;
}
