#pragma once
// Models "PMODEL" and its kinds "PPART"/"PASM" (interface "m3dParamModelC"), features "PFEAT" and
// feature instances "PFEATI".
//
// A model is a named set of references: its model instances, features, annotations, attachments,
// attributes and classification entries, each a reference list (m3dparamrefs.h) below the model's
// node. A feature is a named, typed definition with instances and annotations; a feature instance
// ties a feature to one location, one feature vector and a list of annotation instances.
//
// Every list view is built over its keyed child (created when missing; a view without node when
// the owner has none). getX(index) is the document's entity at the position stored in entry
// index (-1: the last entry); an entry that holds no number names position 0, and an entry past
// the end or a position past the end of the document list gives a view without node.
// addXReference appends an entry and reports false when nothing was added (no node).
#include <cstdint>

#include "KorvMetaApi/modelparam/m3dparamentity.h"

class metaObjListContainerC;
class m3dParamAnnotationC;
class m3dParamAnnotationInstanceC;
class m3dParamAttachmentC;
class m3dParamClassificationC;
class m3dParamClassificationEntryC;
class m3dParamAnnotationReferencesC;
class m3dParamAnnotationInstanceReferencesC;
class m3dParamAttachmentReferencesC;
class m3dParamAttributeReferencesC;
class m3dParamClassificationEntryReferencesC;
class m3dParamFeatureReferencesC;
class m3dParamFeatureInstanceReferencesC;

class m3dParamModelC : public m3dParamEntityC {
  META_INTERFACE_CLASS(m3dParamModelC, "m3dParamModelC")

 public:
  META_CLASS_KEYNAME(m3dParamModelC)
  META_VIEW_FORMS(m3dParamModelC, m3dParamEntityC)
  ~m3dParamModelC() override = default;

  // Model instances: "PMODELIREFS", positions in "PMODELIS".
  m3dParamModelInstanceReferencesC getInstanceReferences();
  int32_t getInstanceCount();
  m3dParamModelInstanceC getInstance(int32_t index);
  bool addInstanceReference(int32_t position);

  // Features: "PFEATREFS", positions in "PFEATS".
  m3dParamFeatureReferencesC getFeatureReferences();
  int32_t getFeatureCount();
  m3dParamFeatureC getFeature(int32_t index);
  bool addFeatureReference(int32_t position);

  // Annotations: "PANNOREFS", positions in "PANNOS".
  m3dParamAnnotationReferencesC getAnnotationReferences();
  int32_t getAnnotationCount();
  m3dParamAnnotationC getAnnotation(int32_t index);
  bool addAnnotationReference(int32_t position);

  // Attachments: "PATTACHREFS", positions in "PATTACHS".
  m3dParamAttachmentReferencesC getAttachmentReferences();
  int32_t getAttachmentCount();
  m3dParamAttachmentC getAttachment(int32_t index);
  bool addAttachmentReference(int32_t position);

  // Attributes: "PATTRREFS", positions in "PATTRS".
  m3dParamAttributeReferencesC getAttributeReferences();
  int32_t getAttributeCount();
  m3dParamAttributeC getAttribute(int32_t index);
  bool addAttributeReference(int32_t position);

  // Classification entries: "PCLASSENTRYREFS", positions in "PCLASSENTRIES".
  m3dParamClassificationEntryReferencesC getClassificationEntryReferences();
  int32_t getClassificationEntryCount();
  m3dParamClassificationEntryC getClassificationEntry(int32_t index);
  bool addClassificationEntryReference(int32_t position);

  // The first referenced instance / feature / attribute whose "NAME" equals name (whole,
  // case-sensitive), in list order; a view without node when none does.
  m3dParamModelInstanceC getInstanceByName(const mzComStringC& name);
  m3dParamFeatureC getFeatureByName(const mzComStringC& name);
  m3dParamAttributeC getAttributeByName(const mzComStringC& name);
  // The first referenced entry that belongs to the classification ("PCLASSREF" names its node)
  // and whose "CLASSID" equals classId; the "CLASSID" of an entry of another classification is
  // not read. A view without node when none matches or the classification has no node.
  m3dParamClassificationEntryC findClassificationEntry(const m3dParamClassificationC& classification,
                                                       const mzComStringC& classId);

  // The MIdent of the first model instance; "" when the model has none.
  mzComStringC getMIdent();

  // Scale / transform every model instance (the count is read again before each); the other
  // references are not visited. 1, or 0 without node.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
};

M3D_PARAM_ENTITY_KIND(m3dParamPartC, m3dParamModelC)
M3D_PARAM_ENTITY_KIND(m3dParamAssemblyC, m3dParamModelC)

class m3dParamFeatureC : public m3dParamEntityC {
 public:
  META_CLASS_KEYNAME(m3dParamFeatureC)
  META_VIEW_FORMS(m3dParamFeatureC, m3dParamEntityC)
  ~m3dParamFeatureC() override = default;

  // "TYPE": the feature type name.
  mzComStringC getType(bool* found = nullptr);

  // Instances: "PFEATIREFS", positions in "PFEATIS".
  m3dParamFeatureInstanceReferencesC getInstanceReferences();
  int32_t getInstanceCount();
  m3dParamFeatureInstanceC getInstance(int32_t index);
  bool addInstanceReference(int32_t position);
  // The stored reference of the first instance placed by locationRef with the feature vector
  // featureVectorRef (a missing reference reads 0); -1 when none is.
  int32_t findInstanceByReferences(int32_t locationRef, int32_t featureVectorRef);

  // Annotations: "PANNOREFS", positions in "PANNOS".
  m3dParamAnnotationReferencesC getAnnotationReferences();
  int32_t getAnnotationCount();
  m3dParamAnnotationC getAnnotation(int32_t index);
  bool addAnnotationReference(int32_t position);

  // Scale / transform every instance (the count is read again before each). 1, or 0 without node.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
};

class m3dParamFeatureInstanceC : public m3dParamEntityC {
 public:
  META_CLASS_KEYNAME(m3dParamFeatureInstanceC)
  META_VIEW_FORMS(m3dParamFeatureInstanceC, m3dParamEntityC)
  ~m3dParamFeatureInstanceC() override = default;

  // "PFEATUREREF", "PLOCATIONREF", "PFEATUREVECTORREF" (the key node created when missing; 0 and
  // found false when it holds no number, so that it names the entity at position 0), and the
  // setters of the last two.
  int32_t getFeatureRef(bool* found = nullptr);
  int32_t getLocationRef(bool* found = nullptr);
  int32_t getFeatureVectorRef(bool* found = nullptr);
  void setLocationRef(int32_t position);
  void setFeatureVectorRef(int32_t position);

  // The document's feature at "PFEATUREREF"; its "NAME" and "TYPE" ("" without feature).
  m3dParamFeatureC getFeatureByRef();
  mzComStringC getFeatureName();
  mzComStringC getFeatureType();

  // The document's model instances whose "PFEATIREFS" name this very instance, each once, in
  // document order.
  pageMemC<m3dParamModelInstanceC> getModelInstances();

  // Annotation instances: "PANNOIREFS", positions in "PANNOIS".
  m3dParamAnnotationInstanceReferencesC getAnnotationInstanceReferences();
  int32_t getAnnotationInstanceCount();
  m3dParamAnnotationInstanceC getAnnotationInstance(int32_t index);
  bool addAnnotationInstanceReference(int32_t position);

  // The instance's location, feature vector and annotation instances are shared with other users,
  // so none of them is changed in place: each step looks for an equal entry in the document and
  // re-points the instance at it, or appends a changed copy and points at that (m3dparamshared.cpp).
  // A step whose current entry does not resolve leaves the instance alone and reports false.
  //
  // setPlacement: a location of the current location's "TYPE" whose placement is m.
  bool setPlacement(const matrixC4x4<double>& m);
  // The current placement with its translation scaled / with t applied after it.
  bool scaleLocation(double factor);
  bool transformLocation(const matrixC4x4<double>& t);
  // The current feature vector scaled (scale-invariant elements kept) / with its 2D and 3D
  // elements rotated and moved by t (rotation- and translation-invariant parts kept).
  bool scaleFeatureVector(double factor);
  bool transformFeatureVector(const matrixC4x4<double>& t);
  // Each entry of "PANNOIREFS" re-pointed at a scaled / transformed annotation instance.
  bool scaleAnnotationInstances(double factor);
  bool transformAnnotationInstances(const matrixC4x4<double>& t);

  // Location, then feature vector, then annotation instances. 1 when every step could be carried
  // out, 0 when one could not (a reference that does not resolve) or without node.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;
};

// Writes value into entry index of an integer list; found true when the entry exists (a value
// node), else found false and nothing is written.
void setIntAt(metaObjListContainerC& list, int32_t index, int32_t value, bool* found = nullptr);
