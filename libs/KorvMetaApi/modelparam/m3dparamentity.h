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
class m3dParamFeatureVectorC;
class m3dParamLocationC;
class m3dParamModelC;
class m3dParamModelInstanceC;
class m3dParamModelInstanceReferencesC;
class m3dParamTranslationsC;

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

  // The prototype registered under "m3dParamEntityC" for the node key; null when there is none.
  static m3dParamEntityC* prototypeForKey(const mzComStringC& key);

  // "PMODELREF" and the document's model at that position. A reference that holds no number reads
  // 0 (the entity at position 0); a position the document list does not have gives a view
  // without node.
  int32_t getModelRef(bool* found = nullptr);
  m3dParamModelC getModelByRef();
  // The document's location at "PLOCATIONREF" / feature vector at "PFEATUREVECTORREF", by the
  // same rule.
  m3dParamLocationC getLocationByRef();
  m3dParamFeatureVectorC getFeatureVectorByRef();

  // Translations of the entity's text (m3dparamtranslation.h): the dictionary "PTRANSS" (created
  // when missing); a new pair of the language and the text, whatever pairs exist already (1, or 0
  // when the entity has no node); the number of pairs; the text of the first pair for the language
  // ("" when there is none).
  m3dParamTranslationsC getTranslations();
  int32_t addTranslation(const mzComStringC& language, const mzComStringC& text);
  int32_t getTranslationCount();
  mzComStringC getTranslation(const mzComStringC& language);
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

// Entities without a key of their own: their lists take children of any key.
class m3dParamRuntimeClassPropertyC;
class m3dParamRuntimeClassPropertyReferencesC;

// A run-time class of the document (list "PRCCS"): its name "PNAME" and its properties. Each value
// is a string in the first child of its keyed child; reading creates the keyed child when it is
// missing.
class m3dParamRuntimeClassC : public m3dParamEntityC {
 public:
  META_VIEW_FORMS(m3dParamRuntimeClassC, m3dParamEntityC)
  ~m3dParamRuntimeClassC() override = default;

  // "PNAME": the class name ("" and found false without a value). The entity's "NAME" is not
  // the class name.
  mzComStringC getName(bool* found = nullptr);

  // The class's properties: "PRCCPREFS" (created when missing), positions in "PRCCPS"; the same
  // rules as the lists of a model instance (m3dparammodelinst.cpp).
  m3dParamRuntimeClassPropertyReferencesC getPropertyReferences();
  bool addPropertyReference(int32_t id);
  int32_t getPropertyCount();
  m3dParamRuntimeClassPropertyC getProperty(int32_t index);
};

// A property of a run-time class (list "PRCCPS").
class m3dParamRuntimeClassPropertyC : public m3dParamEntityC {
 public:
  META_VIEW_FORMS(m3dParamRuntimeClassPropertyC, m3dParamEntityC)
  ~m3dParamRuntimeClassPropertyC() override = default;

  // "PNAME", the type code "PTYPE" (exactly "S" for a string property, any other text a double
  // one), the expression "PEXPR" and the value as text "PVALUE"; "" and found false without a
  // value.
  mzComStringC getName(bool* found = nullptr);
  mzComStringC getType(bool* found = nullptr);
  mzComStringC getExpr(bool* found = nullptr);
  mzComStringC getValue(bool* found = nullptr);
};

// Entities with operations of their own.
#include "KorvMetaApi/modelparam/m3dparamrefs.h"
#include "KorvMetaApi/modelparam/m3dparammodel.h"
#include "KorvMetaApi/modelparam/m3dparammodelinst.h"
#include "KorvMetaApi/modelparam/m3dparamclassify.h"
#include "KorvMetaApi/modelparam/m3dparamfeatvec.h"
#include "KorvMetaApi/modelparam/m3dparamfeatvecdesc.h"
#include "KorvMetaApi/modelparam/m3dparamlocation.h"
