#pragma once
// Interface and class identifier records.
//
// A record is a 32-bit length followed by 32 data bytes (36 bytes, 4-byte aligned). Length 0: the
// data hold a zero-terminated name of at most 31 characters (interface names, component class
// names). Lengths 1 to 32: the first `length` data bytes are raw identifier bytes; the remaining
// bytes are zero. The layout is shared with the engine library.
#include <cstddef>
#include <cstdint>
#include <string>

struct mzIIDS {
  uint32_t length;
  char data[32];
};
static_assert(sizeof(mzIIDS) == 36, "identifier record layout is shared with the engine");
static_assert(alignof(mzIIDS) == 4, "identifier record layout is shared with the engine");
static_assert(offsetof(mzIIDS, data) == 4, "identifier record layout is shared with the engine");

// Builds a length-0 record from a name at compile time (at most 31 characters are kept).
consteval mzIIDS mzIIDSConst(const char* name) {
  mzIIDS id{0, {}};
  for (std::size_t i = 0; i < 31 && name[i] != 0; ++i) id.data[i] = name[i];
  return id;
}

// Every named interface and component of the framework, with a constant record in static data and
// an accessor IID_<name>() returning it.
#define MZ_IID_LIST(X)          \
  X(mzIUnknown)                 \
  X(mzIDispatch)                \
  X(mzIException)               \
  X(mzIClassFactory)            \
  X(mzIComEngine)               \
  X(mzIComEngineFactory)        \
  X(mzIComEngineROT)            \
  X(mzIComEngineROT2)           \
  X(mzIComRemoteApi)            \
  X(mzIComServiceFramework)     \
  X(mzISystemMarshaller)        \
  X(mzISystemMarshallerV5)      \
  X(mzIExternalConState)        \
  X(mzIExternalConStateV2)      \
  X(mzIComObjectStub)           \
  X(mzIComSharedMemoryMgr)      \
  X(mzIComMutexMgr)             \
  X(mzIComAppMessageIface)      \
  X(mzIComAppMessageIfaceExt)   \
  X(mzICharsetFactory)          \
  X(mzILogService)              \
  X(mzIByteReceiver)            \
  X(mzIWCharReceiver)           \
  X(mzScriptSymbolRefI)         \
  X(mzScriptSymbolTableI)       \
  X(mzScriptModulI)             \
  X(mzScriptCodeBagI)           \
  X(mzScriptMgrExtI)            \
  X(mzIComNativePointer)        \
  X(mzIComExternalConnection)   \
  X(mzIThreadAffinity)          \
  X(mzIThreadCreatorInfo)       \
  X(mzIWeakRef)                 \
  X(mzIWeakReferable)           \
  X(mzIPathService2)            \
  X(mzIComDispatchWrapper)      \
  X(mzIResourceRegistry)        \
  X(mzITranslationRegistry)

#define MZ_IID_DECLARE(name)         \
  extern const mzIIDS MZIID_##name;  \
  inline const mzIIDS& IID_##name() { return MZIID_##name; }
MZ_IID_LIST(MZ_IID_DECLARE)
#undef MZ_IID_DECLARE

// The empty identifier "MZIIDEMTPY": stands for a missing class name where a record is required.
extern const mzIIDS MZIID_MZIIDEMTPY;
inline const mzIIDS& IID_MZIIDEMTPY() { return MZIID_MZIIDEMTPY; }

// Equality: the same record, or equal lengths and then equal raw bytes (length > 0), or equal names
// (length 0): exact when the name of `a` begins with "mzI", else ignoring case. queryInterface
// implementations pass the requested id first and their own constant second.
bool mzIIDSEqual(const mzIIDS& a, const mzIIDS& b);
// True when the record has length 0 and its name equals `name` ignoring case (false for null).
bool mzIIDSEqualName(const mzIIDS& id, const char* name);
// Strict order: shorter length first; raw bytes as unsigned bytes; names ignoring case.
bool mzIIDSLess(const mzIIDS& a, const mzIIDS& b);
int mzIIDSCompare(const mzIIDS& a, const mzIIDS& b);  // -1, 0 or 1 under mzIIDSLess

// Length-0 record with at most the first 31 characters of `text`; null gives an empty name.
void mzComNameRecord(mzIIDS& out, const char* text);
// Record with length min(count, 32) and those bytes; the remaining bytes are zero.
void mzIIDSFromBytes(mzIIDS& out, const void* bytes, std::size_t count);

// Text form: "0000:" + name for length 0, else four lowercase hex digits of the length, ':', and two
// lowercase hex digits per byte. Parsing accepts either case of hex digits; a name longer than 31
// characters is cut to 31, a length above 32 or any malformed text fails (out is then unspecified).
bool mzIIDSFromText(mzIIDS& out, const char* text);
bool mzIIDSFromText(mzIIDS& out, const char16_t* text);
std::string mzIIDSToText(const mzIIDS& id);

// A process-unique raw identifier "%3s:%8x:%8x:%4x" (prefix, process id, thread id, counter).
// Returns 1 (out untouched) when the prefix is longer than 6 characters, else 0.
int32_t mzComUniqueId(const char* prefix, mzIIDS& out);

// Ordering functor for maps keyed by identifier records.
struct mzIIDSLessF {
  bool operator()(const mzIIDS& a, const mzIIDS& b) const { return mzIIDSLess(a, b); }
};
