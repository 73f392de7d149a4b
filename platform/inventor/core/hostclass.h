#pragma once
// The host's per-class dispatch tables: what a member table row becomes on the server side.
//
// One hostClassS per HOST_CLASS row, with its members (HOST_GET/PROP/PUT/METHOD rows) and aliases.
// The tables are constant data built at compile time from tables/all.def (core/classes.cpp); a
// member whose handler is null is declared but not built yet and answers E_NOTIMPL naming itself.
#include <cstdint>

#include "com/guid.h"

class hostObjectC;
class hostCallC;

enum class hostVtE : uint8_t { none, i2, i4, r8, boolean, bstr, variant, obj, arrR8, arrI4, arrBstr, arrVariant };
enum class hostDirE : uint8_t { end, in, out, inout, opt };
enum class hostKindE : uint8_t { get, put, prop, method, event };

// The value of `missing` in OPT(type, missing): the argument is passed on as "missing".
struct hostMissingS {};
namespace hostdefault {
inline constexpr hostMissingS missing{};
}

// The default of an optional parameter.
struct hostDefaultS {
  enum class kindE : uint8_t { none, missing, number, flag, text } kind = kindE::none;
  double number = 0;
  bool flag = false;
  const char* text = nullptr;

  constexpr hostDefaultS() = default;
  constexpr hostDefaultS(hostMissingS) : kind(kindE::missing) {}
  constexpr hostDefaultS(int v) : kind(kindE::number), number(v) {}
  constexpr hostDefaultS(double v) : kind(kindE::number), number(v) {}
  constexpr hostDefaultS(bool v) : kind(kindE::flag), flag(v) {}
  constexpr hostDefaultS(const char* v) : kind(kindE::text), text(v) {}
};

struct hostClassS;

struct hostParamS {
  hostDirE dir;
  hostVtE type;
  const hostClassS* objClass;  // for hostVtE::obj: the class the argument must be (or derive from)
  hostDefaultS def;
};

using hostHandlerF = void (*)(hostObjectC& self, hostCallC& call);

struct hostMemberS {
  int32_t id;
  const char* name;
  hostKindE kind;
  hostVtE result;
  const hostClassS* resultClass;
  const hostParamS* params;  // ends with a hostDirE::end entry
  hostHandlerF get;          // get and method handler (null: not built yet)
  hostHandlerF put;          // put handler of PROP and PUT rows
  bool ours;
};

struct hostAliasS {
  int32_t id;
  const char* member;  // the canonical member's name, in the same class
  bool ours;
};

struct hostClassS {
  const char* name;
  const hostClassS* base;  // null for a root
  int32_t typeCode;
  IID iid;
  const hostMemberS* members;  // ends with a null name
  const hostAliasS* aliases;   // ends with a null member
};

// Every class of the tables, in table order, ending with null.
extern const hostClassS* const kHostClasses[];

// The class of that name (exact spelling), or null.
const hostClassS* hostClassByName(const char* name);
// The member with that id in the class or its bases (aliases resolved to their member), or null.
const hostMemberS* hostFindMember(const hostClassS& cls, int32_t id);
// The member with that name in the class or its bases, ignoring case, or null.
const hostMemberS* hostFindMemberByName(const hostClassS& cls, const char16_t* name);
// True when cls is `base` or derives from it.
bool hostIsA(const hostClassS& cls, const hostClassS& base);
// Number of parameters of a member.
int hostParamCount(const hostMemberS& member);

// Our IID for a class without one of its own: {4B4F5256-tttt-tttt-8000-<hash of the name>}.
constexpr IID hostOurIid(int32_t typeCode, const char* name) {
  uint64_t h = 1469598103934665603ull;
  for (const char* p = name; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
  IID iid{0x4B4F5256u, static_cast<uint16_t>(static_cast<uint32_t>(typeCode) >> 16),
          static_cast<uint16_t>(static_cast<uint32_t>(typeCode) & 0xFFFFu), {}};
  iid.Data4[0] = 0x80;
  for (int i = 1; i < 8; ++i) iid.Data4[i] = static_cast<uint8_t>(h >> (8 * (i - 1)));
  return iid;
}
