// Every registration of the 2D, 3D and parametric models resolves from its key to a prototype of
// its class, and the parametric views' skeletons: documents, entities and entity lists.
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "../../model2d/tests/viewforms.h"
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/modelparam/m3dparamcollections.h"
#include "KorvMetaApi/modelparam/m3dparamdocument.h"
#include "KorvMetaApi/modelparam/m3dparamentity.h"

using namespace metatest;
using viewforms::checkNodeForms;

namespace {

// Compares the static registration table with the live registry in both directions: the rows are
// looked up by interface and key to reach a prototype of the named class, and the keys served
// under the listed interfaces are counted against the table. The remaining tests use the
// registered prototypes through castFromNode and check the parametric views and entity lists over
// parsed nodes.
class ModelRegistrations : public MetaTest {};

// Gives the exact class of the object behind the reference, where a dynamic_cast would also accept
// a derived class. A failed demangling gives an empty text, which then fails the comparison with
// the class name.
std::string dynamicClassName(const metaObjectC& object) {
  int status = 0;
  // The demangler allocates its result with malloc, so the pointer needs std::free as its deleter
  // instead of delete.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status),
                                             std::free);
  return status == 0 ? std::string(name.get()) : std::string();
}

// Classes of the table that belong to the exchange descriptions' mesh documents and to the custom
// storage nodes; they are registered by those parts of the system.
const std::set<std::string> kRegisteredElsewhere = {"mMeshAsmC", "mMeshPartC", "mMeshGeomRepContentC",
                                                     "metaObjectCRCC", "metaObjectRefC"};

TEST_F(ModelRegistrations, EveryRegistrationResolvesToAPrototypeOfItsClass) {
  metaObjectInterfaceHlpGlbC& registry = metaObjectInterfaceHlpGlbC::instance();
  int32_t checked = 0;
  for (const metaClassRegistrationS& row : kMetaClassRegistrations) {
    if (kRegisteredElsewhere.count(row.className)) continue;
    SCOPED_TRACE(std::string(row.key) + " under " + row.interfaceName);
    // Registering a name that is already known serves as a lookup here: the returned index is the
    // one its prototypes are found under.
    const int32_t index = registry.registerInterface(row.interfaceName);
    metaObjectC* prototype = metaObjectInterfaceHlpGlbC::findHelper(index, mzComStringC(row.key, -1));
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(dynamicClassName(*prototype), row.className);
    EXPECT_EQ(prototype->getNode(), nullptr) << "a prototype views no node";
    EXPECT_FALSE(prototype->isOwned());
    ++checked;
  }
  // Holds only while each name in kRegisteredElsewhere matches exactly one row. A stale name
  // there, or a class with two rows, makes the counts differ.
  EXPECT_EQ(checked, static_cast<int32_t>(std::size(kMetaClassRegistrations) - kRegisteredElsewhere.size()));

  // The keys served under an interface are exactly the table's.
  for (const char* name : {"m3dGeomOpBaseC", "m3dParamEntityC", "mBaseShape2dC", "m3dFeatGenC", "m3dDocumentC",
                           "mExtAttrBaseC", "m2dDocumentC", "m3dParamModelC", "m3dParamModelInstanceC"}) {
    EXPECT_EQ(static_cast<int32_t>(registry.keysOf(registry.registerInterface(name)).size()),
              metaClassRegistrationCount(name))
        << name;
  }
}

TEST_F(ModelRegistrations, RegisteredPrototypesConvertThroughTheirInterfaces) {
  metaTreePtrT root = parse("R { PPART PMODEL PDOC PLOC PASMI }");
  EXPECT_NE(dynamic_cast<m3dParamPartC*>(m3dParamModelC::castFromNode(child(root, 0)).prototype), nullptr);
  // The lookup goes by interface and key, not by C++ inheritance: the same node converts as a
  // model above but yields nothing as an entity.
  EXPECT_FALSE(m3dParamEntityC::castFromNode(child(root, 0))) << "a part is registered as a model only";
  EXPECT_NE(dynamic_cast<m3dParamModelC*>(m3dParamEntityC::castFromNode(child(root, 1)).prototype), nullptr);
  EXPECT_NE(dynamic_cast<m3dParamDocumentC*>(m3dDocumentC::castFromNode(child(root, 2)).prototype), nullptr);
  EXPECT_NE(dynamic_cast<m3dParamLocationC*>(m3dParamEntityC::castFromNode(child(root, 3)).prototype), nullptr);
  EXPECT_NE(dynamic_cast<m3dParamAssemblyInstanceC*>(m3dParamModelInstanceC::castFromNode(child(root, 4)).prototype),
            nullptr);
}

TEST_F(ModelRegistrations, ParametricViewsOverOwnedAndSharedNodes) {
  checkNodeForms<m3dParamDocumentC, m3dGeomOpBaseC, mDocumentC>("PDOC { PMODELS }");
  checkNodeForms<m3dParamDocumentPreferencesC, mDocumentPrefsC>("PDOCPREFS");
  checkNodeForms<m3dParamPartInstanceC, m3dParamEntityC>("PPARTI");
  checkNodeForms<m3dParamRuntimeClassPropertyC, m3dGeomOpBaseC>("PRCCP");
  checkNodeForms<m3dParamModelsC, metaObjKeyContainerC>("PMODELS { PMODEL }");
  checkNodeForms<m3dParamRuntimeClassesC, metaObjKeyContainerC>("PRCCS");
}

TEST_F(ModelRegistrations, EntityListsCountTheirElementKey) {
  metaTreePtrT doc = parse("PDOC { PMODELS { PMODEL PPART PMODEL { NAME } } PLOCS { PLOC } }");
  const m3dParamModelsC models(child(doc, 0), 0);
  // Three children, but the PPART is not counted, as the list looks only at its element key
  // "PMODEL".
  EXPECT_EQ(models.count(), 2);
  // The index skips other keys as well: element 1 is the second PMODEL, which is child 2 of the
  // list node. Document references differ, since they count children of every key.
  EXPECT_EQ(models.get(1).getNodeOfBase(), child(child(doc, 0), 2));
  EXPECT_EQ(m3dParamLocationsC(child(doc, 1), 0).count(), 1);
  // A list view without node counts as empty, so a loop over it needs no check first.
  EXPECT_EQ(m3dParamModelsC().count(), 0);
  EXPECT_EQ(std::string(m3dParamModelsC::keyName().toStdString()), "PMODELS");
}

}  // namespace
