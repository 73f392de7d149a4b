#pragma once
// Translations of an entity's text: the dictionary "PTRANSS" under any parametric entity, whose
// "PAIR" children each hold a language "PLANG" and the translated text "PTRANS" (both strings), in
// the order they were added. The same language may appear in several pairs; lookups take the first.
// The dictionary only grows.
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metaobject.h"
#include "KorvMetaApi/model3d/mextattr.h"  // the dictionary templates
#include "KorvMetaApi/modelparam/m3dparamentity.h"

class m3dParamLanguageC : public metaObjStrC {
 public:
  static mzComStringC keyName() { return mzComStringC("PLANG", -1); }
  m3dParamLanguageC(metaTreePtrT node, int owned) noexcept
      : metaObjectVirtualDataBaseC(node, owned), metaObjStrC(node, owned) {}
  // A view of another view's node (by the ownership rules), with the owned flag (-1 keeps it).
  m3dParamLanguageC(const metaObjectC& view, int owned) : metaObjectVirtualDataBaseC(), metaObjStrC() {
    metaViewTakeNode(*this, view, owned);
  }
  // A new free "PLANG" node, owned when owned is non-zero.
  explicit m3dParamLanguageC(int owned);
  m3dParamLanguageC(const m3dParamLanguageC& other) : metaObjectVirtualDataBaseC(), metaObjStrC(other) {}
  m3dParamLanguageC& operator=(const m3dParamLanguageC& other) = default;
  ~m3dParamLanguageC() override = default;
};

class m3dParamTranslationC : public metaObjStrC {
 public:
  static mzComStringC keyName() { return mzComStringC("PTRANS", -1); }
  m3dParamTranslationC(metaTreePtrT node, int owned) noexcept
      : metaObjectVirtualDataBaseC(node, owned), metaObjStrC(node, owned) {}
  m3dParamTranslationC(const m3dParamTranslationC& other) : metaObjectVirtualDataBaseC(), metaObjStrC(other) {}
  m3dParamTranslationC& operator=(const m3dParamTranslationC& other) = default;
  ~m3dParamTranslationC() override = default;
};

using m3dParamTranslationPairC = metaObjDictPairTemplateC<m3dParamLanguageC, m3dParamTranslationC>;

class m3dParamTranslationsC : public metaObjDictTemplateC<m3dParamLanguageC, m3dParamTranslationC> {
 public:
  static mzComStringC keyName() { return mzComStringC("PTRANSS", -1); }
  m3dParamTranslationsC(metaTreePtrT node, int owned) noexcept
      : metaObjectVirtualDataBaseC(node, owned), metaObjDictTemplateC(node, owned) {}
  m3dParamTranslationsC(const m3dParamTranslationsC& other)
      : metaObjectVirtualDataBaseC(), metaObjDictTemplateC(other) {}
  m3dParamTranslationsC& operator=(const m3dParamTranslationsC& other) = default;
  ~m3dParamTranslationsC() override = default;

  // findPair with a temporary free language node holding the text; the temporary is released
  // before the call returns.
  m3dParamTranslationPairC findPairByText(const mzComStringC& language);
};

// The entity's own operations on its translations: m3dParamEntityC::getTranslations,
// addTranslation, getTranslationCount and getTranslation (m3dparamentity.h).
