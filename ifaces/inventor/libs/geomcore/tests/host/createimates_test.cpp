// "createiMates" in a whole build: a part gets the iMates of its classified connection points only
// for 1 (bit 0 set, bit 1 clear), while bit 1 is the connection handler's own request; an
// assembly gets them for any value other than 0.
#include <filesystem>
#include <set>
#include <string>

#include "KorvMetaApi/modelexchange/mclassinfo.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"

using namespace inventor;

namespace {

// A 4 x 2 x 3 cm box.
const char* kBoxItems =
    "PARTPREFS { UNITBASE { 10 } } ITEMS { SKETCH { NAME { \"S\" } MAT { 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1 } "
    "LOOP { LINE { POINT { 0 0 } POINT { 4 0 } } LINE { POINT { 4 0 } POINT { 4 2 } } "
    "LINE { POINT { 4 2 } POINT { 0 2 } } LINE { POINT { 0 2 } POINT { 0 0 } } } } "
    "BASE { NAME { \"B\" } USED { \"S\" } TYP { EXTRUDE } PARAM { 3 0 0 } } }";

std::string option(const std::string& key, const std::string& value) {
  return "CREAOPTSET { KEY { \"" + key + "\" } VAL { \"" + value + "\" } } ";
}

// Classification data of the document node listing the connection point B.
void classifyB(metaTreePtrT documentNode) {
  hostTools::treeC list(
      "DOCCLASSIFYLIST { DOCCLASSIFYINFO { NAME { \"brx\" } DOCCLASSIFYIDLIST { DOCCLASSIFYIDINFO { CLASSID { "
      "\"BRX_CP_PLACE_PA\" } DOCCLASSIFYVARLIST { DOCCLASSIFYVARINFO { VARNAME { \"BRX_3DID\" } VALUE { \"cat,B\" } "
      "} } } } } }");
  m3dDocAttrC attributes = m3dDocumentC(documentNode, 0).getAttributes();
  setClassifyList(attributes, mDocClassifyListC(list.node(), 0));
}

class CreateImates : public hostTools::buildTestC {
 protected:
  std::string pool() const { return m_fx->targetDir().string(); }
  std::string templ(const char* name) const { return (m_fx->templatesDir() / name).string(); }
  std::set<std::string> imatesOf(const std::string& file) const {
    std::set<std::string> names;
    savedDocC saved(m_fx->target(file));
    EXPECT_TRUE(saved.ok()) << saved.error();
    if (const auto data = saved.partData())
      for (const auto& m : data->imates) names.insert(m.name);
    return names;
  }
};

// The part's connection points A and B (on its top face) and B classified: 1 makes B's iMate
// (the builder's), 2 and 3 make both through the connection handler and none more (a second B
// would be refused with a warning).
TEST_F(CreateImates, APartGetsTheBuildersIMatesOnlyForOne) {
  const struct {
    const char* value;
    std::set<std::string> imates;
  } cases[] = {{"0", {}}, {"1", {"B"}}, {"2", {"A", "B"}}, {"3", {"A", "B"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string file = std::string("part") + c.value + ".ipt";
    hostTools::treeC tree("PART { CREAOPTS { CREAOPTSETS { " + option("FileName", file) + option("poolPath", pool()) +
                          option("TemplateFile", templ("Standard.ipt")) + option("createiMates", c.value) + "} } " +
                          kBoxItems +
                          " CONNECT { CONNPOINT { NAME { \"A\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 1 1 3 1 } } "
                          "CONNPOINT { NAME { \"B\" } MAT { 1 0 0 0 0 1 0 0 0 0 1 0 3 1 3 1 } } } }");
    classifyB(tree.node());
    commtest::LogCapture log;
    ASSERT_EQ(build3d(tree.node(), m_context), 1);
    EXPECT_EQ(imatesOf(file), c.imates);
    EXPECT_EQ(hostTools::countOf(hostTools::entries(log), u"Source=Adding IMates"), 0);
  }
}

// The connection point B's work geometry is put into the new assembly (over the member's top
// face) by its "DocBeforeCreate" callback, and the classification lists B: every value but 0 makes
// B's iMate, 2 included.
TEST_F(CreateImates, AnAssemblyGetsThemForAnyValueButZero) {
  using namespace script_fixture;
  korvScriptClassH exchange = api().defineClass("iface.xchgservice");
  api().setCreatable(exchange, korvSCRIPT_SHARED_INSTANCE);
  addFunction(exchange, "ExecuteCallback", korvSCRIPT_CALL, 2, [this](korvScriptCallS&) -> uint32_t {
    DocumentsPtr docs = fx().application().Documents();
    for (int32_t i = 1; i <= docs.Count(); ++i) {
      DocumentPtr doc(docs.Item(i));
      if (doc.DocumentType() != 12291) continue;
      AssemblyComponentDefinitionPtr def = AssemblyDocumentPtr(doc).ComponentDefinition();
      TransientGeometryPtr tg = fx().application().TransientGeometry();
      def.WorkPoints().AddFixed(tg.CreatePoint(3, 1, 3), false).putName(u"B_Center");
      def.WorkAxes().AddFixed(tg.CreatePoint(3, 1, 3), tg.CreateUnitVector(0, 0, 1), false).putName(u"B_Z");
    }
    return 0;
  });
  const struct {
    const char* value;
    std::set<std::string> imates;
  } cases[] = {{"0", {}}, {"1", {"B"}}, {"2", {"B"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string file = std::string("top") + c.value + ".iam";
    hostTools::treeC tree(
        "ASSEMBLY { ASMPREFS { UNITBASE { 10 } } CREAOPTS { CREAOPTSETS { " + option("FileName", file) +
        option("poolPath", pool()) + option("TemplateFile", templ("Standard.iam")) +
        option("DocBeforeCreate", "Points") + option("createiMates", c.value) + "} } MEMBER { MAT { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } PART { CREAOPTS { "
        "CREAOPTSETS { " + option("FileName", std::string("member") + c.value + ".ipt") + option("poolPath", pool()) +
        option("TemplateFile", templ("Standard.ipt")) + "} } " + kBoxItems + " } } }");
    classifyB(tree.node());
    ASSERT_EQ(build3d(tree.node(), m_context), 1);
    EXPECT_EQ(imatesOf(file), c.imates);
  }
}

}  // namespace
