#pragma once
// Feature-vector descriptors "PFEATVECDESC" and their element descriptions.
//
// A descriptor names the values of the feature vectors of its "TYPE" and says how each reacts to
// scaling and transforming. It holds one list per element kind, in element order:
//   "PFEATELDESCSD"   "PFEATVECDDESC" nodes: NAME, SCALEINV            (doubles)
//   "PFEATELDESCSL"   string values: the names                          (long integers)
//   "PFEATELDESCSS"   string values: the names                          (strings)
//   "PFEATELDESCSV2"  "PFEAETVECV2DESC" nodes: NAME, SCALEINV, TRANSINV, ROTINV  (2D vectors)
//   "PFEATELDESCSV3"  "PFEAETVECV3DESC" nodes: NAME, SCALEINV, TRANSINV, ROTINV  (3D vectors)
// Flags are integers; any value but 0 sets them, a missing one reads 0. Names compare exactly and
// case-sensitively; the first match wins. Reads create the keyed children they look for; a view
// without node reads the defaults and changes nothing.
#include <cstdint>

#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/modelparam/m3dparamentity.h"

// ---- element descriptions ----------------------------------------------------------------------

// The part every element description shares: its name and its scale flag. Descriptions take no
// part in scaling or transforming: both leave them as they are and give 1.
class m3dParamFeatureVectorElementDescBaseC : public m3dParamEntityC {
 public:
  META_VIEW_FORMS(m3dParamFeatureVectorElementDescBaseC, m3dParamEntityC)
  ~m3dParamFeatureVectorElementDescBaseC() override = default;
  int32_t scale(double) override { return 1; }
  int32_t transform(const matrixC4x4<double>&) override { return 1; }

  // "NAME"; the empty string when it holds none.
  mzComStringC getName();
  void setName(const mzComStringC& name);
  // "SCALEINV".
  int32_t getScaleInvariant();
  void setScaleInvariant(int32_t flag);

 protected:
  int32_t getFlag(const char* key);
  void setFlag(const char* key, int32_t flag);
};

// Adds the rotation and translation flags of the vector elements.
class m3dParamFeatureVectorVectorElementDescBaseC : public m3dParamFeatureVectorElementDescBaseC {
 public:
  META_VIEW_FORMS(m3dParamFeatureVectorVectorElementDescBaseC, m3dParamFeatureVectorElementDescBaseC)
  ~m3dParamFeatureVectorVectorElementDescBaseC() override = default;
  // "ROTINV" and "TRANSINV".
  int32_t getRotationInvariant() { return getFlag("ROTINV"); }
  void setRotationInvariant(int32_t flag) { setFlag("ROTINV", flag); }
  int32_t getTranslationInvariant() { return getFlag("TRANSINV"); }
  void setTranslationInvariant(int32_t flag) { setFlag("TRANSINV", flag); }
};

class m3dParamFeatureVectorDoubleElementDescC : public m3dParamFeatureVectorElementDescBaseC {
 public:
  META_CLASS_KEYNAME(m3dParamFeatureVectorDoubleElementDescC)
  META_VIEW_FORMS(m3dParamFeatureVectorDoubleElementDescC, m3dParamFeatureVectorElementDescBaseC)
  ~m3dParamFeatureVectorDoubleElementDescC() override = default;
};

class m3dParamFeatureVectorVector2dElementDescC : public m3dParamFeatureVectorVectorElementDescBaseC {
 public:
  META_CLASS_KEYNAME(m3dParamFeatureVectorVector2dElementDescC)
  META_VIEW_FORMS(m3dParamFeatureVectorVector2dElementDescC, m3dParamFeatureVectorVectorElementDescBaseC)
  ~m3dParamFeatureVectorVector2dElementDescC() override = default;
};

class m3dParamFeatureVectorVector3dElementDescC : public m3dParamFeatureVectorVectorElementDescBaseC {
 public:
  META_CLASS_KEYNAME(m3dParamFeatureVectorVector3dElementDescC)
  META_VIEW_FORMS(m3dParamFeatureVectorVector3dElementDescC, m3dParamFeatureVectorVectorElementDescBaseC)
  ~m3dParamFeatureVectorVector3dElementDescC() override = default;
};

// ---- element lists -----------------------------------------------------------------------------

// A list of element descriptions of one kind (children of Element's key, in order).
template <class Element>
class m3dParamFeatureVectorElementDescListT : public metaObjKeyContainerTemplateC<Element> {
  using Base = metaObjKeyContainerTemplateC<Element>;

 public:
  using Base::Base;
  m3dParamFeatureVectorElementDescListT(const m3dParamFeatureVectorElementDescListT& other)
      : metaObjectVirtualDataBaseC(), Base(other) {}
  m3dParamFeatureVectorElementDescListT& operator=(const m3dParamFeatureVectorElementDescListT& other) = default;
  ~m3dParamFeatureVectorElementDescListT() override = default;

  // The index-th description; a view without node when the index is negative or not below the
  // count.
  Element getElementDesc(int32_t index) const { return index < 0 ? Element() : Base::get(index); }
  // A new description at the end of the list; a view without node when the list has none.
  Element addElementDesc() { return Element(this->createChild(Element::keyName()), 0); }
};

#define M3D_PARAM_ELEMENT_DESC_LIST(Cls, Base, Key)                       \
  class Cls : public Base {                                               \
    using BaseT = Base;                                                   \
                                                                          \
   public:                                                                \
    using BaseT::BaseT;                                                   \
    Cls(const Cls& other) : metaObjectVirtualDataBaseC(), BaseT(other) {} \
    Cls& operator=(const Cls& other) = default;                           \
    ~Cls() override = default;                                            \
    static mzComStringC keyName() { return mzComStringC(Key, -1); }       \
  };

M3D_PARAM_ELEMENT_DESC_LIST(m3dParamFeatureVectorDoubleElementDescsC,
                            m3dParamFeatureVectorElementDescListT<m3dParamFeatureVectorDoubleElementDescC>,
                            "PFEATELDESCSD")
M3D_PARAM_ELEMENT_DESC_LIST(m3dParamFeatureVectorVector2dElementDescsC,
                            m3dParamFeatureVectorElementDescListT<m3dParamFeatureVectorVector2dElementDescC>,
                            "PFEATELDESCSV2")
M3D_PARAM_ELEMENT_DESC_LIST(m3dParamFeatureVectorVector3dElementDescsC,
                            m3dParamFeatureVectorElementDescListT<m3dParamFeatureVectorVector3dElementDescC>,
                            "PFEATELDESCSV3")
// The long and string elements have names only.
M3D_PARAM_ELEMENT_DESC_LIST(m3dParamFeatureVectorLongElementDescsC, metaObjListStrContainerC, "PFEATELDESCSL")
M3D_PARAM_ELEMENT_DESC_LIST(m3dParamFeatureVectorStringElementDescsC, metaObjListStrContainerC, "PFEATELDESCSS")

#undef M3D_PARAM_ELEMENT_DESC_LIST

// ---- the descriptor ----------------------------------------------------------------------------

class m3dParamFeatureVectorDescC : public m3dParamEntityC {
 public:
  META_CLASS_KEYNAME(m3dParamFeatureVectorDescC)
  META_VIEW_FORMS(m3dParamFeatureVectorDescC, m3dParamEntityC)
  ~m3dParamFeatureVectorDescC() override = default;
  // A descriptor is not geometry: both leave it as it is. 1.
  int32_t scale(double) override { return 1; }
  int32_t transform(const matrixC4x4<double>&) override { return 1; }

  // "TYPE", the record type its feature vectors name; the empty string when it holds none.
  mzComStringC getType();

  // The element lists, created when missing.
  m3dParamFeatureVectorDoubleElementDescsC getDoubleElementDescs();
  m3dParamFeatureVectorLongElementDescsC getLongElementDescs();
  m3dParamFeatureVectorStringElementDescsC getStringElementDescs();
  m3dParamFeatureVectorVector2dElementDescsC getVector2dElementDescs();
  m3dParamFeatureVectorVector3dElementDescsC getVector3dElementDescs();

  int32_t getDoubleElementCount();
  int32_t getLongElementCount();
  int32_t getStringElementCount();
  int32_t getVector2dElementCount();
  int32_t getVector3dElementCount();

  // The name of the index-th element; empty when there is none.
  mzComStringC getDoubleElementName(int32_t index);
  mzComStringC getLongElementName(int32_t index);
  mzComStringC getStringElementName(int32_t index);
  mzComStringC getVector2dElementName(int32_t index);
  mzComStringC getVector3dElementName(int32_t index);

  // The position of the first element with the name; -1 when none has it.
  int32_t getDoubleElementIndex(const mzComStringC& name);
  int32_t getLongElementIndex(const mzComStringC& name);
  int32_t getStringElementIndex(const mzComStringC& name);
  int32_t getVector2dElementIndex(const mzComStringC& name);
  int32_t getVector3dElementIndex(const mzComStringC& name);

  // Append an element at the end of its list (an existing one of the same name stays). 1. Note the
  // order of the vector flags: scale, translation, rotation.
  int32_t addDoubleElement(const mzComStringC& name, int32_t scaleInvariant);
  int32_t addLongElement(const mzComStringC& name);
  int32_t addStringElement(const mzComStringC& name);
  int32_t addVector2dElement(const mzComStringC& name, int32_t scaleInvariant, int32_t translationInvariant,
                             int32_t rotationInvariant);
  int32_t addVector3dElement(const mzComStringC& name, int32_t scaleInvariant, int32_t translationInvariant,
                             int32_t rotationInvariant);

  // Flags of an element by position or by name: 0 for an element that does not exist; the setters
  // change nothing then and give 1.
  int32_t isDoubleScaleInvariant(int32_t index);
  int32_t isDoubleScaleInvariant(const mzComStringC& name);
  int32_t setDoubleScaleInvariant(int32_t index, int32_t flag);
  int32_t setDoubleScaleInvariant(const mzComStringC& name, int32_t flag);

  int32_t isVector2dRotationInvariant(int32_t index);
  int32_t isVector2dRotationInvariant(const mzComStringC& name);
  int32_t setVector2dRotationInvariant(int32_t index, int32_t flag);
  int32_t setVector2dRotationInvariant(const mzComStringC& name, int32_t flag);
  int32_t isVector2dScaleInvariant(int32_t index);
  int32_t isVector2dScaleInvariant(const mzComStringC& name);
  int32_t setVector2dScaleInvariant(int32_t index, int32_t flag);
  int32_t setVector2dScaleInvariant(const mzComStringC& name, int32_t flag);
  int32_t isVector2dTranslationInvariant(int32_t index);
  int32_t isVector2dTranslationInvariant(const mzComStringC& name);
  int32_t setVector2dTranslationInvariant(int32_t index, int32_t flag);
  int32_t setVector2dTranslationInvariant(const mzComStringC& name, int32_t flag);

  int32_t isVector3dRotationInvariant(int32_t index);
  int32_t isVector3dRotationInvariant(const mzComStringC& name);
  int32_t setVector3dRotationInvariant(int32_t index, int32_t flag);
  int32_t setVector3dRotationInvariant(const mzComStringC& name, int32_t flag);
  int32_t isVector3dScaleInvariant(int32_t index);
  int32_t isVector3dScaleInvariant(const mzComStringC& name);
  int32_t setVector3dScaleInvariant(int32_t index, int32_t flag);
  int32_t setVector3dScaleInvariant(const mzComStringC& name, int32_t flag);
  int32_t isVector3dTranslationInvariant(int32_t index);
  int32_t isVector3dTranslationInvariant(const mzComStringC& name);
  int32_t setVector3dTranslationInvariant(int32_t index, int32_t flag);
  int32_t setVector3dTranslationInvariant(const mzComStringC& name, int32_t flag);

  // The number of descriptions of each vector-element key among the children of a list.
  static int32_t countDoubleElementDescs(const metaObjectC& list);
  static int32_t countVector2dElementDescs(const metaObjectC& list);
  static int32_t countVector3dElementDescs(const metaObjectC& list);

 private:
  m3dParamFeatureVectorDoubleElementDescC doubleDesc(int32_t index);
  m3dParamFeatureVectorVector2dElementDescC vector2dDesc(int32_t index);
  m3dParamFeatureVectorVector3dElementDescC vector3dDesc(int32_t index);
};
