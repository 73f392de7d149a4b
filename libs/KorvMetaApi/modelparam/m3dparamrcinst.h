#pragma once
// Run-time class instances of parametric annotations.
//
// An annotation names a run-time class by "PRCCREF", its position in the document list "PRCCS".
// The class holds its name "PNAME" and its properties "PRCCPREFS", positions in "PRCCPS"; a
// property holds "PNAME", a type code "PTYPE" (exactly "S" for a string, any other text a
// double), an expression "PEXPR" and its value as text "PVALUE". Every value is a string in the
// first child of its keyed child; reading creates the keyed child when it is missing.
#include <cstdint>

#include "KorvMetaApi/model3d/mrcclass.h"
#include "KorvMetaApi/modelparam/m3dparamentity.h"
#include "KorvMetaApi/modelparam/m3dparamrefs.h"

// The run-time class's "PNAME".
mzComStringC getRuntimeClassName(m3dParamRuntimeClassC& runtimeClass, bool* found = nullptr);
// The class's properties: m3dParamRuntimeClassC::getPropertyCount / getProperty.

// A property's "PNAME", "PTYPE", "PEXPR" and "PVALUE".
mzComStringC getRuntimeClassPropertyName(m3dParamRuntimeClassPropertyC& property, bool* found = nullptr);
mzComStringC getRuntimeClassPropertyType(m3dParamRuntimeClassPropertyC& property, bool* found = nullptr);
mzComStringC getRuntimeClassPropertyExpr(m3dParamRuntimeClassPropertyC& property, bool* found = nullptr);
mzComStringC getRuntimeClassPropertyValue(m3dParamRuntimeClassPropertyC& property, bool* found = nullptr);

// A new free-standing "RCCINS" node made from the run-time class the annotation names, owned by
// the returned view (link it into a tree with the view's ownership handed over, or let the view
// release it). It holds "NAME" = the class's "PNAME" and, when the class has properties, an
// "RCIPL" with one value per property reference in order: "RCIPS" for type "S" (its "VALUE" the
// text as it stands), else "RCIPD" (its "VALUE" the text read as a double, 0 for text that is no
// number); each also with "NAME" and "EXPR". References that name no property are left out.
// A view without node, and nothing made, when the annotation names no existing class (also when
// it holds no "PRCCREF").
mRCClassInstanceC getRuntimeClassInstance(m3dParamAnnotationC& annotation);
// The same for the annotation the instance's "PANNOREF" names.
mRCClassInstanceC getRuntimeClassInstance(m3dParamAnnotationInstanceC& instance);
