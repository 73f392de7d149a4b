#pragma once
// Run-time classification instances as the part model uses them: an instance "RCCINS" with a
// "NAME" and a property list "RCIPL" whose children are properties, each with a "NAME"; double
// properties "RCIPD" hold a "VALUE". Only the views the face colours need are here; none is
// registered.
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"

class mRCBaseC : public metaObjectC {
 public:
  META_VIEW_FORMS(mRCBaseC, metaObjectC)
  ~mRCBaseC() override = default;

  // "NAME" (created when missing).
  mzComStringC getName();
  void setName(const mzComStringC& name);
  // "NAME" without creating it (empty when missing).
  mzComStringC peekName() const;
};

class mRCClassPropertyBaseC : public mRCBaseC {
 public:
  META_VIEW_FORMS(mRCClassPropertyBaseC, mRCBaseC)
  ~mRCClassPropertyBaseC() override = default;
};

class mRCClassInstancePropertyC : public mRCClassPropertyBaseC {
 public:
  META_VIEW_FORMS(mRCClassInstancePropertyC, mRCClassPropertyBaseC)
  ~mRCClassInstancePropertyC() override = default;
};

class mRCClassInstanceDoublePropertyC : public mRCClassInstancePropertyC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCIPD", -1); }
  META_VIEW_FORMS(mRCClassInstanceDoublePropertyC, mRCClassInstancePropertyC)
  // Views the node of any other view as a double property.
  mRCClassInstanceDoublePropertyC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), mRCClassInstancePropertyC() {
    metaViewTakeNode(*this, other, owned);
  }
  ~mRCClassInstanceDoublePropertyC() override = default;

  // "VALUE" (created when missing), 0 by default.
  double getValue();
  void setValue(double value);
};

class mRCClassInstancePropertyListBaseC : public metaObjListContainerC {
 public:
  META_VIEW_FORMS(mRCClassInstancePropertyListBaseC, metaObjListContainerC)
  ~mRCClassInstancePropertyListBaseC() override = default;
};

class mRCClassInstancePropertiesC : public mRCClassInstancePropertyListBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCIPL", -1); }
  META_VIEW_FORMS(mRCClassInstancePropertiesC, mRCClassInstancePropertyListBaseC)
  ~mRCClassInstancePropertiesC() override = default;

  // The index-th child, whatever its key; a view without node (found false) when out of range.
  mRCClassInstancePropertyC getProperty(int32_t index, bool* found = nullptr) const;
  // The first property whose "NAME" equals name (exact). When there is none and createKey is not
  // empty, a new child with that key named name; otherwise a view without node, nothing created.
  mRCClassInstancePropertyC findProperty(const mzComStringC& name, const mzComStringC& createKey);
  // Always appends a new child with the key.
  mRCClassInstancePropertyC appendProperty(const mzComStringC& key);
};

class mRCClassInstanceC : public mRCBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCCINS", -1); }
  META_VIEW_FORMS(mRCClassInstanceC, mRCBaseC)
  ~mRCClassInstanceC() override = default;

  // "RCIPL" (created when missing).
  mRCClassInstancePropertiesC getProperties();
};

// A new free-standing "RCCINS" node, owned by the view when owned is non-zero.
mRCClassInstanceC createRCClassInstance(int owned);
