// The member tables against the rules every table keeps, and against the ids the add-in calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "inventor/dispids.h"
#include "platform/inventor/core/hostclass.h"

namespace {

// Checks the member tables as data, without creating an application or calling an object. The
// table rows are expanded into a constant array of class, member, id and two flags, and the id
// range is checked while compiling. The tests then walk that array for clashes within a class and
// for aliases without a member, and compare it with the ids the add-in uses and with the lookup
// functions the host dispatches by. The last tests turn to the interface ids of the classes.
struct rowS {
  const char* cls;
  const char* member;
  uint32_t id;
  bool ours;
  bool alias;
};

// The table's Src word is pasted onto HOST_OURS_, so given turns into false and ours into true.
// Any other word leaves an undeclared name and stops the build.
#define HOST_OURS_given false
#define HOST_OURS_ours true
// The same table is read again here with macros that make one array element per row. A given
// member row for Edge, CurveType and 0x04002C36 becomes {"Edge", "CurveType", 0x04002C36u, false,
// false}. The u is pasted onto the id, so ids in the table must be plain literals.
constexpr rowS kRows[] = {
#define HOST_MEMBER(C, M, Id, Src) {#C, #M, Id##u, HOST_OURS_##Src, false},
#define HOST_ALIAS(C, M, Id, Src) {#C, #M, Id##u, HOST_OURS_##Src, true},
#include "platform/inventor/tables/all.def"
};

// Compares the flag with the range in both directions. An ours row at 0x04002C36 fails because
// true differs from false, and a given row at 0x7E000001 fails the other way round. Both ends
// belong to the range, so 0x7F000001 is outside it and may be given.
constexpr bool oursInRange() {
  for (const rowS& r : kRows)
    if (r.ours != (r.id >= 0x7E000000u && r.id <= 0x7EFFFFFFu)) return false;
  return true;
}
// Fails the build rather than a test, so an id from the wrong range cannot get as far as a running
// host.
static_assert(oursInRange(), "every ours id lies in 0x7E000000-0x7EFFFFFF, and no given id does");

// The dispatch ids that the add-in's description names (object type codes and cookies removed),
// as tests/collect_host_ids.py printed them.
constexpr uint32_t kDescribedIds[] = {
    0x00000000u, 0x03000101u, 0x03000103u, 0x0300010Du, 0x03000125u, 0x03000128u, 0x0300012Du, 0x03000132u,
    0x03000136u, 0x03000137u, 0x03000139u, 0x0300013Au, 0x0300013Cu, 0x03000154u, 0x03000155u, 0x03000156u,
    0x0300015Eu, 0x03000166u, 0x03000172u, 0x03000183u, 0x03000195u, 0x03000201u, 0x03000202u, 0x03000204u,
    0x03000207u, 0x03000209u, 0x0300020Au, 0x0300020Cu, 0x0300021Fu, 0x03000222u, 0x0300022Bu, 0x0300022Du,
    0x0300022Eu, 0x03000230u, 0x03000241u, 0x03000244u, 0x03000301u, 0x03000302u, 0x03000402u, 0x03000405u,
    0x0300040Au, 0x0300040Eu, 0x03000501u, 0x03001002u, 0x03001201u, 0x03001202u, 0x03001203u, 0x03001204u,
    0x03001A01u, 0x03001A04u, 0x03001A06u, 0x03001B02u, 0x03001B03u, 0x03001B06u, 0x03001D03u, 0x03001D04u,
    0x0300260Du, 0x03002708u, 0x03003008u, 0x03003014u, 0x03003307u, 0x0300331Du, 0x03003609u, 0x0300360Au,
    0x03003901u, 0x03003B05u, 0x03003B06u, 0x03003B0Au, 0x03003B14u, 0x03003C03u, 0x03003F03u, 0x03004901u,
    0x03004902u, 0x03004903u, 0x03004904u, 0x03004906u, 0x03004907u, 0x03004A01u, 0x03004B01u, 0x03004C02u,
    0x03005001u, 0x03005202u, 0x03006B01u, 0x03007E07u, 0x03008701u, 0x03008703u, 0x03008704u, 0x0300870Du,
    0x03009A19u, 0x0300CC08u, 0x0300D503u, 0x0300D70Bu, 0x0300DD0Au, 0x03012102u, 0x03013807u, 0x03014001u,
    0x03014F08u, 0x03014F11u, 0x03015002u, 0x0301C602u, 0x0301C607u, 0x0301C701u, 0x0301C903u, 0x0301CA01u,
    0x0301CA02u, 0x0301CF07u, 0x0301D303u, 0x04000233u, 0x04000234u, 0x04000235u, 0x04000433u, 0x04000434u,
    0x04000435u, 0x04000838u, 0x04000839u, 0x04000933u, 0x04000934u, 0x04000935u, 0x04000938u, 0x040009B3u,
    0x040009B4u, 0x04000A33u, 0x04000A34u, 0x04000A35u, 0x04000B33u, 0x04000B34u, 0x04000B35u, 0x04000B3Bu,
    0x04000C33u, 0x04000C34u, 0x04000D33u, 0x04000D34u, 0x04001131u, 0x04001134u, 0x04001136u, 0x04001142u,
    0x04001333u, 0x04001335u, 0x04001336u, 0x04001337u, 0x0400133Bu, 0x0400133Du, 0x04001343u, 0x04001431u,
    0x04001433u, 0x04001631u, 0x04001933u, 0x04001934u, 0x040019B3u, 0x040019B4u, 0x04001A33u, 0x04001A34u,
    0x04001A35u, 0x04001B33u, 0x04001B34u, 0x04001F33u, 0x04001F34u, 0x04001F35u, 0x04001F36u, 0x04002532u,
    0x04002732u, 0x04002932u, 0x04002937u, 0x04002938u, 0x0400293Au, 0x04002942u, 0x04002947u, 0x04002950u,
    0x04002C34u, 0x04002C36u, 0x04002C37u, 0x04002C39u, 0x04002C3Bu, 0x04002C3Cu, 0x04002C3Eu, 0x04002C40u,
    0x04002D31u, 0x04002D32u, 0x04002E32u, 0x04002E33u, 0x04002E35u, 0x04002E36u, 0x04002E3Cu, 0x04003804u,
    0x04003934u, 0x04004681u, 0x04004685u, 0x04004686u, 0x04004687u, 0x04004689u, 0x0400468Au, 0x04005303u,
    0x04005304u, 0x05000102u, 0x05000107u, 0x0500010Cu, 0x05000116u, 0x05000118u, 0x05000119u, 0x0500011Au,
    0x05000201u, 0x05000202u, 0x05000203u, 0x05000204u, 0x05000205u, 0x05000207u, 0x0500020Cu, 0x05000210u,
    0x05000211u, 0x05000218u, 0x05000222u, 0x0500022Au, 0x0500022Bu, 0x05000301u, 0x05000302u, 0x05000303u,
    0x05000304u, 0x05000306u, 0x05000310u, 0x05000313u, 0x05000317u, 0x0500031Bu, 0x05000401u, 0x05000402u,
    0x05000404u, 0x05000406u, 0x05000407u, 0x05000408u, 0x0500040Au, 0x0500040Bu, 0x05000410u, 0x05000413u,
    0x05000606u, 0x05000608u, 0x05000609u, 0x0500060Au, 0x0500060Eu, 0x05000701u, 0x05000704u, 0x05000706u,
    0x05000709u, 0x05001016u, 0x05001202u, 0x05001203u, 0x05001206u, 0x05001207u, 0x05001208u, 0x05001209u,
    0x0500120Bu, 0x0500120Cu, 0x0500120Du, 0x0500120Fu, 0x05001217u, 0x0500121Cu, 0x0500121Eu, 0x05001307u,
    0x05001407u, 0x05001408u, 0x05001409u, 0x0500140Au, 0x05001C06u, 0x05001D07u, 0x05001D08u, 0x05001D09u,
    0x05002401u, 0x05002705u, 0x05002707u, 0x05002708u, 0x05002709u, 0x05002801u, 0x05002802u, 0x05002903u,
    0x05002A01u, 0x05002C01u, 0x05002C03u, 0x05002E02u, 0x05002F01u, 0x05003001u, 0x05003203u, 0x0500320Au,
    0x0500320Bu, 0x0500320Cu, 0x0500330Eu, 0x0500330Fu, 0x05003310u, 0x05003408u, 0x05003409u, 0x0500340Au,
    0x05003501u, 0x05003506u, 0x05003507u, 0x05003508u, 0x05003606u, 0x05003609u, 0x05004B02u, 0x05004B06u,
    0x05005503u, 0x05005903u, 0x05005B01u, 0x05005B03u, 0x05005C01u, 0x05005D02u, 0x05006101u, 0x05006503u,
    0x05006702u, 0x05006703u, 0x05006704u, 0x0500670Bu, 0x05006902u, 0x05006903u, 0x05006904u, 0x05006C01u,
    0x05006D04u, 0x05006F03u, 0x05006F04u, 0x05007903u, 0x05009401u, 0x05009403u, 0x0500970Bu, 0x0500970Cu,
    0x0500970Du, 0x05009710u, 0x0500B902u, 0x0500B905u, 0x0500B906u, 0x0500C302u, 0x0500E902u, 0x0500E903u,
    0x0500EA03u, 0x0500EB01u, 0x0500EC03u, 0x0500EC04u, 0x05018F02u, 0x05018F04u, 0x05018F09u, 0x05018F0Eu,
    0x05019B01u, 0x05019B04u, 0x0501DD04u, 0x0501DD0Au, 0x0501DD0Cu, 0x0501DD0Eu, 0x0501DD0Fu, 0x0501DD11u,
    0x0501DD12u, 0x0501DD14u, 0x0501DD15u, 0x0501DD16u, 0x0501DE01u, 0x0501DE02u, 0x0501E201u, 0x0501E204u,
    0x0501E702u, 0x05020B03u, 0x05020B05u, 0x05020B08u, 0x05020D03u, 0x05020F01u, 0x05020F02u, 0x05021004u,
    0x0502100Au, 0x05022001u, 0x05022002u, 0x05022703u, 0x06000102u, 0x0600010Au, 0x06000111u, 0x06000113u,
    0x06000201u, 0x06000204u, 0x06000205u, 0x06000208u, 0x06000209u, 0x0600020Au, 0x0600020Bu, 0x0600022Cu,
    0x0600022Eu, 0x06000230u, 0x06000302u, 0x06000304u, 0x06000404u, 0x06000405u, 0x0600040Cu, 0x06000701u,
    0x06000707u, 0x06000A04u, 0x06000C02u, 0x06008F01u, 0x06008F02u, 0x06008F03u, 0x06008F04u, 0x07000102u,
    0x0700010Au, 0x07000307u, 0x07000308u, 0x07000313u, 0x07001402u, 0x07001504u, 0x07001505u, 0x07001E01u,
    0x07001F05u, 0x07001F06u, 0x07002302u, 0x7F000001u, 0x7F000002u, 0x7F000006u, 0x7F00000Eu, 0x7F00000Fu,
    0x7F00002Au,
};
// Catches an entry lost or added by accident. Whoever changes the list on purpose must change this
// count too.
static_assert(sizeof(kDescribedIds) / sizeof(kDescribedIds[0]) == 409);

// Works on its own copy, byte by byte. The lambda takes unsigned char because tolower is undefined
// for negative values other than EOF, which a plain char could produce.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Alias rows take part, since an alias has to add an id and not repeat one. The class is part of
// the key, so two classes may use the same id, as collections do with 0.
TEST(MemberTables, NoIdTwiceOnAClass) {
  std::map<std::pair<std::string, uint32_t>, std::string> seen;
  for (const rowS& r : kRows) {
    // When the key exists, emplace keeps the old entry and returns it, so the message can name
    // both the first member and the one that clashes.
    auto [it, fresh] = seen.emplace(std::make_pair(std::string(r.cls), r.id), r.member);
    EXPECT_TRUE(fresh) << r.cls << ": id 0x" << std::hex << r.id << " on " << it->second << " and " << r.member;
  }
}

// Lookup by name ignores case, so Item and item on one class could not be told apart; lowering
// both makes them collide here.
TEST(MemberTables, NamesUniquePerClassIgnoringCase) {
  std::set<std::pair<std::string, std::string>> seen;
  for (const rowS& r : kRows) {
    // An alias repeats its member's name by design and would always count as a duplicate.
    if (r.alias) continue;
    EXPECT_TRUE(seen.emplace(r.cls, lower(r.member)).second) << r.cls << "." << r.member << " twice";
  }
}

// Collects the real members first and looks at aliases in a second pass, so an alias may stand
// before its member in the table. The spelling must match exactly, case included.
TEST(MemberTables, AliasesNameAMemberOfTheirClass) {
  std::set<std::pair<std::string, std::string>> members;
  for (const rowS& r : kRows)
    if (!r.alias) members.emplace(r.cls, r.member);
  for (const rowS& r : kRows)
    if (r.alias) {
      EXPECT_TRUE(members.count({r.cls, r.member})) << r.cls << "." << r.member;
    }
}

// Works in one direction: each listed id needs a row in some class, but rows the list does not
// mention are fine. Which class holds the id is not checked.
TEST(MemberTables, EveryDescribedIdIsInATable) {
  std::set<uint32_t> ids;
  for (const rowS& r : kRows) ids.insert(r.id);
  for (uint32_t id : kDescribedIds) EXPECT_TRUE(ids.count(id)) << "0x" << std::hex << id << " has no row";
}

// The dispatch tables answer every row's id with the row's member (aliases with their canonical one).
TEST(MemberTables, DispatchTablesFindEveryRow) {
  for (const rowS& r : kRows) {
    const hostClassS* cls = hostClassByName(r.cls);
    ASSERT_NE(cls, nullptr) << r.cls;
    // Dispatch ids are signed in COM, while the rows keep them unsigned for the range check.
    const hostMemberS* m = hostFindMember(*cls, static_cast<int32_t>(r.id));
    ASSERT_NE(m, nullptr) << r.cls << "." << r.member;
    // An alias row carries the canonical name, so one comparison serves both kinds of row. It
    // compares text, as the two names need not share an address.
    EXPECT_STREQ(m->name, r.member) << r.cls << " 0x" << std::hex << r.id;
  }
}

// An alias has the name of its member, so its constant carries the id as a suffix to stay distinct
// from the canonical one. The last line pins Item of a collection to 0, which is DISPID_VALUE, the
// default member in COM.
TEST(MemberTables, AliasConstantsEqualTheirIds) {
  EXPECT_EQ(hostid::Face_Edges_alias_0x04002532, 0x04002532);
  EXPECT_EQ(hostid::Parameter_Value_alias_0x03003014, 0x03003014);
  EXPECT_EQ(hostid::Edge_CurveType, 0x04002C36);
  EXPECT_EQ(hostid::Collection_Item, 0);
}

// Interface ids the add-in queries for: the classes answer them.
TEST(MemberTables, GivenInterfaceIds) {
  const struct {
    const char* cls;
    const char* iid;
  } cases[] = {
      {"Application", "{70109AA0-63C1-11D2-B78B-0060B0EC020B}"},
      {"PartDocument", "{29F0D463-C114-11D2-B77F-0060B0F159EF}"},
      {"DrawingDocument", "{29F0D467-C114-11D2-B77F-0060B0F159EF}"},
      {"TranslatorAddIn", "{6ECCBC87-A50D-11D4-8DE4-0010B541CAA8}"},
      {"ApplicationAddInSite", "{E3571299-DB40-11D2-B783-0060B0F159EF}"},
      {"FaceProxy", "{46AEA72B-4302-11D4-B7AB-0060B0F159EF}"},
      {"Edge", "{5DF8608E-6B16-11D3-B794-0060B0F159EF}"},
      {"SurfaceBody", "{5DF8608F-6B16-11D3-B794-0060B0F159EF}"},
      {"Circle", "{49CB4BB5-872A-11D3-8524-0060B0F0B5B7}"},
      {"Parameter", "{44E517BC-D882-4AFE-A300-B3DAC6B8DB58}"},
  };
  for (const auto& c : cases) {
    const hostClassS* cls = hostClassByName(c.cls);
    // Stops before the pointer is used, as an unknown class name gives null.
    ASSERT_NE(cls, nullptr) << c.cls;
    EXPECT_TRUE(cls->iid == korvGuid(c.iid)) << c.cls;
  }
}

// Two classes with one IID would make a query for it ambiguous, so a later class with a used IID
// is reported with the name of the first.
TEST(MemberTables, ClassIidsAreDistinct) {
  std::map<std::string, std::string> seen;
  // The class list ends with a null pointer and has no separate count.
  for (const hostClassS* const* c = kHostClasses; *c; ++c) {
    // The raw bytes of the IID serve as the key. The length is passed because an IID may contain
    // zero bytes, at which a plain C string would end.
    std::string key(reinterpret_cast<const char*>(&(*c)->iid), sizeof(IID));
    auto [it, fresh] = seen.emplace(key, (*c)->name);
    EXPECT_TRUE(fresh) << (*c)->name << " has the IID of " << it->second;
  }
}

}  // namespace
