#pragma once
// Run-time classes: a small class system kept entirely in tree nodes, read and written by the
// annotation search, the face colours and the parametric annotations.
//
// A definition "RCCDEF" holds its class name "NAME", its property definitions "RCDPL" (children of
// any key: double "RCDPD" and string "RCDPS" with a default "DEFVALUE", class-valued "RCDPCLASS"
// naming the value's class in "CLNM", array "RCDPA" with the element kind in "TYPE", the element
// class in "SUBTYPE" and the element definitions "RCDPAP") and its base classes "RCBL" (entries
// "RCBE": the base's "NAME" and a modifier "RCIM"; a modifier other than 0 leaves that base out of
// new instances).
//
// An instance "RCCINS" holds its class name "NAME", its property values "RCIPL" (children of any
// key, told apart by key: "RCIPD" and "RCIPS" with a "VALUE", "RCIPCLASS" with a nested "RCCINS",
// "RCIPA" with "TYPE", "SUBTYPE" and the element values "RCIPAP") and one nested instance per
// inherited base class in "RCCIBC".
//
// None of these views is registered: each is built directly by the operation that returns it.
// Getters create the keyed child they read when it is missing; the has/is tests and the counts
// create nothing. Views handed out by the accessors do not own their nodes; a free instance node
// (newRCClassInstance, createRCClassInstance) is owned by the view it is handed to.
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/pagemem.h"

// Base of every run-time class view; its "NAME" is a class name or a property name.
class mRCBaseC : public metaObjectC {
 public:
  META_VIEW_FORMS(mRCBaseC, metaObjectC)
  // A view of another view's node (by the ownership rules), with the owned flag (-1 keeps it).
  mRCBaseC(const metaObjectVirtualDataBaseC& other, int owned) : metaObjectVirtualDataBaseC(), metaObjectC() {
    metaViewTakeNode(*this, other, owned);
  }
  ~mRCBaseC() override = default;

  // "NAME" (created when missing); "" without a value.
  mzComStringC getName();
  void setName(const mzComStringC& name);
  // "NAME" without creating it (empty when missing).
  mzComStringC peekName() const;
  // "TYPE" / "SUBTYPE" of array properties (created when missing); "" without a value.
  mzComStringC getType();
  void setType(const mzComStringC& type);
  void setType(const char* type);
  mzComStringC getSubType();
  void setSubType(const mzComStringC& subType);
};

// Base of property definitions and property values.
class mRCClassPropertyBaseC : public mRCBaseC {
 public:
  META_VIEW_FORMS(mRCClassPropertyBaseC, mRCBaseC)
  mRCClassPropertyBaseC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), mRCBaseC(other, owned) {}
  ~mRCClassPropertyBaseC() override = default;
};

// A property value of any kind.
class mRCClassInstancePropertyC : public mRCClassPropertyBaseC {
 public:
  META_VIEW_FORMS(mRCClassInstancePropertyC, mRCClassPropertyBaseC)
  mRCClassInstancePropertyC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), mRCClassPropertyBaseC(other, owned) {}
  ~mRCClassInstancePropertyC() override = default;
};

class mRCClassInstanceDoublePropertyC : public mRCClassInstancePropertyC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCIPD", -1); }
  META_VIEW_FORMS(mRCClassInstanceDoublePropertyC, mRCClassInstancePropertyC)
  // Views the node of any other view as a double property.
  mRCClassInstanceDoublePropertyC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), mRCClassInstancePropertyC(other, owned) {}
  ~mRCClassInstanceDoublePropertyC() override = default;

  // "VALUE" (created when missing), 0 when it holds no number.
  double getValue();
  void setValue(double value);
};

class mRCClassInstanceStringPropertyC : public mRCClassInstancePropertyC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCIPS", -1); }
  META_VIEW_FORMS(mRCClassInstanceStringPropertyC, mRCClassInstancePropertyC)
  // Views the node of any other view as a string property.
  mRCClassInstanceStringPropertyC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), mRCClassInstancePropertyC(other, owned) {}
  ~mRCClassInstanceStringPropertyC() override = default;

  // "VALUE" (created when missing), "" when it holds no text.
  mzComStringC getValue();
  void setValue(const mzComStringC& value);
};

// A list of property values: all children of the node, whatever their key, in order.
class mRCClassInstancePropertyListBaseC : public metaObjListObjectCommonBaseTemplateC<mRCClassInstancePropertyC>,
                                          public mRCBaseC {
 public:
  META_VIEW_FORMS2(mRCClassInstancePropertyListBaseC, metaObjListObjectCommonBaseTemplateC<mRCClassInstancePropertyC>,
                   mRCBaseC)
  ~mRCClassInstancePropertyListBaseC() override = default;

  // The index-th child, whatever its key; a view without node (found false) when out of range.
  mRCClassInstancePropertyC getProperty(int32_t index, bool* found = nullptr) const;
  // Always appends a new child with the key at the end of the list; a view without node when the
  // list has none.
  mRCClassInstancePropertyC appendPropertyWithKey(const mzComStringC& key);
};

class mRCClassInstancePropertiesC : public mRCClassInstancePropertyListBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCIPL", -1); }
  META_VIEW_FORMS(mRCClassInstancePropertiesC, mRCClassInstancePropertyListBaseC)
  ~mRCClassInstancePropertiesC() override = default;

  // The first property whose "NAME" equals name (exact), read without creating anything. When
  // there is none and createKey is not empty, a new child with that key named name; otherwise a
  // view without node, nothing created.
  mRCClassInstancePropertyC findProperty(const mzComStringC& name, const mzComStringC& createKey);
};

class mRCClassInstanceBaseClassesC;

class mRCClassInstanceC : public mRCBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCCINS", -1); }
  META_VIEW_FORMS(mRCClassInstanceC, mRCBaseC)
  mRCClassInstanceC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), mRCBaseC(other, owned) {}
  ~mRCClassInstanceC() override = default;

  // "RCIPL" / "RCCIBC" (created when missing).
  mRCClassInstancePropertiesC getProperties();
  mRCClassInstanceBaseClassesC getBaseClasses();
  // Whether the instance has an "RCCIBC" child (nothing created).
  bool hasBaseClasses() const;

  // The first property named name: the instance's own properties in order, then those of its
  // base-class instances in order, each searched the same way (depth first). With caseSensitive
  // false the names compare in lower case. A view without node when none matches. Creates "NAME"
  // in the properties and "RCIPL" and "RCCIBC" in the instances it visits.
  mRCClassInstancePropertyC findProperty(const mzComStringC& name, bool caseSensitive);

  // Whether the view has a node named "RCCINS".
  static bool isClassInstance(const metaObjectVirtualDataBaseC& view);
};

// The base-class instances of an instance: its "RCCINS" children, in order.
class mRCClassInstanceBaseClassesC : public metaObjKeyContainerTemplateC<mRCClassInstanceC>, public mRCBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCCIBC", -1); }
  META_VIEW_FORMS2(mRCClassInstanceBaseClassesC, metaObjKeyContainerTemplateC<mRCClassInstanceC>, mRCBaseC)
  ~mRCClassInstanceBaseClassesC() override = default;
};

// A new free-standing "RCCINS" node, belonging to no tree, owned by the view when owned is non-zero.
mRCClassInstanceC newRCClassInstance(int owned);
