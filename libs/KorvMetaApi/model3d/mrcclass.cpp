/*
 * Turns class definitions stored in a meta tree into instance trees and searches the result.
 * Instantiation writes a class's own properties first and then one nested instance per base class,
 * finding each definition by name in a container and recursing through instantiateInto and
 * instantiateList, which share one DefinitionPathC to break cycles. Searches take the same order,
 * own properties before bases, so a derived class hides a base property of the same name. The
 * classes are thin views on tree nodes, and most getters create the child they read, so even a
 * lookup can add nodes; peekName and hasBaseClasses do not.
 */
#include "KorvMetaApi/model3d/mrcclass.h"

#include <algorithm>
#include <vector>

#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/metaread/metatree.h"

namespace {

// Instances nest as deep as the tree they sit in, and definitions name each other freely; both
// come from outside documents. Every recursive walk stops descending at this depth, so a text
// nested deeper than the stack allows, or a long chain of classes, ends instead of overflowing.
constexpr int32_t kMaxNestingDepth = 256;

// Creates the child when it is missing, so reading an absent string leaves a new node behind. Code
// that must not alter the tree needs a findChild variant such as peekName.
mzComStringC readString(metaObjectC& view, const char* key) {
  const metaTreePtrT node = view.getOrCreateChild(key);
  return node ? metaObjStrC(node, 0).get() : mzComStringC();
}

void writeString(metaObjectC& view, const char* key, const mzComStringC& value) {
  if (const metaTreePtrT node = view.getOrCreateChild(key)) metaObjStrC(node, 0).set(value);
}

// The definitions being instantiated (or searched) from the outermost call down to the current
// one. A definition met again on this path closes a cycle; its recurrence is left out.
class DefinitionPathC {
 public:
  // Compares nodes, not names, and looks only at the current chain. If A has bases B and C and
  // both derive from D, D is popped after B's branch and may be entered again under C, so A's tree
  // holds two D instances.
  bool canEnter(metaTreePtrT definition) const {
    return definition && m_nodes.size() < static_cast<size_t>(kMaxNestingDepth) &&
           std::find(m_nodes.begin(), m_nodes.end(), definition) == m_nodes.end();
  }
  void push(metaTreePtrT definition) { m_nodes.push_back(definition); }
  void pop() { m_nodes.pop_back(); }
  // Nested element lists deepen the recursion without entering a definition.
  bool tooDeep(int32_t depth) const { return depth >= kMaxNestingDepth; }

 private:
  std::vector<metaTreePtrT> m_nodes;
};

// The instance key that mirrors a definition key; "" for any other kind.
mzComStringC instanceKeyOf(const mzComStringC& definitionKey) {
  // Array definitions store their element kind as a definition key, while instances need the
  // matching instance key. A new property kind needs a line here as well as a branch in
  // instantiateList.
  if (definitionKey == mRCClassDefinitionDoublePropertyC::keyName()) return mRCClassInstanceDoublePropertyC::keyName();
  if (definitionKey == mRCClassDefinitionStringPropertyC::keyName()) return mRCClassInstanceStringPropertyC::keyName();
  if (definitionKey == mRCClassDefinitionClassPropertyC::keyName()) return mRCClassInstanceClassPropertyC::keyName();
  if (definitionKey == mRCClassDefinitionArrayPropertyC::keyName()) return mRCClassInstanceArrayPropertyC::keyName();
  return mzComStringC();
}

// Declared ahead because instantiateList and instantiateInto call each other.
void instantiateInto(mRCClassInstanceC& instance, mRCClassDefinitionC& definition,
                     const mRCClassDefinitionsC& container, DefinitionPathC& path);

// A new value of the kind T at the end of the list, named like its definition.
template <class T>
T appendNamedValue(mRCClassInstancePropertyListBaseC& values, mRCClassDefinitionPropertyC& definition) {
  T value(values.appendPropertyWithKey(T::keyName()), 0);
  value.setName(definition.getName());
  return value;
}

// Appends one value per definition of a known kind and leaves existing values alone. Lists at
// depths 0 to 255 are filled; one at depth 256 stays empty.
void instantiateList(mRCClassInstancePropertyListBaseC& values, const metaObjListContainerC& definitions,
                     const mRCClassDefinitionsC& container, DefinitionPathC& path, int32_t depth) {
  if (!values.isValid() || path.tooDeep(depth)) return;
  const int32_t count = definitions.count();
  for (int32_t i = 0; i < count; ++i) {
    // A definition of an unknown kind adds no value, so positions can shift: for double, unknown,
    // string the string value ends up at index 1, not 2. Match values to definitions by name.
    mRCClassDefinitionPropertyC definition(definitions.get(i), 0);
    if (definition.isDouble()) {
      auto value = appendNamedValue<mRCClassInstanceDoublePropertyC>(values, definition);
      value.setValue(mRCClassDefinitionDoublePropertyC(definition, 0).getDefaultValue());
    } else if (definition.isString()) {
      auto value = appendNamedValue<mRCClassInstanceStringPropertyC>(values, definition);
      value.setValue(mRCClassDefinitionStringPropertyC(definition, 0).getDefaultValue());
    } else if (definition.isClass()) {
      // The named value is appended before its class is looked up, so it exists even if the class
      // is unknown or already on the path. A class A with a property "next" of class A gets a
      // "next" value that is not filled any further.
      auto value = appendNamedValue<mRCClassInstanceClassPropertyC>(values, definition);
      mRCClassDefinitionC valueClass = mRCClassDefinitionC::findByName(
          container, mRCClassDefinitionClassPropertyC(definition, 0).getClassName());
      // The value is filled in place: the same tree as making a free instance and handing it over.
      if (valueClass.isValid() && path.canEnter(valueClass.getNode())) {
        // getInstance creates the instance node under the value, and the view only refers to it,
        // so filling the view fills the tree.
        mRCClassInstanceC nested = value.getInstance();
        instantiateInto(nested, valueClass, container, path);
      }
    } else if (definition.isArray()) {
      auto value = appendNamedValue<mRCClassInstanceArrayPropertyC>(values, definition);
      mRCClassDefinitionArrayPropertyC arrayDefinition(definition, 0);
      const mzComStringC elementKey = instanceKeyOf(arrayDefinition.getType());
      value.setType(elementKey);
      // The subtype is carried over for class elements only; arrays of other kinds get none from
      // here.
      if (elementKey == mRCClassInstanceClassPropertyC::keyName()) value.setSubType(arrayDefinition.getSubType());
      mRCClassInstanceArrayDataC elements = value.getArrayData();
      // Elements come from the array definition's own list, which may hold further arrays. No
      // definition is entered, so the path does not grow and depth + 1 is what bounds this
      // recursion.
      instantiateList(elements, arrayDefinition.getArrayData(), container, path, depth + 1);
    }
  }
}

// `definition` is not on the path yet; it is there while its instance is filled.
void instantiateInto(mRCClassInstanceC& instance, mRCClassDefinitionC& definition,
                     const mRCClassDefinitionsC& container, DefinitionPathC& path) {
  // Returns before the push, so push and pop stay paired. Callers with a path in use must have
  // asked canEnter first, as it is not checked again here.
  if (!instance.isValid() || !definition.isValid()) return;
  path.push(definition.getNode());
  // The instance takes the class name, which findBaseInstance and the stop class of
  // collectProperties later compare with.
  instance.setName(definition.getName());
  mRCClassInstancePropertiesC values = instance.getProperties();
  // Depth counts array nesting inside this one definition, so it starts again at 0 for each
  // definition entered.
  instantiateList(values, definition.getProperties(), container, path, 0);
  mRCBaseClassDefinitionEntriesC entries = definition.getBaseClassEntries();
  for (int32_t i = 0; i < entries.count(); ++i) {
    mRCBaseClassDefinitionEntryC entry = entries.get(i);
    // Only entries whose modifier is 0 get a base instance. derivesFrom does not look at the
    // modifier, so isDerivedFrom can be true for a class that has no instance among the bases.
    if (entry.getItemModifier().get() != 0) continue;
    mRCClassDefinitionC base = mRCClassDefinitionC::findByName(container, entry.getName());
    if (!mRCClassDefinitionC::isClassDefinition(base) || !path.canEnter(base.getNode())) continue;
    // The base list is fetched only after the checks, so a class without a usable base gets no
    // list child from this loop.
    mRCClassInstanceC baseInstance = instance.getBaseClasses().appendInstance();
    instantiateInto(baseInstance, base, container, path);
  }
  path.pop();
}

// Depth-first search over base entries; the caller must already have put the definition itself on
// the path.
bool derivesFrom(mRCClassDefinitionC& definition, const mRCClassDefinitionsC& container,
                 const mzComStringC& className, DefinitionPathC& path) {
  mRCBaseClassDefinitionEntriesC entries = definition.getBaseClassEntries();
  const int32_t count = entries.count();
  for (int32_t i = 0; i < count; ++i) {
    mRCBaseClassDefinitionEntryC entry = entries.get(i);
    const mzComStringC baseName = entry.getName();
    mRCClassDefinitionC base = mRCClassDefinitionC::findByName(container, baseName);
    // A base that is named in an entry but not defined in the container does not count, even if
    // its name is the one searched for.
    if (!base.isValid()) continue;
    // The name is compared before the cycle check, so a class on a cycle derives from itself: with
    // A based on B and B based on A, asking A for "A" gives true through B's entry.
    if (baseName == className) return true;
    if (!path.canEnter(base.getNode())) continue;
    path.push(base.getNode());
    const bool derived = derivesFrom(base, container, className, path);
    // Popped before the result is used, so the path again holds just the caller's chain on both
    // outcomes.
    path.pop();
    if (derived) return true;
  }
  return false;
}

mRCClassInstanceC findBaseIn(mRCClassInstanceC& instance, const mzComStringC& className, int32_t depth) {
  if (!instance.isValid()) return mRCClassInstanceC();
  // The instance itself counts as a match, and its name is tested before the depth limit, so level
  // 256 is still compared. The returned view does not own the node, even when the instance passed
  // in does.
  if (instance.getName() == className) return mRCClassInstanceC(instance.getNode(), 0);
  if (depth >= kMaxNestingDepth) return mRCClassInstanceC();
  mRCClassInstanceBaseClassesC bases = instance.getBaseClasses();
  for (int32_t i = 0; i < bases.count(); ++i) {
    mRCClassInstanceC base = bases.get(i);
    mRCClassInstanceC found = findBaseIn(base, className, depth + 1);
    if (mRCClassInstanceC::isClassInstance(found)) return found;
  }
  return mRCClassInstanceC();
}

// An empty stop class stops nowhere.
void collectIn(mRCClassInstanceC& instance, pageMemC<mRCClassInstancePropertyC>& out, const mzComStringC& stopClass,
               bool includeStop, int32_t depth) {
  if (!instance.isValid()) return;
  // The stop class ends only its own branch. With bases B and C and stop class B, the properties
  // of C and its bases are still collected.
  const bool isStop = stopClass.length() > 0 && instance.getName() == stopClass;
  if (isStop && !includeStop) return;
  mRCClassInstancePropertiesC properties = instance.getProperties();
  const int32_t count = properties.count();
  for (int32_t i = 0; i < count; ++i) {
    mRCClassInstancePropertyC property = properties.getProperty(i);
    const mzComStringC name = property.getName();
    bool hidden = false;
    // The first property with a name wins. If a class has "Width" and its base has "Width" and
    // "Height", the result is the class's "Width" and the base's "Height". Entries already in the
    // output hide later ones too, and the scan makes the cost quadratic.
    for (int32_t j = 0; j < out.count() && !hidden; ++j) hidden = out[j].getName() == name;
    if (!hidden) out.add(property);
  }
  // Reached for a stop class only when it is included: its own properties are in, those of its
  // bases are not.
  if (isStop || depth >= kMaxNestingDepth) return;
  mRCClassInstanceBaseClassesC bases = instance.getBaseClasses();
  const int32_t baseCount = bases.count();
  for (int32_t i = 0; i < baseCount; ++i) {
    mRCClassInstanceC base = bases.get(i);
    collectIn(base, out, stopClass, includeStop, depth + 1);
  }
}

// `wanted` is already lower-cased when the search ignores case.
mRCClassInstancePropertyC findPropertyIn(mRCClassInstanceC& instance, const mzComStringC& wanted, bool caseSensitive,
                                         int32_t depth) {
  if (!instance.isValid()) return mRCClassInstancePropertyC();
  mRCClassInstancePropertiesC properties = instance.getProperties();
  // Own properties are tried before bases, and one base's whole ancestry before the next base, so
  // a distant ancestor of the first base wins over a property held directly by the second.
  for (int32_t i = 0; i < properties.count(); ++i) {
    mRCClassInstancePropertyC property = properties.getProperty(i);
    mzComStringC name = property.getName();
    if (!caseSensitive) name.makeLower();
    if (name == wanted) return property;
  }
  if (depth >= kMaxNestingDepth) return mRCClassInstancePropertyC();
  mRCClassInstanceBaseClassesC bases = instance.getBaseClasses();
  for (int32_t i = 0; i < bases.count(); ++i) {
    mRCClassInstanceC base = bases.get(i);
    mRCClassInstancePropertyC found = findPropertyIn(base, wanted, caseSensitive, depth + 1);
    if (found.isValid() && found.hasName()) return found;
  }
  return mRCClassInstancePropertyC();
}

// Gives the keyed child of `owner` copies of the children of `source`, in place of its own.
void replaceChildContent(metaObjectC& owner, const mzComStringC& key, const metaObjectVirtualDataBaseC& source) {
  // A missing owner or source leaves the current content as it is; it does not clear it.
  if (!owner.isValid() || !source.getNode()) return;
  const metaTreePtrT existing = owner.findChild(key);
  // The source may be the very child to be replaced, for example when getInstance's result is
  // passed back to setInstance. It is already in place, and copying would replace its children
  // from itself.
  if (existing && existing == source.getNode()) return;
  const metaTreePtrT target = existing ? existing : owner.getOrCreateChild(key);
  metaObjectC(target, 0).copyContentFrom(source.getNode(), 1);
}

}  // namespace

// ---- common ------------------------------------------------------------------------------------

mzComStringC mRCBaseC::getName() { return readString(*this, "NAME"); }

void mRCBaseC::setName(const mzComStringC& name) { writeString(*this, "NAME", name); }

mzComStringC mRCBaseC::peekName() const {
  // findChild keeps this const and free of side effects, so an unnamed node yields an empty string
  // and stays unnamed.
  const metaTreePtrT node = findChild(mzComStringC("NAME"));
  return node ? metaObjStrC(node, 0).get() : mzComStringC();
}

mzComStringC mRCBaseC::getType() { return readString(*this, "TYPE"); }

void mRCBaseC::setType(const mzComStringC& type) { writeString(*this, "TYPE", type); }

void mRCBaseC::setType(const char* type) { setType(mzComStringC(type)); }

mzComStringC mRCBaseC::getSubType() { return readString(*this, "SUBTYPE"); }

void mRCBaseC::setSubType(const mzComStringC& subType) { writeString(*this, "SUBTYPE", subType); }

// ---- definitions -------------------------------------------------------------------------------

bool mRCClassDefinitionPropertyC::isDouble() const { return isKey(mRCClassDefinitionDoublePropertyC::keyName()); }

bool mRCClassDefinitionPropertyC::isString() const { return isKey(mRCClassDefinitionStringPropertyC::keyName()); }

bool mRCClassDefinitionPropertyC::isClass() const { return isKey(mRCClassDefinitionClassPropertyC::keyName()); }

bool mRCClassDefinitionPropertyC::isArray() const { return isKey(mRCClassDefinitionArrayPropertyC::keyName()); }

double mRCClassDefinitionDoublePropertyC::getDefaultValue() {
  // An absent default is created in the definition on first read; 0.0 is the fallback when there
  // is no node at all.
  const metaTreePtrT node = getOrCreateChild("DEFVALUE");
  return node ? metaObjDoubleC(node, 0).get() : 0.0;
}

mzComStringC mRCClassDefinitionStringPropertyC::getDefaultValue() { return readString(*this, "DEFVALUE"); }

mzComStringC mRCClassDefinitionClassPropertyC::getClassName() { return readString(*this, "CLNM"); }

mRCClassDefinitionPropertyC mRCClassDefinitionArrayDataC::getProperty(int32_t index, bool* found) const {
  const metaTreePtrT node = get(index);  // null below 0 and past the end
  if (found) *found = node != nullptr;
  return mRCClassDefinitionPropertyC(node, 0);
}

mRCClassDefinitionArrayDataC mRCClassDefinitionArrayPropertyC::getArrayData() {
  return mRCClassDefinitionArrayDataC(getOrCreateChild("RCDPAP"), 0);
}

mRCClassDefinitionPropertyC mRCClassDefinitionPropertiesC::getProperty(int32_t index, bool* found) const {
  const metaTreePtrT node = get(index);
  if (found) *found = node != nullptr;
  return mRCClassDefinitionPropertyC(node, 0);
}

mRCItemModifierC mRCBaseClassDefinitionEntryC::getItemModifier() {
  return mRCItemModifierC(getOrCreateChild("RCIM"), 0);
}

mRCClassDefinitionPropertiesC mRCClassDefinitionC::getProperties() {
  return mRCClassDefinitionPropertiesC(getOrCreateChild("RCDPL"), 0);
}

mRCBaseClassDefinitionEntriesC mRCClassDefinitionC::getBaseClassEntries() {
  return mRCBaseClassDefinitionEntriesC(getOrCreateChild("RCBL"), 0);
}

// A class does not count as derived from itself unless its bases lead back to it. Its own node
// goes on the path first, so such a chain ends there.
bool mRCClassDefinitionC::isDerivedFrom(const mRCClassDefinitionsC& container, const mzComStringC& className) {
  if (!isValid()) return false;
  DefinitionPathC path;
  path.push(getNode());
  return derivesFrom(*this, container, className, path);
}

// Linear scan in which the first definition of a name wins; later ones with the same name are
// never returned. It runs again for every base entry and class property, so large containers make
// instantiation slower.
mRCClassDefinitionC mRCClassDefinitionC::findByName(const mRCClassDefinitionsC& container, const mzComStringC& name) {
  const int32_t count = container.count();
  for (int32_t i = 0; i < count; ++i) {
    mRCClassDefinitionC definition = container.get(i);
    if (definition.getName() == name) return definition;
  }
  return mRCClassDefinitionC();
}

bool mRCClassDefinitionC::isClassDefinition(const metaObjectVirtualDataBaseC& view) {
  // Only the node is taken from the argument, so a view of any kind can be tested and the answer
  // depends on the node's key, not on the C++ type.
  const metaObjectC node(view.getNode(), 0);
  return node.hasName() && node.isKey(keyName());
}

// ---- instances ---------------------------------------------------------------------------------

double mRCClassInstanceDoublePropertyC::getValue() {
  const metaTreePtrT node = getOrCreateChild("VALUE");
  return node ? metaObjDoubleC(node, 0).get() : 0.0;
}

void mRCClassInstanceDoublePropertyC::setValue(double value) {
  if (const metaTreePtrT node = getOrCreateChild("VALUE")) metaObjDoubleC(node, 0).set(value);
}

mzComStringC mRCClassInstancePropertyC::getExpr() { return readString(*this, "EXPR"); }

void mRCClassInstancePropertyC::setExpr(const mzComStringC& expr) { writeString(*this, "EXPR", expr); }

mzComStringC mRCClassInstanceStringPropertyC::getValue() { return readString(*this, "VALUE"); }

void mRCClassInstanceStringPropertyC::setValue(const mzComStringC& value) { writeString(*this, "VALUE", value); }

mRCClassInstancePropertyC mRCClassInstancePropertyListBaseC::getProperty(int32_t index, bool* found) const {
  const metaTreePtrT node = get(index);  // null below 0 and past the end
  if (found) *found = node != nullptr;
  return mRCClassInstancePropertyC(node, 0);
}

mRCClassInstancePropertyC mRCClassInstancePropertyListBaseC::appendPropertyWithKey(const mzComStringC& key) {
  if (!getNode()) return mRCClassInstancePropertyC();
  return mRCClassInstancePropertyC(metaObjListContainerC::createChild(key), 0);
}

// The path starts empty because the class owning these definitions is not known here. If they
// belong to A and include a property of class A, one nested A is filled before the cycle is
// noticed, whereas instantiate on A fills none.
void mRCClassInstancePropertyListBaseC::instantiateProperties(const metaObjListContainerC& definitions,
                                                              const mRCClassDefinitionsC& container) {
  DefinitionPathC path;
  instantiateList(*this, definitions, container, path, 0);
}

mRCClassInstancePropertyC mRCClassInstancePropertiesC::findProperty(const mzComStringC& name,
                                                                    const mzComStringC& createKey) {
  // Uses peekName so that passing over unnamed children does not give them a "NAME" node.
  for (metaTreePtrT child = metaTreeGetFirstChild(getNode()); child; child = metaTreeGetNextSibling(child)) {
    if (mRCClassInstancePropertyC(child, 0).peekName() == name) return mRCClassInstancePropertyC(child, 0);
  }
  // An empty create key makes this a pure lookup; otherwise a missing property is appended with
  // that key and given the searched name.
  if (createKey.length() == 0 || !getNode()) return mRCClassInstancePropertyC();
  mRCClassInstancePropertyC created = appendPropertyWithKey(createKey);
  created.setName(name);
  return created;
}

mRCClassInstanceArrayDataC mRCClassInstanceArrayPropertyC::getArrayData() {
  return mRCClassInstanceArrayDataC(getOrCreateChild("RCIPAP"), 0);
}

mRCClassInstanceC mRCClassInstanceClassPropertyC::getInstance() {
  return mRCClassInstanceC(getOrCreateChild(mRCClassInstanceC::keyName()), 0);
}

// The content is copied, so later changes to the passed instance do not show up in this property.
void mRCClassInstanceClassPropertyC::setInstance(const metaObjectVirtualDataBaseC& instance) {
  replaceChildContent(*this, mRCClassInstanceC::keyName(), instance);
}

mRCClassInstanceC mRCClassInstanceBaseClassesC::appendInstance() {
  if (!getNode()) return mRCClassInstanceC();
  return mRCClassInstanceC(mRCBaseC::createChild(mRCClassInstanceC::keyName()), 0);
}

mRCClassInstancePropertiesC mRCClassInstanceC::getProperties() {
  return mRCClassInstancePropertiesC(getOrCreateChild("RCIPL"), 0);
}

// The search functions call this on each instance they descend into, so instances without bases
// gain an empty list from being searched.
mRCClassInstanceBaseClassesC mRCClassInstanceC::getBaseClasses() {
  return mRCClassInstanceBaseClassesC(getOrCreateChild("RCCIBC"), 0);
}

bool mRCClassInstanceC::hasBaseClasses() const { return hasChild(mRCClassInstanceBaseClassesC::keyName()); }

void mRCClassInstanceC::setBaseClasses(const metaObjectVirtualDataBaseC& baseClasses) {
  replaceChildContent(*this, mRCClassInstanceBaseClassesC::keyName(), baseClasses);
}

// Adds to what the instance already holds: running it twice on the same instance doubles its
// properties and base instances. Start from an empty instance, as createRCClassInstance does.
void mRCClassInstanceC::instantiate(mRCClassDefinitionC& definition, const mRCClassDefinitionsC& container) {
  DefinitionPathC path;
  instantiateInto(*this, definition, container, path);
}

mRCClassInstanceC mRCClassInstanceC::findBaseInstance(const mzComStringC& className) {
  return findBaseIn(*this, className, 0);
}

// The output is not cleared first, so several instances can be gathered into one collection, with
// earlier names hiding later ones.
void mRCClassInstanceC::collectProperties(pageMemC<mRCClassInstancePropertyC>& properties,
                                          const mzComStringC& stopClass, bool includeStop) {
  collectIn(*this, properties, stopClass, includeStop, 0);
}

void mRCClassInstanceC::collectProperties(pageMemC<mRCClassInstancePropertyC>& properties) {
  collectIn(*this, properties, mzComStringC(), true, 0);
}

mRCClassInstancePropertyC mRCClassInstanceC::findProperty(const mzComStringC& name, bool caseSensitive) {
  // The wanted name is lower-cased once here, and findPropertyIn lower-cases each candidate, so
  // both sides of the comparison agree.
  return findPropertyIn(*this, caseSensitive ? name : name.toLower(), caseSensitive, 0);
}

bool mRCClassInstanceC::isClassInstance(const metaObjectVirtualDataBaseC& view) {
  const metaObjectC node(view.getNode(), 0);
  return node.hasName() && node.isKey(keyName());
}

// With owned 0 no view frees the node, so the caller has to hand it to a tree or to an owning
// view.
mRCClassInstanceC newRCClassInstance(int owned) {
  // The temporary only names the new node; the result takes it over with the caller's flag.
  const metaObjectC fresh(mRCClassInstanceC::keyName(), 0);
  return mRCClassInstanceC(fresh.getNode(), owned ? 1 : 0);
}

bool createRCClassInstance(const mRCClassDefinitionsC& container, const mzComStringC& className,
                           mRCClassInstanceC& instance) {
  // The definition is looked up before the instance is touched, so an unknown class name returns
  // false and leaves the caller's instance unchanged.
  mRCClassDefinitionC definition = mRCClassDefinitionC::findByName(container, className);
  if (!definition.isValid()) return false;
  const mRCClassInstanceC fresh = newRCClassInstance(0);
  // The 1 makes the caller's instance the sole owner. The temporary was created with 0, so its
  // destruction does not free the node.
  instance.setNode(fresh.getNode(), 1);
  instance.instantiate(definition, container);
  return true;
}
