#pragma once
// Integer reference lists and references by position.
//
// An entity refers to another by the target's 0-based position among all children of the
// document list of its kind. A single reference is a keyed integer ("PLOCATIONREF", ...); a
// reference list is a keyed child whose children are integer value nodes, one per reference.
// Resolving goes through the owning document. A reference that holds no value reads 0, so a
// single reference or list entry without a number names the entity at position 0; a list index
// past the end (or below -1; -1 is the last entry) and a position the document list does not have
// give a view without node. Reading creates the keyed child when it is missing (not its value).
// Identity tests compare node handles; a view without node matches nothing.
#include <cstdint>

#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "KorvMetaApi/model3d/mrcclass.h"
#include "KorvMetaApi/modelparam/m3dparamentity.h"

class m3dParamFeatureC;
class m3dParamFeatureInstanceC;
class m3dParamLocationC;
class m3dParamModelC;
class m3dParamFeatureVectorC;

// A copy of a paged array (its copying constructor): the same count, element i assigned from the
// source's element i (views share their nodes).
template <class T>
pageMemC<T> pageMemCopy(const pageMemC<T>& source) {
  return pageMemC<T>(source);
}

// ---- reference lists ---------------------------------------------------------------------------

// A list of references: all children of the node, each read as a number truncated toward zero.
class m3dParamReferenceListC : public metaObjListValContainerT<int32_t> {
 public:
  using metaObjListValContainerT<int32_t>::metaObjListValContainerT;
  m3dParamReferenceListC(const m3dParamReferenceListC& other)
      : metaObjectVirtualDataBaseC(), metaObjListValContainerT(other) {}
  m3dParamReferenceListC& operator=(const m3dParamReferenceListC& other) = default;
  ~m3dParamReferenceListC() override = default;

  // The entry at index (-1: the last one) read as a number truncated toward zero; 0 for an entry
  // that holds no number. 0 and exists false when there is no such entry.
  int32_t getReference(int32_t index, bool* exists = nullptr) const;
  // Appends an integer value node; false (nothing added) without node.
  bool append(int32_t reference);
};

#define M3D_PARAM_REFERENCES(Cls, Key)                                                     \
  class Cls : public m3dParamReferenceListC {                                              \
   public:                                                                                 \
    using m3dParamReferenceListC::m3dParamReferenceListC;                                  \
    Cls(const Cls& other) : metaObjectVirtualDataBaseC(), m3dParamReferenceListC(other) {} \
    Cls& operator=(const Cls& other) = default;                                            \
    ~Cls() override = default;                                                             \
    static mzComStringC keyName() { return mzComStringC(Key, -1); }                        \
  };

M3D_PARAM_REFERENCES(m3dParamAnnotationReferencesC, "PANNOREFS")
M3D_PARAM_REFERENCES(m3dParamAnnotationInstanceReferencesC, "PANNOIREFS")
M3D_PARAM_REFERENCES(m3dParamAttachmentReferencesC, "PATTACHREFS")
M3D_PARAM_REFERENCES(m3dParamAttachmentInstanceReferencesC, "PATTACHIREFS")
M3D_PARAM_REFERENCES(m3dParamAttributeReferencesC, "PATTRREFS")
M3D_PARAM_REFERENCES(m3dParamAttributeInstanceReferencesC, "PATTRIREFS")
M3D_PARAM_REFERENCES(m3dParamClassificationEntryReferencesC, "PCLASSENTRYREFS")
M3D_PARAM_REFERENCES(m3dParamClassificationEntryInstanceReferencesC, "PCLASSENTRYIREFS")
M3D_PARAM_REFERENCES(m3dParamClassificationValueReferencesC, "PCLASSVALUEREFS")
M3D_PARAM_REFERENCES(m3dParamClassificationValueInstanceReferencesC, "PCLASSVALUEIREFS")
M3D_PARAM_REFERENCES(m3dParamFeatureReferencesC, "PFEATREFS")
M3D_PARAM_REFERENCES(m3dParamFeatureInstanceReferencesC, "PFEATIREFS")
M3D_PARAM_REFERENCES(m3dParamModelInstanceReferencesC, "PMODELIREFS")
M3D_PARAM_REFERENCES(m3dParamRuntimeClassPropertyReferencesC, "PRCCPREFS")

#undef M3D_PARAM_REFERENCES

// ---- annotations -------------------------------------------------------------------------------

class m3dParamAnnotationInstanceC;

class m3dParamAnnotationC : public m3dParamEntityC {
 public:
  META_CLASS_KEYNAME(m3dParamAnnotationC)
  META_VIEW_FORMS(m3dParamAnnotationC, m3dParamEntityC)
  ~m3dParamAnnotationC() override = default;

  // "PANNOIREFS", created when missing.
  m3dParamAnnotationInstanceReferencesC getInstanceReferences();
  int32_t getInstanceCount();
  m3dParamAnnotationInstanceC getInstance(int32_t index);
  // 1 when the reference was appended, 0 when nothing was (no node).
  int32_t addInstanceReference(int32_t reference);
  // The stored reference of the first instance placed by locationRef with the feature vector
  // featureVectorRef (a missing reference reads 0); -1 when none is.
  int32_t findInstanceByReferences(int32_t locationRef, int32_t featureVectorRef);

  // "PRCCREF" and the run-time class it names in "PRCCS".
  int32_t getRuntimeClassRef(bool* found = nullptr);
  m3dParamRuntimeClassC getRuntimeClass();
  // A new free-standing run-time class instance "RCCINS" made from that class: "NAME" is the
  // class's "PNAME"; when the class has properties, "RCIPL" holds one value per property
  // reference, in order: "RCIPS" for the type "S" (its "VALUE" the text as it stands), else
  // "RCIPD" (its "VALUE" the text read as a double, 0 for text that is no number), each with
  // "NAME" and "EXPR". References that name no property are left out. Every call makes a new node.
  // Neither the annotation nor the returned view owns the node: the caller links it into a tree
  // (metaObjectC::appendChild) or releases it (metaTreeReleaseNode). A view without node, and
  // nothing made, when "PRCCREF" names no existing class.
  mRCClassInstanceC getRuntimeClassInstance();
  // "TYPE".
  int32_t getType(bool* found = nullptr);

  // The features / models whose "PANNOREFS" name this annotation, once per naming entry, in
  // document order.
  pageMemC<m3dParamFeatureC> getFeatures();
  pageMemC<m3dParamModelC> getModels();

  // Scale / transform every instance (the count is read again before each). 1, or 0 without node.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
};

class m3dParamAnnotationInstanceC : public m3dParamEntityC {
 public:
  META_CLASS_KEYNAME(m3dParamAnnotationInstanceC)
  META_VIEW_FORMS(m3dParamAnnotationInstanceC, m3dParamEntityC)
  ~m3dParamAnnotationInstanceC() override = default;

  int32_t getAnnotationRef(bool* found = nullptr);
  m3dParamAnnotationC getAnnotation();
  // "TYPE" of the annotation; 0 when there is none.
  int32_t getAnnotationType();
  int32_t getFeatureVectorRef(bool* found = nullptr);
  void setFeatureVectorRef(int32_t reference);
  m3dParamFeatureVectorC getFeatureVector();
  int32_t getLocationRef(bool* found = nullptr);
  void setLocationRef(int32_t reference);
  m3dParamLocationC getLocation();
  // getAnnotation().getRuntimeClassInstance(): a new free node the caller links or releases.
  mRCClassInstanceC getRuntimeClassInstance();

  // The feature instances / model instances whose "PANNOIREFS" name this instance, once per
  // naming entry, in document order.
  pageMemC<m3dParamFeatureInstanceC> getFeatureInstances();
  pageMemC<m3dParamModelInstanceC> getModelInstances();

  // The same copy-on-write steps as a feature instance's (m3dparammodel.h, m3dparamshared.cpp):
  // the shared location and feature vector are never changed in place.
  bool setPlacement(const matrixC4x4<double>& m);
  bool scaleLocation(double factor);
  bool transformLocation(const matrixC4x4<double>& t);
  bool scaleFeatureVector(double factor);
  bool transformFeatureVector(const matrixC4x4<double>& t);
  // Location, then feature vector. 1 when both steps could be carried out, else 0.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
};

// ---- attachments -------------------------------------------------------------------------------

class m3dParamAttachmentInstanceC;

class m3dParamAttachmentC : public m3dParamEntityC {
 public:
  META_CLASS_KEYNAME(m3dParamAttachmentC)
  META_VIEW_FORMS(m3dParamAttachmentC, m3dParamEntityC)
  ~m3dParamAttachmentC() override = default;

  // "PATTACHIREFS", created when missing.
  m3dParamAttachmentInstanceReferencesC getInstanceReferences();
  int32_t getInstanceCount();
  m3dParamAttachmentInstanceC getInstance(int32_t index);
  // 1 when the reference was appended, 0 when nothing was (no node).
  int32_t addInstanceReference(int32_t reference);
  int32_t getModelRef(bool* found = nullptr);
  m3dParamModelC getModel();
  // "IDENT".
  mzComStringC getIdent(bool* found = nullptr);
  // Nothing of it is placed or sized: 1, nothing changed.
  int32_t scale(double) override { return 1; }
  int32_t transform(const matrixC4x4<double>&) override { return 1; }
};

class m3dParamAttachmentInstanceC : public m3dParamEntityC {
 public:
  META_CLASS_KEYNAME(m3dParamAttachmentInstanceC)
  META_VIEW_FORMS(m3dParamAttachmentInstanceC, m3dParamEntityC)
  ~m3dParamAttachmentInstanceC() override = default;

  int32_t getAttachmentRef(bool* found = nullptr);
  m3dParamAttachmentC getAttachment();
  // "IDENT" of the attachment; "" when there is none.
  mzComStringC getAttachmentIdent();
  // The model instances whose "PATTACHIREFS" name this instance, once per naming entry.
  pageMemC<m3dParamModelInstanceC> getModelInstances();
  // Nothing of it is placed or sized: 1, nothing changed.
  int32_t scale(double) override { return 1; }
  int32_t transform(const matrixC4x4<double>&) override { return 1; }
};

// ---- attributes --------------------------------------------------------------------------------

class m3dParamAttributeInstanceC;

// An attribute: "NAME", an integer "TYPE" (kinds in pairs 0/5, 1/6, 2/7, 3/8; missing reads 0),
// the model it belongs to and its instances.
class m3dParamAttributeC : public m3dParamEntityC {
 public:
  META_CLASS_KEYNAME(m3dParamAttributeC)
  META_VIEW_FORMS(m3dParamAttributeC, m3dParamEntityC)
  ~m3dParamAttributeC() override = default;

  // "PATTRIREFS", created when missing.
  m3dParamAttributeInstanceReferencesC getInstanceReferences();
  int32_t getInstanceCount();
  m3dParamAttributeInstanceC getInstance(int32_t index);
  // 1 when the reference was appended, 0 when nothing was (no node).
  int32_t addInstanceReference(int32_t reference);
  // The first instance whose "VALUE" equals text (case-sensitive); a view without node when none.
  m3dParamAttributeInstanceC findInstanceByValue(const mzComStringC& text);
  int32_t getModelRef(bool* found = nullptr);
  m3dParamModelC getModel();
  int32_t getType(bool* found = nullptr);
  bool isType0Or5();
  bool isType1Or6();
  bool isType2Or7();
  bool isType3Or8();

  // Visits every instance (the count read again before each) with its operation, which changes
  // nothing. 1, or 0 without node.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
};

class m3dParamAttributeInstanceC : public m3dParamEntityC {
 public:
  META_CLASS_KEYNAME(m3dParamAttributeInstanceC)
  META_VIEW_FORMS(m3dParamAttributeInstanceC, m3dParamEntityC)
  ~m3dParamAttributeInstanceC() override = default;

  int32_t getAttributeRef(bool* found = nullptr);
  m3dParamAttributeC getAttribute();
  // "NAME" / "TYPE" of the attribute and its kind tests; "" and 0 (kind 0) without attribute.
  mzComStringC getAttributeName();
  int32_t getAttributeType();
  bool isAttributeType0Or5();
  bool isAttributeType1Or6();
  bool isAttributeType2Or7();
  bool isAttributeType3Or8();

  // "VALUE" and its conversions (the string type's: 0 for text that is no number).
  mzComStringC getValue(bool* found = nullptr);
  void setValue(const mzComStringC& value);
  bool getValueAsBool();
  double getValueAsDouble();
  int32_t getValueAsLong();

  // The document's model instances that hold this very instance (their attribute instance of this
  // instance's attribute name is this node), in document order.
  pageMemC<m3dParamModelInstanceC> getModelInstances();
  // Nothing of it is placed or sized: 1, nothing changed.
  int32_t scale(double) override { return 1; }
  int32_t transform(const matrixC4x4<double>&) override { return 1; }
};
