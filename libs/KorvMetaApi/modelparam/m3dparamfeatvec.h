#pragma once
// Feature vectors "PFEATVEC".
//
// A feature vector holds the parameter values of a feature in five typed element lists without
// names (m3dparamelements.h). Its "TYPE" names its descriptor: the first "PFEATVECDESCS" entry of
// the owning document with an equal "TYPE"; the i-th element description of a kind names and
// flags the i-th value of that kind. Nothing checks that the counts agree, and nothing is cached:
// every read by name or flag resolves the descriptor again. Reading a list or the "TYPE" creates
// the missing keyed child; a view without node creates nothing and reads defaults. A name without
// a match, a "TYPE" without a descriptor and a vector outside any document read the kind's default
// (0.0, 0, "", the zero vector) and the flags 0.
#include <cstdint>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/modelparam/m3dparamelements.h"
#include "KorvMetaApi/modelparam/m3dparamentity.h"

class m3dParamFeatureVectorDescC;

// A feature vector: a record of typed element lists, named by its descriptor's "TYPE".
class m3dParamFeatureVectorC : public m3dParamEntityC {
 public:
  META_CLASS_KEYNAME(m3dParamFeatureVectorC)
  META_VIEW_FORMS(m3dParamFeatureVectorC, m3dParamEntityC)
  m3dParamFeatureVectorC(const metaObjectC& view, int owned)
      : metaObjectVirtualDataBaseC(), m3dParamEntityC(view, owned) {}
  // A new free-standing "PFEATVEC" node, owned when owned is non-zero.
  explicit m3dParamFeatureVectorC(int owned);
  ~m3dParamFeatureVectorC() override = default;

  // Multiplies every double, 2D and 3D element by the factor in place, except those whose
  // description is scale-invariant (a vector without descriptor is scaled whole). Longs and
  // strings stay. A point that does not hold exactly its two or three values is left as it is.
  // 1 (0 without node).
  int32_t scale(double factor) override;
  // Changes nothing: rotating and translating elements happens on copies when instances are
  // transformed. 1.
  int32_t transform(const matrixC4x4<double>& m) override;

  // "TYPE": the name of the vector's descriptor.
  mzComStringC getType(bool* found = nullptr);
  void setType(const mzComStringC& type);
  // The descriptor of the vector's type in its document; a view without node when there is none.
  m3dParamFeatureVectorDescC getDescriptor();

  // ---- the element lists (created when missing) and their counts
  m3dParamFeatureVectorDoubleElementsC getDoubleElements();
  m3dParamFeatureVectorLongElementsC getLongElements();
  m3dParamFeatureVectorStringElementsC getStringElements();
  m3dParamFeatureVectorVector2dElementsC getVector2dElements();
  m3dParamFeatureVectorVector3dElementsC getVector3dElements();
  int32_t getDoubleCount();
  int32_t getLongCount();
  int32_t getStringCount();
  int32_t getVector2dCount();
  int32_t getVector3dCount();

  // ---- values by position; the kind's default when there is no such element
  double getDoubleAt(int32_t index);
  int32_t getLongAt(int32_t index);
  mzComStringC getStringAt(int32_t index);
  vectorC2d getVector2dAt(int32_t index);
  vectorC3d<double> getVector3dAt(int32_t index);

  // ---- values by element name (exact, case-sensitive, first match)
  double getDouble(const mzComStringC& name);
  int32_t getLong(const mzComStringC& name);
  mzComStringC getString(const mzComStringC& name);
  vectorC2d getVector2d(const mzComStringC& name);
  vectorC3d<double> getVector3d(const mzComStringC& name);

  // ---- the descriptor's position of a name (-1 when none) and name of a position ("" when none)
  int32_t getElementIndex(const mzComStringC& name);  // doubles
  int32_t getLongElementIndex(const mzComStringC& name);
  int32_t getStringElementIndex(const mzComStringC& name);
  int32_t getVector2dElementIndex(const mzComStringC& name);
  int32_t getVector3dElementIndex(const mzComStringC& name);
  mzComStringC getDoubleElementName(int32_t index);
  mzComStringC getLongElementName(int32_t index);
  mzComStringC getStringElementName(int32_t index);
  mzComStringC getVector2dElementName(int32_t index);
  mzComStringC getVector3dElementName(int32_t index);

  // ---- appending at the end of a list (created when missing); 1 also when the view has no node
  int32_t addDouble(double value);
  int32_t addLong(int32_t value);
  int32_t addString(const mzComStringC& value);
  int32_t addVector2d(double x, double y);
  int32_t addVector3d(double x, double y, double z);

  // ---- the descriptor's invariance flags of an element; 0 without element or descriptor
  int32_t isDoubleScaleInvariant(int32_t index);
  int32_t isDoubleScaleInvariant(const mzComStringC& name);
  int32_t isVector2dRotationInvariant(int32_t index);
  int32_t isVector2dRotationInvariant(const mzComStringC& name);
  int32_t isVector2dScaleInvariant(int32_t index);
  int32_t isVector2dScaleInvariant(const mzComStringC& name);
  int32_t isVector2dTranslationInvariant(int32_t index);
  int32_t isVector2dTranslationInvariant(const mzComStringC& name);
  int32_t isVector3dRotationInvariant(int32_t index);
  int32_t isVector3dRotationInvariant(const mzComStringC& name);
  int32_t isVector3dScaleInvariant(int32_t index);
  int32_t isVector3dScaleInvariant(const mzComStringC& name);
  int32_t isVector3dTranslationInvariant(int32_t index);
  int32_t isVector3dTranslationInvariant(const mzComStringC& name);

  // The document's feature instances whose "PFEATUREVECTORREF" names this vector, in document
  // order; empty without node or document.
  pageMemC<m3dParamFeatureInstanceC> getFeatureInstances();
};
