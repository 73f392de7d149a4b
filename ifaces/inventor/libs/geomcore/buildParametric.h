#pragma once
// The parametric builder: one host part document carrying every variant of a parametric catalogue
// part ("M3DPARAM"), as a table-driven part whose table has one row per model instance and one
// column per parameter that differs between them; its geometry is one primitive per feature of
// the root model.
//
// The part document is made, saved and closed by the part document builder, with its document
// callbacks, template, DWF output and a part found open or saved already left as it is.
//
// Every failure is an exception: errorC for what the user must mend (options not set up, a stop
// in a callback, a root model without instances, a document that is not a part), the callback's
// own engine exception, _com_error for host errors. A document made before the failure is closed
// unsaved. The host's user interaction is off while the part is built and on again on every path.
#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/modelexchange/mcreaopts.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"

namespace InvParametric {

class InvParametricBuilder {
 public:
  // Traces "InvParametric::build3d" and builds; 1 when the part was built.
  int build3d(metaTreePtrT node, invCreation3dS& context);
};

class InvParametricBuilderImpl {
 public:
  int build3d(metaTreePtrT node, invCreation3dS& context);
};

}  // namespace InvParametric

// Creates, fills and finishes the host part of the parametric document; 1.
int buildParametricPart(metaTreePtrT node, invCreation3dS& context, mDocumentCreationOptionsC& options);
