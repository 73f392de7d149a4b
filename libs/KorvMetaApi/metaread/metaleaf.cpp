/*
 * Reads and writes single model values through two families of views that share the same helpers.
 * A keyed view first steps from its node to that node's first child, while a node view works on
 * its own node directly; both then pass the value node to one reader per kind, which checks the
 * kind before touching the content. The views keep no value of their own, so each get reads the
 * tree again and each set writes straight into it. A write never changes the kind of value a node
 * holds.
 */
#include "KorvMetaApi/metaread/metaleaf.h"

#include <cmath>
#include <limits>

int32_t metaNumberToInt32(double value, int32_t& found) {
  // NaN compares false with both limits below, so without this test it would reach the cast, whose
  // result is undefined for it.
  if (std::isnan(value)) {
    found = 0;
    return 0;
  }
  // Infinities count as found and end up at a limit, as does 3e9, which gives 2147483647; -3.9
  // gives -3.
  found = 1;
  // Converting a double outside the int32 range is undefined; documents may hold any number.
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);  // truncates toward zero
}

namespace {

// The first child of the view's node; null without a node.
metaTreePtrT valueNodeOf(const metaObjectC& view) {
  const metaTreePtrT node = view.getNode();
  return node ? metaTreeGetFirstChild(node) : nullptr;
}

// Puts a new value node in front of the keyed node's (absent) children.
void insertValueNode(metaTreePtrT keyed, metaTreePtrT value) {
  if (value) metaTreeInsertFirstChild(value, keyed);
}

int32_t readInt(metaTreePtrT value, int32_t& found) {
  // The conversion sets found itself, so a stored NaN is reported as absent here, whereas
  // readDouble returns it with found 1. Integer and double views accept the same nodes: a stored
  // 2.7 reads as 2 here and as 2.7 there.
  if (value && metaTreeHoldsNumber(value)) return metaNumberToInt32(metaTreeReadNumber(value), found);
  found = 0;
  return 0;
}

double readDouble(metaTreePtrT value, int32_t& found) {
  found = (value && metaTreeHoldsNumber(value)) ? 1 : 0;
  return found ? metaTreeReadNumber(value) : 0.0;
}

mzComStringC readString(metaTreePtrT value, int32_t& found) {
  // A stored empty string and a missing one give the same text; only found tells them apart.
  found = (value && metaTreeHoldsString(value)) ? 1 : 0;
  return found ? metaTreeReadString(value) : mzComStringC();
}

}  // namespace

// ---- metaObjIntC

int32_t metaObjIntC::get(int32_t& found) const { return readInt(valueNodeOf(*this), found); }
// An absent value and a stored 0 look the same through this form.
int32_t metaObjIntC::get() const {
  int32_t found = 0;
  return get(found);
}
void metaObjIntC::set(int32_t value) {
  if (!getNode()) return;
  const metaTreePtrT current = valueNodeOf(*this);
  if (current) {
    if (metaTreeHoldsNumber(current)) metaTreeSetInt(current, value);
    // Returns even when the kind did not match, so a second value node is never put in front of an
    // existing child.
    return;
  }
  insertValueNode(getNode(), metaTreeNewIntNode(value));
}

// ---- metaObjDoubleC

double metaObjDoubleC::get(int32_t& found) const { return readDouble(valueNodeOf(*this), found); }
double metaObjDoubleC::get() const {
  int32_t found = 0;
  return get(found);
}
void metaObjDoubleC::set(double value) {
  if (!getNode()) return;
  const metaTreePtrT current = valueNodeOf(*this);
  if (current) {
    if (metaTreeHoldsNumber(current)) metaTreeSetDouble(current, value);
    return;
  }
  insertValueNode(getNode(), metaTreeNewDoubleNode(value));
}

// ---- metaObjStrC

mzComStringC metaObjStrC::get(int32_t& found) const { return readString(valueNodeOf(*this), found); }
mzComStringC metaObjStrC::getChildString(metaObjectC& owner, const char* key, bool* ok) {
  const metaTreePtrT node = owner.getOrCreateChild(key);
  int32_t found = 0;
  // The temporary view is built with owned 0, so its destruction leaves the child in the tree.
  // Without a node, found keeps its 0 and ok becomes false.
  mzComStringC text = node ? metaObjStrC(node, 0).get(found) : mzComStringC();
  if (ok) *ok = found != 0;
  return text;
}

mzComStringC metaObjStrC::get() const {
  int32_t found = 0;
  return get(found);
}
void metaObjStrC::set(const mzComStringC& value) {
  if (!getNode()) return;
  const metaTreePtrT current = valueNodeOf(*this);
  if (current) {
    if (metaTreeHoldsString(current)) metaTreeSetString(current, value);
    return;
  }
  insertValueNode(getNode(), metaTreeNewStringNode(value));
}
// A null pointer is written as an empty string, not treated as a request to leave the value alone.
void metaObjStrC::set(const char* value) { set(mzComStringC(value ? value : "", -1)); }

// ---- metaObjKeyC

mzComStringC metaObjKeyC::get(int32_t& found) const {
  const metaTreePtrT value = valueNodeOf(*this);
  // The value is the child's own name rather than content stored in it, so set renames an existing
  // child.
  found = (value && metaTreeHasName(value)) ? 1 : 0;
  return found ? metaTreeReadName(value) : mzComStringC();
}
mzComStringC metaObjKeyC::get() const {
  int32_t found = 0;
  return get(found);
}
void metaObjKeyC::set(const mzComStringC& key) {
  if (!getNode()) return;
  const metaTreePtrT current = valueNodeOf(*this);
  if (current) {
    if (metaTreeHasName(current)) metaTreeSetName(current, key);
    return;
  }
  insertValueNode(getNode(), metaTreeNewKeyNode(key));
}

// ---- metaObjVariantC

mzComVariantC metaObjVariantC::get(int32_t& found) const {
  const metaTreePtrT value = valueNodeOf(*this);
  mzComVariantC out;
  found = (value && metaTreeHoldsVariant(value)) ? 1 : 0;
  // The variant is filled only after the kind check; otherwise the default-constructed one is
  // returned.
  if (found) metaTreeReadVariant(value, &out);
  return out;
}
mzComVariantC metaObjVariantC::get() const {
  int32_t found = 0;
  return get(found);
}
void metaObjVariantC::set(const mzComVariantC& value) {
  if (!getNode()) return;
  const metaTreePtrT current = valueNodeOf(*this);
  if (current) {
    if (metaTreeHoldsVariant(current)) metaTreeSetVariant(current, &value);
    return;
  }
  insertValueNode(getNode(), metaTreeNewVariantNode(value));
}

// ---- node leaf views

int32_t metaObjIntNodeC::get(int32_t& found) const { return readInt(getNode(), found); }
int32_t metaObjIntNodeC::get() const {
  int32_t found = 0;
  return get(found);
}
void metaObjIntNodeC::set(int32_t value) {
  // Nothing is inserted here, because the view already stands on the value node and a node of
  // another kind must keep its content.
  if (getNode() && metaTreeHoldsNumber(getNode())) metaTreeSetInt(getNode(), value);
}

double metaObjDoubleNodeC::get(int32_t& found) const { return readDouble(getNode(), found); }
double metaObjDoubleNodeC::get() const {
  int32_t found = 0;
  return get(found);
}
void metaObjDoubleNodeC::set(double value) {
  if (getNode() && metaTreeHoldsNumber(getNode())) metaTreeSetDouble(getNode(), value);
}

mzComStringC metaObjStrNodeC::get(int32_t& found) const { return readString(getNode(), found); }
mzComStringC metaObjStrNodeC::get() const {
  int32_t found = 0;
  return get(found);
}
void metaObjStrNodeC::set(const mzComStringC& value) {
  if (getNode() && metaTreeHoldsString(getNode())) metaTreeSetString(getNode(), value);
}
