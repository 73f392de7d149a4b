// The parametric builder: callbacks and user interaction around the build of the table-driven part.
#include "ifaces/inventor/libs/geomcore/buildParametric.h"

#include "KorvCadComm/xchgcallbacks.h"
#include "KorvCadSystem/korvcadsystem.h"
#include "KorvCore/loader/mzexception.h"
#include "KorvCore/loader/mzlog.h"
#include "KorvCore/loader/mzpath.h"
#include "KorvMetaApi/modelparam/m3dparamdocument.h"
#include "ifaces/inventor/libs/geomcore/build3dpart.h"
#include "ifaces/inventor/libs/geomcore/build3dpart_steps.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"
#include "ifaces/inventor/libs/geomcore/buildparametricitems.h"

using namespace inventor;

namespace {

constexpr int32_t kPartDocument = 12290;
constexpr const char16_t* kDesignTrackingSet = u"{32853F0F-3444-11D1-9E93-0060B03C1CA6}";
constexpr int32_t kPartNumberId = 5;

mzComStringC setting(mDocumentCreationOptionsC& options, const char* key) {
  return options.getSetting(mzComStringC(key), false).getValue();
}

mzComStringC poolPathOf(mDocumentCreationOptionsC& options) {
  return KorvCadSystem::resolveEnvironment(setting(options, "poolPath"));
}

// The variants, their table, the primitives and the default row, in the part builder's new document.
void fillParametricPart(const DocumentPtr& doc, invPartC& part, invCreation3dS& context,
                        mDocumentCreationOptionsC& options, m3dParamDocumentC& document, m3dParamModelC& root,
                        InvParametric::variantIndexC& variants) {
  if (doc.DocumentType() != kPartDocument) throw errorC(mzComStringC("The created document is not a part document"));
  part.partDocument = PartDocumentPtr(doc);
  if (!part.partDocument) _com_issue_error(E_POINTER);
  part.componentDefinition = part.partDocument.ComponentDefinition();
  PartComponentDefinitionPtr def = part.componentDefinition;

  InvParametric::variantColumnC names;
  for (int32_t i = 0; i < variants.count(); ++i) names.add(variants.instance(i).getName().toBstr());
  doc.putDisplayName(setting(options, "FileName").toBstr());
  PropertySetsPtr sets = doc.PropertySets();
  PropertySetPtr(sets.Item(_variant_t(kDesignTrackingSet))).ItemByPropId(kPartNumberId).putValue(_variant_t(names[0]));
  names[0] = names[0] + _bstr_t(u"-01");

  iPartFactoryPtr factory = def.CreateFactory();
  {
    excelWrapperC table(IDispatchPtr(factory.ExcelWorkSheet().GetInterfacePtr()));
    InvParametric::variantColumnC members(names), numbers(names);
    table.setFirstColumn(members);
    table.setSecondColumn(numbers);
    InvParametric::writeDocumentAttributes(def, table, document, sets, variants);
    sets.FlushToFile();

    TransientGeometryPtr geometry = context.application.TransientGeometry();
    TransientObjectsPtr transientObjects = context.application.TransientObjects();
    const int32_t features = root.getFeatureCount();
    for (int32_t i = 0; i < features; ++i) {
      m3dParamFeatureC feature = root.getFeature(i);
      m3dParamFeatureC typed = feature.getInstance(0).getFeatureByRef();
      if (!typed.getNode()) typed = feature;
      auto primitive = InvParametric::makeParametricPrimitive(typed, geometry, transientObjects, &variants);
      if (primitive) primitive->create(def, table);
    }
    table.close();
  }

  // The default row: the one of the selected instance.
  const mzComStringC selected = document.getDocumentPreferences().getSelectedInstanceName();
  CollectionPtr rows = factory.TableRows();
  const int32_t count = rows.Count();
  for (int32_t r = 1; r <= count; ++r) {
    iPartTableRowPtr row(rows.Item(r));
    const _bstr_t text = iPartTableCellPtr(row.Item(1)).Value();
    if (mzComStringC::fromBstr(text) == selected) {
      factory.putDefaultRow(row);
      break;
    }
  }
}

}  // namespace

int buildParametricPart(metaTreePtrT node, invCreation3dS& context, mDocumentCreationOptionsC& options) {
  m3dParamDocumentC document(node, 0);
  m3dParamModelC root = document.getRootModel();
  InvParametric::variantIndexC variants(root);
  // The part number and the member names come from the first instance.
  if (variants.count() == 0) throw errorC(mzComStringC("The parametric part has no variants (its root model has no instances)"));

  // The document comes from the part builder (its callbacks, the template, a part open or saved
  // already), which also saves and closes it in the end.
  invLocalData3dC local(&context);
  meta3dComPartC partBuilder;
  partBuilder.localData = &local;
  invPartC part(node);
  DocumentPtr doc = partBuilder.createInvDocument(part, options);
  if (!doc) return 1;  // open or saved already: listed as it is
  try {
    fillParametricPart(doc, part, context, options, document, root, variants);
    partBuilder.saveInvDocument(part, options);
  } catch (...) {
    partdocSteps::closeUnsaved(doc, &local);
    throw;
  }
  return 1;
}

namespace InvParametric {

int InvParametricBuilder::build3d(metaTreePtrT node, invCreation3dS& context) {
  MZ_LOG(mzComLogLevel, 5000, "InvParametric::build3d");
  return InvParametricBuilderImpl().build3d(node, context);
}

int InvParametricBuilderImpl::build3d(metaTreePtrT node, invCreation3dS& context) {
  // The model knows the parametric document by its exact key only (its entities look it up so, and
  // the conversion's pool-folder set-up finds it so): a root under another key would be half read.
  const mzComStringC key = metaObjectC(node, 0).getKeyName();
  if (!(key == m3dParamDocumentC::keyName()))
    throw errorC(mzComStringC("The parametric part is refused: its root is \"") + key + "\", not " +
                 m3dParamDocumentC::keyName());
  prepareCreationOptions(node);
  context.document = m3dDocumentC(node, 0);
  checkDocumentNumbers(node);
  mDocumentCreationOptionsC options(metaObjectC(node, 0).getOrCreateChild(mDocumentCreationOptionsC::keyName()), 0);
  const mzComStringC fileName = setting(options, "FileName");
  const mzComStringC poolPath = poolPathOf(options);
  // The name comes from the document: it must name a file inside the pool folder, checked before
  // anything is made.
  checkDocumentPath(poolPath, fileName, mzComStringC("parametric part"));

  runCreationCallback(options, "AppBeforeCreate", node);
  {
    interactionLockC off(context.application);
    buildParametricPart(node, context, options);
    off.restore();
  }
  runCreationCallback(options, "AppAfterCreate", node);

  updateRenamedResult(context, options, fileName, poolPath);
  return 1;
}

}  // namespace InvParametric
