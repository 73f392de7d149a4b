#pragma once
// The entities of a parametric document. Every entity is an m3dParamEntityC and is registered
// under "m3dParamEntityC" for its key; models and model instances are also interfaces of their
// own ("m3dParamModelC": "PPART", "PASM"; "m3dParamModelInstanceC": "PPARTI", "PASMI"). The
// run-time class and its property have no key of their own and are registered nowhere.
//
// Entities refer to each other by position: a reference is the 0-based position of the target
// among all children of the document list of its kind (m3dparamrefs.h).
#include <cstdint>

#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/pagemem.h"

class m3dParamDocumentC;
class m3dParamAttributeC;
class m3dParamAttributeInstanceC;
class m3dParamFeatureC;
class m3dParamFeatureInstanceC;
class m3dParamModelInstanceC;
class m3dParamModelInstanceReferencesC;

class m3dParamEntityC : public m3dGeomOpBaseC {
  META_INTERFACE_CLASS(m3dParamEntityC, "m3dParamEntityC")

 public:
  META_VIEW_FORMS(m3dParamEntityC, m3dGeomOpBaseC)
  // A view of another view's node with the owned flag (-1 keeps the view's).
  m3dParamEntityC(const metaObjectC& view, int owned) : metaObjectVirtualDataBaseC(), m3dGeomOpBaseC(view, owned) {}
  ~m3dParamEntityC() override = default;

  // Hand the call to the class registered for the node's key under "m3dParamEntityC"; 0 (and
  // nothing changes) when none is registered or the registered class does not override it.
  int32_t scale(double factor) override;
  int32_t transform(const matrixC4x4<double>& m) override;

  // The nearest ancestor "PDOC"; a view without node when there is none.
  m3dParamDocumentC getDocument() const;
  // "NAME" (the key node is created when missing); "" and found false when it holds none.
  mzComStringC getName(bool* found = nullptr);
};

// Helpers of the entity views: an int or string keyed value (the key node created when missing;
// 0 or "" and found false when it holds none; nothing without node), and its setter.
int32_t m3dParamReadInt(metaObjectC& owner, const char* key, bool* found);
void m3dParamWriteInt(metaObjectC& owner, const char* key, int32_t value);
mzComStringC m3dParamReadString(metaObjectC& owner, const char* key, bool* found);
void m3dParamWriteString(metaObjectC& owner, const char* key, const mzComStringC& value);

#define M3D_PARAM_ENTITY_KIND(Cls, Base)    \
  class Cls : public Base {                 \
   public:                                  \
    META_CLASS_KEYNAME(Cls)                 \
    META_VIEW_FORMS(Cls, Base)              \
    ~Cls() override = default;              \
  };

class m3dParamModelC : public m3dParamEntityC {
  META_INTERFACE_CLASS(m3dParamModelC, "m3dParamModelC")

 public:
  META_CLASS_KEYNAME(m3dParamModelC)
  META_VIEW_FORMS(m3dParamModelC, m3dParamEntityC)
  ~m3dParamModelC() override = default;

  // The model's instances: "PMODELIREFS" (created when missing), positions in "PMODELIS".
  m3dParamModelInstanceReferencesC getInstanceReferences();
  int32_t getInstanceCount();
  // The document's model instance named by entry index; a view without node when the entry or
  // the position does not exist.
  m3dParamModelInstanceC getInstance(int32_t index);
  // The first instance whose "NAME" equals name (case-sensitive); a view without node when none.
  m3dParamModelInstanceC getInstanceByName(const mzComStringC& name);
  // Appends a position to "PMODELIREFS"; false when nothing was added (no node).
  bool addInstanceReference(int32_t position);
  // The first of the model's features ("PFEATREFS") / attributes ("PATTRREFS") whose "NAME"
  // equals name; a view without node when none does.
  m3dParamFeatureC getFeatureByName(const mzComStringC& name);
  m3dParamAttributeC getAttributeByName(const mzComStringC& name);
};

class m3dParamModelInstanceC : public m3dParamEntityC {
  META_INTERFACE_CLASS(m3dParamModelInstanceC, "m3dParamModelInstanceC")

 public:
  META_CLASS_KEYNAME(m3dParamModelInstanceC)
  META_VIEW_FORMS(m3dParamModelInstanceC, m3dParamEntityC)
  ~m3dParamModelInstanceC() override = default;

  // The first of the instance's attribute instances ("PATTRIREFS") whose attribute is named name /
  // of its feature instances ("PFEATIREFS") whose feature ("PFEATUREREF") is named name; a view
  // without node when none is.
  m3dParamAttributeInstanceC getAttributeInstanceByName(const mzComStringC& name);
  m3dParamFeatureInstanceC getFeatureInstanceByName(const mzComStringC& name);
  // The "VALUE" of the attribute instance "MIDENT"; "" when there is none.
  mzComStringC getMIdent();
};

M3D_PARAM_ENTITY_KIND(m3dParamPartC, m3dParamModelC)
M3D_PARAM_ENTITY_KIND(m3dParamAssemblyC, m3dParamModelC)
M3D_PARAM_ENTITY_KIND(m3dParamPartInstanceC, m3dParamModelInstanceC)
M3D_PARAM_ENTITY_KIND(m3dParamAssemblyInstanceC, m3dParamModelInstanceC)

M3D_PARAM_ENTITY_KIND(m3dParamClassificationC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamClassificationEntryC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamClassificationEntryInstanceC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamClassificationValueC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamClassificationValueInstanceC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamFeatureC, m3dParamEntityC)
M3D_PARAM_ENTITY_KIND(m3dParamFeatureInstanceC, m3dParamEntityC)

// Entities without a key of their own: their lists take children of any key.
class m3dParamRuntimeClassC : public m3dParamEntityC {
 public:
  META_VIEW_FORMS(m3dParamRuntimeClassC, m3dParamEntityC)
  ~m3dParamRuntimeClassC() override = default;
};

class m3dParamRuntimeClassPropertyC : public m3dParamEntityC {
 public:
  META_VIEW_FORMS(m3dParamRuntimeClassPropertyC, m3dParamEntityC)
  ~m3dParamRuntimeClassPropertyC() override = default;
};

// Feature vectors "PFEATVEC": a record of typed element lists, named by its descriptor's "TYPE".
class m3dParamFeatureVectorC : public m3dParamEntityC {
 public:
  META_CLASS_KEYNAME(m3dParamFeatureVectorC)
  META_VIEW_FORMS(m3dParamFeatureVectorC, m3dParamEntityC)
  m3dParamFeatureVectorC(const metaObjectC& view, int owned)
      : metaObjectVirtualDataBaseC(), m3dParamEntityC(view, owned) {}
  // A new free-standing "PFEATVEC" node, owned when owned is non-zero.
  explicit m3dParamFeatureVectorC(int owned);
  ~m3dParamFeatureVectorC() override = default;

  // "TYPE": the name of the vector's descriptor.
  mzComStringC getType(bool* found = nullptr);
  void setType(const mzComStringC& type);
};

// Entities with operations of their own.
#include "KorvMetaApi/modelparam/m3dparamrefs.h"
#include "KorvMetaApi/modelparam/m3dparamfeatvecdesc.h"
#include "KorvMetaApi/modelparam/m3dparamlocation.h"
