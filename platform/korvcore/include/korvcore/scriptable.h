#pragma once
// Scriptable objects of the engine: objects that answer calls by name and stand for the catalogue
// side (the application object, its dialogs, script packages, services). Tests describe a class of
// such objects (its members, what each answers) and the engine records every call made on them.
//
// An object answers "mzIUnknown" and "mzIDispatch"; its invokeByName looks the member up by name
// (without regard to case, the empty name being the default member), by call kind (flags AND 0xf
// must share a bit with the member's kinds) and by argument count (-1 accepts any); the member added
// last that fits answers, so a test can override an answer by adding a member. What a member does:
//   - value:    the result is a copy of a fixed value; status 0;
//   - property: each object keeps its own value (starting as a copy of the initial one); a
//               property get returns it, a property set with one argument stores that argument;
//   - handler:  a function the test gives; its return value is the status, and it may fill the
//               result and raise an exception into the caller's slot (api.raise);
//   - failure:  a new exception (source, description, code) is stored in the caller's exception
//               slot, the result is cleared, and the given status is returned.
// A call that no member accepts clears the result and returns 4 with an exception whose source is
// "'<name>' is not member of object '<class>'" and whose description is "Object call error"
// (with flag 0x100 no exception is made).
//
// Classes can be made creatable by class name through the engine's class registry (mzIComEngine-
// Factory position 5, and the running-object requests that create): each creation gives a new
// object, or one shared instance. Objects are plain engine objects, so they can be registered in the
// running object table or as a service through the engine's own interfaces.
//
// The call record keeps, in call order and for every scriptable object, the called object, its
// class name, the member name as called, the flags and a copy of the arguments. The called object
// and objects among the arguments are held counted until the record is cleared (clearCalls, reset).
//
// Tests reach all of this through one export, "korvScriptableApi", which hands out the table below.
// Handlers run on the calling thread without any engine lock held; they may call objects, define
// members and read the record.
#include <cstdint>

#include "korvcore/engine.h"
#include "korvcore/exports.h"
#include "korvcore/value_types.h"

class mzComStringC;
class mzComVariantC;
class mzComVariantArrayC;

// ---------------------------------------------------------------------------------------------
// The interfaces as the engine declares them (same operations and order as the framework's);
// mzEngineDispatchI ("mzIDispatch") is in engine.h.

// "mzIException".
class mzEngineExceptionI : public mzEngineUnknownI {
 public:
  virtual int32_t getSource(mzComStringC& out) = 0;             // 3
  virtual int32_t getDescription(mzComStringC& out) = 0;        // 4
  virtual int32_t getInner(mzEngineUnknownI*& out) = 0;         // 5
  virtual int32_t appendInner(mzEngineUnknownI* inner) = 0;     // 6
  virtual int32_t getCode(int32_t& out) = 0;                    // 7

 protected:
  ~mzEngineExceptionI() = default;
};

// "mzScriptSymbolRefI": the component "MZSCR.Symbol". Position 3 is not used by the add-in.
class mzEngineSymbolRefI : public mzEngineUnknownI {
 public:
  virtual int32_t reserved() = 0;                   // 3
  virtual int32_t value(mzComVariantC& out) = 0;    // 4: a copy of the referenced value
  virtual int32_t flags(uint32_t& out) = 0;         // 5: bit 0 asks callees to use the value

 protected:
  ~mzEngineSymbolRefI() = default;
};

// The component "MZSCR.Symbol" also answers "mzIDispatch": its default member (or "Value") gets
// and sets the referenced value (get: flags 1 or 2 without arguments; set: flags 4 with one
// argument); "Flags" gets and sets the flags as an integer. A new reference holds an empty value and
// flags 0.

// ---------------------------------------------------------------------------------------------
typedef struct korvScriptClassS* korvScriptClassH;

// Call kinds of members (the call flags' low bits).
enum : uint32_t {
  korvSCRIPT_CALL = 1,
  korvSCRIPT_GET = 2,
  korvSCRIPT_SET = 4,
  korvSCRIPT_ANY = 7,
};

// Creation by class name through the engine.
enum : int32_t {
  korvSCRIPT_NOT_CREATABLE = 0,
  korvSCRIPT_NEW_PER_CREATION = 1,
  korvSCRIPT_SHARED_INSTANCE = 2,  // the first creation makes it; the class keeps it until reset
};

// One call as a handler sees it. arguments and result are the caller's own objects (one-handle
// objects of the variant-array and variant services: code that has mzComVariantArrayC and
// mzComVariantC uses them as such). exception is the caller's exception slot.
struct korvScriptCallS {
  mzEngineUnknownI* object;  // the called object
  const char* className;
  const char* name;  // UTF-8, as called
  uint32_t flags;
  const mzComVariantArrayC* arguments;
  mzComVariantC* result;
  mzEngineUnknownI** exception;
};
// Returns the call's status (0 success).
typedef uint32_t (*korvScriptHandlerF)(void* context, korvScriptCallS* call);

// One entry of the call record. The texts stay valid until the record is cleared.
struct korvScriptCallRecordS {
  uint64_t sequence;  // 1, 2, ... in call order over all objects, from the last reset on
  mzEngineUnknownI* object;
  const char* className;
  const char* name;  // UTF-8, as called
  uint32_t flags;
  uint32_t argumentCount;
  uint32_t threadId;  // the calling thread (as korvEngineCurrentThreadId)
};

struct korvScriptableApiS {
  // --- classes. Class names compare without regard to case. A class lives until reset.
  // The description of that class, made empty on first use.
  korvScriptClassH (*defineClass)(const char* className);
  // Members; each returns 0, or 1 for a null class or name. A null value handle means an empty value.
  int32_t (*addValue)(korvScriptClassH cls, const char* member, uint32_t kinds, int32_t argumentCount,
                      mzVariantH value);
  int32_t (*addProperty)(korvScriptClassH cls, const char* member, mzVariantH initial);
  int32_t (*addHandler)(korvScriptClassH cls, const char* member, uint32_t kinds, int32_t argumentCount,
                        korvScriptHandlerF handler, void* context);
  int32_t (*addFailure)(korvScriptClassH cls, const char* member, uint32_t kinds, int32_t argumentCount,
                        uint32_t status, const char* source, const char* description, int32_t code);
  // korvSCRIPT_NOT_CREATABLE (the default), korvSCRIPT_NEW_PER_CREATION or korvSCRIPT_SHARED_INSTANCE.
  int32_t (*setCreatable)(korvScriptClassH cls, int32_t mode);

  // --- objects
  // A new object of the class with one reference for the caller; null for a null class.
  mzEngineUnknownI* (*newObject)(korvScriptClassH cls);
  // The live objects of a class, oldest first; objectAt adds a reference (null past the end).
  uint32_t (*objectCount)(korvScriptClassH cls);
  mzEngineUnknownI* (*objectAt)(korvScriptClassH cls, uint32_t index);
  // A new exception object ("mzIException", code as given) with one reference for the caller.
  mzEngineUnknownI* (*newException)(const char* source, const char* description, int32_t code);
  // Stores a new exception in a handler's call slot (releasing what it held); 0, 1 without a call.
  int32_t (*raise)(korvScriptCallS* call, const char* source, const char* description, int32_t code);

  // --- the call record. object null: every object; else only that object's calls.
  uint32_t (*callCount)(mzEngineUnknownI* object);
  // The index-th such call; 0, or 1 past the end.
  int32_t (*callAt)(mzEngineUnknownI* object, uint32_t index, korvScriptCallRecordS* out);
  // A new array (owned by the caller) holding copies of that call's arguments; null past the end.
  mzVariantArrayH (*callArguments)(mzEngineUnknownI* object, uint32_t index);
  void (*clearCalls)();

  // Forgets every class (shared instances are released, objects still held keep working), and the
  // call record.
  void (*reset)();
};

KORV_ENGINE_EXPORT void korvScriptableApi(const korvScriptableApiS** out);
typedef void (*korvScriptableApiF)(const korvScriptableApiS** out);
