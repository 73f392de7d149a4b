#pragma once
// The two 2D document kinds: the drawing "DRAWING" and the figure "FIGURE", both registered under
// "m2dDocumentC" (their prototypes reach metaObjectC through m2dBaseObjC).
#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metadocument.h"

class m2dDrawingC : public m2dDocumentC {
 public:
  META_CLASS_KEYNAME(m2dDrawingC)
  META_VIEW_FORMS(m2dDrawingC, m2dDocumentC)
  ~m2dDrawingC() override = default;
};

class m2dFigureC : public m2dDocumentC {
 public:
  META_CLASS_KEYNAME(m2dFigureC)
  META_VIEW_FORMS(m2dFigureC, m2dDocumentC)
  ~m2dFigureC() override = default;
};
