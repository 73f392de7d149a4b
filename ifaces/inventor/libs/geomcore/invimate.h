#pragma once
// iMates at the connection points of a built part or assembly: an iMate definition named like the
// connection point N on the geometry its work point N_Center and axis N_Z mark, an insert iMate on
// a circular edge centred there when there is one, else a mate iMate on a planar face through it.
//
// In an assembly the connection points are the assembly's own work geometry and the geometry is
// that of its occurrences, taken as proxies in assembly space. A document other than a part or an
// assembly has no iMate definitions: nothing is added, nothing is reported. Failures of the host
// are reported as creation warnings and never leave these operations. No state is kept.
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "inventor/wrappers.h"

// The class of the classification entries that describe one connection point each.
inline constexpr const char16_t* kConnectionPointClass = u"BRX_CP_PLACE_PA";

// The iMate definitions of a part or an assembly document (their count in `count` when given);
// empty, with count 0, for other documents. Host errors pass to the caller.
inventor::iMateDefinitionsPtr imateDefinitionsOf(const inventor::DocumentPtr& document, int32_t* count = nullptr);

class inviMateC {
 public:
  // One iMate for every connection point the classification data of the built document (the node
  // of its part or assembly) lists in the "brx" classification: the class "BRX_CP_PLACE_PA"
  // entries, each naming its point after the last "," of its "BRX_3DID" (an entry without one is
  // skipped). The name is cleaned up as the work geometry's was, so that "A-1" finds A_1_Center.
  // A failure for one point gives one warning and the next point is still tried. 1 when any iMate
  // was added, else 0.
  int addiMates(inventor::DocumentPtr& document, metaTreePtrT node);
  // The iMate of connection point `name` (its work geometry's name): 1 when one was added, 0 when
  // the document has no geometry there or the host refused it (then with a warning).
  int addiMateOnConnectionPoint(inventor::DocumentPtr& document, const mzComStringC& name);
};
