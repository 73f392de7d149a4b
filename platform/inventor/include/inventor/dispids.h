#pragma once
// Dispatch id constants of every host member, expanded from the member tables (tables/all.def).
// Server, client wrappers and tests include this one header, so no id is written twice.
//
//   hostid::<Class>_<Member>                 the member's id
//   hostid::<Class>_<Member>_alias_<id>      a further id of the same member
//   hostid::typeCode_<Class>                 the class's object type code ("Type")
#include <cstdint>

namespace hostid {
#define HOST_MEMBER(C, M, Id, Src) inline constexpr int32_t C##_##M = static_cast<int32_t>(Id##u);
#define HOST_ALIAS(C, M, Id, Src) inline constexpr int32_t C##_##M##_alias_##Id = static_cast<int32_t>(Id##u);
#define HOST_CLASS(C, Base, Type, Iid) inline constexpr int32_t typeCode_##C = static_cast<int32_t>(Type##u);
#include "platform/inventor/tables/all.def"
}  // namespace hostid
