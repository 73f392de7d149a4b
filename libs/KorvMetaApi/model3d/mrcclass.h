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

class mRCClassDefinitionC;
// Any view whose node holds class definitions as "RCCDEF" children: the scope in which class names
// (of bases and of class-valued properties) are resolved.
using mRCClassDefinitionsC = metaObjKeyContainerTemplateC<mRCClassDefinitionC>;

// ---- definitions -------------------------------------------------------------------------------

// A property definition of any kind.
class mRCClassDefinitionPropertyC : public mRCClassPropertyBaseC {
 public:
  META_VIEW_FORMS(mRCClassDefinitionPropertyC, mRCClassPropertyBaseC)
  mRCClassDefinitionPropertyC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), mRCClassPropertyBaseC(other, owned) {}
  ~mRCClassDefinitionPropertyC() override = default;

  // The kind, by the node's key ("RCDPD", "RCDPS", "RCDPCLASS", "RCDPA").
  bool isDouble() const;
  bool isString() const;
  bool isClass() const;
  bool isArray() const;
};

class mRCClassDefinitionDoublePropertyC : public mRCClassDefinitionPropertyC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCDPD", -1); }
  META_VIEW_FORMS(mRCClassDefinitionDoublePropertyC, mRCClassDefinitionPropertyC)
  mRCClassDefinitionDoublePropertyC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), mRCClassDefinitionPropertyC(other, owned) {}
  ~mRCClassDefinitionDoublePropertyC() override = default;

  // "DEFVALUE" (created when missing), 0 when it holds no number.
  double getDefaultValue();
};

class mRCClassDefinitionStringPropertyC : public mRCClassDefinitionPropertyC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCDPS", -1); }
  META_VIEW_FORMS(mRCClassDefinitionStringPropertyC, mRCClassDefinitionPropertyC)
  mRCClassDefinitionStringPropertyC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), mRCClassDefinitionPropertyC(other, owned) {}
  ~mRCClassDefinitionStringPropertyC() override = default;

  // "DEFVALUE" (created when missing), "" when it holds no text.
  mzComStringC getDefaultValue();
};

class mRCClassDefinitionClassPropertyC : public mRCClassDefinitionPropertyC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCDPCLASS", -1); }
  META_VIEW_FORMS(mRCClassDefinitionClassPropertyC, mRCClassDefinitionPropertyC)
  mRCClassDefinitionClassPropertyC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), mRCClassDefinitionPropertyC(other, owned) {}
  ~mRCClassDefinitionClassPropertyC() override = default;

  // "CLNM" (created when missing): the class of the value.
  mzComStringC getClassName();
};

// A list of property definitions: all children of the node, whatever their key, in order.
class mRCClassDefinitionArrayDataC : public metaObjListObjectCommonBaseTemplateC<mRCClassDefinitionPropertyC> {
 public:
  static mzComStringC keyName() { return mzComStringC("RCDPAP", -1); }
  META_VIEW_FORMS(mRCClassDefinitionArrayDataC, metaObjListObjectCommonBaseTemplateC<mRCClassDefinitionPropertyC>)
  ~mRCClassDefinitionArrayDataC() override = default;

  // The index-th child, whatever its key; a view without node (found false) when out of range.
  mRCClassDefinitionPropertyC getProperty(int32_t index, bool* found = nullptr) const;
};

class mRCClassDefinitionArrayPropertyC : public mRCClassDefinitionPropertyC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCDPA", -1); }
  META_VIEW_FORMS(mRCClassDefinitionArrayPropertyC, mRCClassDefinitionPropertyC)
  mRCClassDefinitionArrayPropertyC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), mRCClassDefinitionPropertyC(other, owned) {}
  ~mRCClassDefinitionArrayPropertyC() override = default;

  // "RCDPAP" (created when missing): the element definitions.
  mRCClassDefinitionArrayDataC getArrayData();
};

class mRCClassDefinitionPropertiesC : public metaObjListObjectCommonBaseTemplateC<mRCClassDefinitionPropertyC>,
                                      public mRCBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCDPL", -1); }
  META_VIEW_FORMS2(mRCClassDefinitionPropertiesC, metaObjListObjectCommonBaseTemplateC<mRCClassDefinitionPropertyC>,
                   mRCBaseC)
  ~mRCClassDefinitionPropertiesC() override = default;

  // The index-th child, whatever its key; a view without node (found false) when out of range.
  mRCClassDefinitionPropertyC getProperty(int32_t index, bool* found = nullptr) const;
};

// The integer modifier of a base-class entry; read it with metaObjIntC::get.
class mRCItemModifierC : public mRCBaseC, public metaObjIntC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCIM", -1); }
  META_VIEW_FORMS2(mRCItemModifierC, mRCBaseC, metaObjIntC)
  ~mRCItemModifierC() override = default;
};

// One base class of a definition: the base's class name "NAME" and the modifier "RCIM".
class mRCBaseClassDefinitionEntryC : public mRCBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCBE", -1); }
  META_VIEW_FORMS(mRCBaseClassDefinitionEntryC, mRCBaseC)
  ~mRCBaseClassDefinitionEntryC() override = default;

  // "RCIM" (created when missing).
  mRCItemModifierC getItemModifier();
};

// The base-class entries of a definition: its "RCBE" children, in order.
class mRCBaseClassDefinitionEntriesC : public metaObjKeyContainerTemplateC<mRCBaseClassDefinitionEntryC>,
                                       public mRCBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCBL", -1); }
  META_VIEW_FORMS2(mRCBaseClassDefinitionEntriesC, metaObjKeyContainerTemplateC<mRCBaseClassDefinitionEntryC>,
                   mRCBaseC)
  ~mRCBaseClassDefinitionEntriesC() override = default;
};

class mRCClassDefinitionC : public mRCBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCCDEF", -1); }
  META_VIEW_FORMS(mRCClassDefinitionC, mRCBaseC)
  ~mRCClassDefinitionC() override = default;

  // "RCDPL" / "RCBL" (created when missing).
  mRCClassDefinitionPropertiesC getProperties();
  mRCBaseClassDefinitionEntriesC getBaseClassEntries();

  // Whether the class derives from the class named className: one of its base entries names it,
  // or a base found in the container derives from it. The modifiers do not count; an entry whose
  // class the container does not define never counts; a class does not derive from its own name.
  // A cycle of bases ends at the first class met again on the path.
  bool isDerivedFrom(const mRCClassDefinitionsC& container, const mzComStringC& className);

  // The first definition in the container whose "NAME" equals name; a view without node when none.
  static mRCClassDefinitionC findByName(const mRCClassDefinitionsC& container, const mzComStringC& name);
  // Whether the view has a node named "RCCDEF".
  static bool isClassDefinition(const metaObjectVirtualDataBaseC& view);
};

// ---- instances ---------------------------------------------------------------------------------

// A property value of any kind.
class mRCClassInstancePropertyC : public mRCClassPropertyBaseC {
 public:
  META_VIEW_FORMS(mRCClassInstancePropertyC, mRCClassPropertyBaseC)
  mRCClassInstancePropertyC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), mRCClassPropertyBaseC(other, owned) {}
  ~mRCClassInstancePropertyC() override = default;

  // "EXPR" (created when missing): the expression of a value made from a parametric annotation's
  // run-time class; "" without a value.
  mzComStringC getExpr();
  void setExpr(const mzComStringC& expr);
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

  // Appends one value per definition of the list ("RCDPL" or "RCDPAP"), kind for kind, with the
  // definitions' names and defaults; definitions of other keys give nothing. Class values are
  // instances of the named class from the container (only the name when it is not defined there);
  // array values get their element values in turn. Values already in the list stay.
  void instantiateProperties(const metaObjListContainerC& definitions, const mRCClassDefinitionsC& container);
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

class mRCClassInstanceArrayDataC : public mRCClassInstancePropertyListBaseC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCIPAP", -1); }
  META_VIEW_FORMS(mRCClassInstanceArrayDataC, mRCClassInstancePropertyListBaseC)
  ~mRCClassInstanceArrayDataC() override = default;
};

class mRCClassInstanceArrayPropertyC : public mRCClassInstancePropertyC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCIPA", -1); }
  META_VIEW_FORMS(mRCClassInstanceArrayPropertyC, mRCClassInstancePropertyC)
  mRCClassInstanceArrayPropertyC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), mRCClassInstancePropertyC(other, owned) {}
  ~mRCClassInstanceArrayPropertyC() override = default;

  // "RCIPAP" (created when missing): the element values.
  mRCClassInstanceArrayDataC getArrayData();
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
  // "RCCIBC" (created when missing) receives copies of the children of the view's node, in place
  // of its own; nothing when the view has no node or is that very child.
  void setBaseClasses(const metaObjectVirtualDataBaseC& baseClasses);

  // Fills the instance from the definition: its class name, one value per property definition
  // (instantiateProperties), then one nested base-class instance per base entry with modifier 0
  // whose class the container defines, filled the same way. Nothing is removed first. A class met
  // again on the path being filled (a cycle of bases or of class-valued properties) is left out
  // where it recurs: no base-class instance, a class value with only its name.
  void instantiate(mRCClassDefinitionC& definition, const mRCClassDefinitionsC& container);

  // The instance itself when its "NAME" is className, else the first base-class instance (depth
  // first, bases in order) that is; a view without node when none is.
  mRCClassInstanceC findBaseInstance(const mzComStringC& className);

  // Appends the effective properties to the array: the instance's own in order, then those of its
  // base-class instances (depth first), each unless a property of the same name (exact) is already
  // in the array. The stop class's own properties count only with includeStop, and the bases of
  // the stop class are never visited. The array is not emptied first.
  void collectProperties(pageMemC<mRCClassInstancePropertyC>& properties, const mzComStringC& stopClass,
                         bool includeStop);
  // The whole hierarchy.
  void collectProperties(pageMemC<mRCClassInstancePropertyC>& properties);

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

  // A new last "RCCINS" child (not owned); a view without node when the container has none.
  mRCClassInstanceC appendInstance();
};

class mRCClassInstanceClassPropertyC : public mRCClassInstancePropertyC {
 public:
  static mzComStringC keyName() { return mzComStringC("RCIPCLASS", -1); }
  META_VIEW_FORMS(mRCClassInstanceClassPropertyC, mRCClassInstancePropertyC)
  mRCClassInstanceClassPropertyC(const metaObjectVirtualDataBaseC& other, int owned)
      : metaObjectVirtualDataBaseC(), mRCClassInstancePropertyC(other, owned) {}
  ~mRCClassInstanceClassPropertyC() override = default;

  // "RCCINS" (created when missing): the value.
  mRCClassInstanceC getInstance();
  // "RCCINS" (created when missing) receives copies of the children of the instance's node, in
  // place of its own; nothing when the view has no node or is that very child.
  void setInstance(const metaObjectVirtualDataBaseC& instance);
};

// A new free-standing "RCCINS" node, belonging to no tree, owned by the view when owned is non-zero.
mRCClassInstanceC newRCClassInstance(int owned);

// Finds the class in the container and fills a new free instance of it, which `instance` then owns
// (releasing a node it owned before). False, and `instance` unchanged, when the container does not
// define the class.
bool createRCClassInstance(const mRCClassDefinitionsC& container, const mzComStringC& className,
                           mRCClassInstanceC& instance);
