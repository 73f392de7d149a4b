// The drilling handlers of a part build: a drilling as a host hole, or as the ordinary features of
// its alternate history where the host cannot make the hole.
#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/xchgcallbacks.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"
#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/invtools_values.h"

using namespace inventor;

void meta3dComFeatDrillingC::execute(metaReaderC* reader, metaTreePtrT node, void* data) {
  invPartC& part = itemBuildPart(data, "DRILLING");
  if (!reader || !node) _com_issue_error(E_INVALIDARG);  // a drilling without content has no values
  m3dFeatDrillingC drilling(metaObjectC(node, 0).getParentNode(), 0);
  mDocumentCreationOptionsC options(partCreationOptions(part.getNode()), 0);

  // The hole builder works on a copy, so a negative build's move never reaches the document.
  m3dFeatDrillingC copy(metaTreeCopyNode(drilling.getNode()), 1);
  if (part.sketchMatrixValid != 0) copy.transform(part.sketchMatrix);
  const double unitBase = metaObjDoubleC(part.getPartPrefs().getOrCreateChild("UNITBASE"), 0).get();

  invtoolsValues::requireObject(part.componentDefinition);
  const DocumentPtr document(part.partDocument);
  PartFeaturePtr hole;
  // A part document that is no Document cannot take a hole; its history describes the same cut.
  if (document) {
    mzComStringC failure;
    hole = createHoleFeature(part.componentDefinition.Application(), document, copy, options, unitBase, failure);
    if (!failure.isEmpty())
      KorvCadXchg::displayCreationWarningI(KorvCadXchg::warnSevere, mzComStringC("Create hole feature"), failure,
                                           KorvCadComm::getContextName(), __FILE__, __func__, __LINE__);
  }
  if (hole) {
    applyFeatureFaceColor(copy, hole, DocumentPtr(part.partDocument));
    part.addNamedFeature(hole, drilling.getName());
    return;
  }
  m3dFeatureBaseCollectionC history;
  drilling.getHistory(history);
  reader->exeNode(history.getNode(), data, 0);
}

void meta3dComFeatDrillingHistoryC::execute(metaReaderC* reader, metaTreePtrT node, void* data) {
  if (!reader) _com_issue_error(E_INVALIDARG);
  for (metaTreePtrT at = node; at; at = metaTreeGetNextSibling(at)) reader->exeNode(at, data, 0);
}
