// The numbers of a document checked before it is built.
#include "ifaces/inventor/libs/geomcore/docnumbers.h"

#include <cmath>

#include "KorvMetaApi/metaread/metaobject.h"
#include "ifaces/inventor/libs/geomcore/builderror.h"

namespace {

// Visits root and every node under it in document order, without a stack frame per level:
// enter(node) returns false to pass over the node's children; leave(node) follows its subtree.
template <class Enter, class Leave>
void walkTree(metaTreePtrT root, Enter enter, Leave leave) {
  metaTreePtrT node = root;
  while (node) {
    if (enter(node)) {
      if (const metaTreePtrT child = metaTreeGetFirstChild(node)) {
        node = child;
        continue;
      }
    }
    for (;;) {
      leave(node);
      if (node == root) return;
      if (const metaTreePtrT next = metaTreeGetNextSibling(node)) {
        node = next;
        break;
      }
      node = metaTreeGetParent(node);
    }
  }
}

mzComStringC keyOf(metaTreePtrT node) { return node && metaTreeHasName(node) ? metaTreeReadName(node) : mzComStringC(); }

bool is(const mzComStringC& key, const char* name) { return key.compare(mzComStringC(name), false) == 0; }

// The text of the node's "NAME" child, empty without one.
mzComStringC nameOf(metaTreePtrT node) {
  const metaTreePtrT name = metaObjectC(node, 0).findChild(mzComStringC("NAME"));
  const metaTreePtrT value = name ? metaTreeGetFirstChild(name) : nullptr;
  return value && metaTreeHoldsString(value) ? metaTreeReadString(value) : mzComStringC();
}

// What the user calls an item of this key.
mzComStringC itemWord(const mzComStringC& key) {
  static const struct {
    const char* key;
    const char* word;
  } words[] = {{"PART", "part"},           {"ASSEMBLY", "assembly"}, {"MEMBER", "member"},
               {"SKETCH", "sketch"},       {"FEATPATTERN", "pattern"}, {"DRILLING", "drilling"},
               {"BASE", "feature"},        {"CUT", "feature"},       {"SWEEP", "feature"},
               {"FOEFEAT", "feature"},     {"BLEND", "blend"},       {"PLANE", "work plane"},
               {"CONNPOINT", "connection point"}, {"PDOC", "parametric document"}, {"PPART", "parametric part"},
               {"DRAWING", "drawing"},     {"FIGURE", "figure"}};
  for (const auto& w : words)
    if (is(key, w.key)) return mzComStringC(w.word);
  return mzComStringC("item ") + key;
}

// The nearest item of the node that the user can find: one with a name, or a member by the name of
// its document; else the nearest document or member, or the root.
mzComStringC itemOf(metaTreePtrT node, metaTreePtrT root) {
  for (metaTreePtrT n = node; n; n = n == root ? nullptr : metaTreeGetParent(n)) {
    const mzComStringC key = keyOf(n);
    if (key.isEmpty()) continue;
    mzComStringC name = nameOf(n);
    if (name.isEmpty() && is(key, "MEMBER"))
      for (metaTreePtrT c = metaTreeGetFirstChild(n); c && name.isEmpty(); c = metaTreeGetNextSibling(c))
        if (is(keyOf(c), "PART") || is(keyOf(c), "ASSEMBLY")) name = nameOf(c);
    if (!name.isEmpty()) return itemWord(key) + " \"" + name + "\"";
    if (n == root || is(key, "MEMBER") || is(key, "PART") || is(key, "ASSEMBLY")) return itemWord(key);
  }
  return mzComStringC("document");
}

// What the value is to its item, from the key that holds it.
mzComStringC valueWord(const mzComStringC& key) {
  if (is(key, "MAT")) return mzComStringC("a matrix entry");
  if (is(key, "UNITBASE") || is(key, "DESIGNUNITBASE")) return mzComStringC("a unit base");
  if (key.contains(mzComStringC("POINT"), false) || is(key, "CENTER")) return mzComStringC("a coordinate of ") + key;
  if (is(key, "DIRECTION") || is(key, "VEC3D")) return mzComStringC("a component of ") + key;
  return mzComStringC("a value of ") + key;
}

// "The pattern "Grid" has a matrix entry", for the number node `value` (the key's own value, or an
// unnamed value under it).
mzComStringC whatText(metaTreePtrT value, metaTreePtrT root) {
  const metaTreePtrT holder = metaTreeHasName(value) || value == root ? value : metaTreeGetParent(value);
  return mzComStringC("The ") + itemOf(holder, root) + " has " + valueWord(keyOf(holder));
}

// " (line 12)" where the document was read from a text, else nothing.
mzComStringC lineText(metaTreePtrT value) {
  const uint32_t line = metaTreeGetLocation(value);
  return line ? mzComStringC(" (line ") + mzComStringC::number(line) + ")" : mzComStringC();
}

}  // namespace

void checkDocumentNumbers(metaTreePtrT root) {
  walkTree(
      root,
      [root](metaTreePtrT node) {
        if (!metaTreeHoldsNumber(node)) return true;
        const double v = metaTreeReadNumber(node);
        if (std::isnan(v)) throw errorC(whatText(node, root) + " that is not a number" + lineText(node));
        if (std::isinf(v))
          throw errorC(whatText(node, root) + " that is infinite (" + (v > 0 ? "+inf" : "-inf") + ")" + lineText(node));
        return true;
      },
      [](metaTreePtrT) {});
}

void checkDocumentSizes(metaTreePtrT root) {
  // Geometry lies under these keys (a member's placement is its "MAT"); the keys inside them that
  // hold numbers of another kind are passed over.
  metaTreePtrT geometry = nullptr;  // the outermost geometry node being walked
  mzComStringC key;
  walkTree(
      root,
      [&](metaTreePtrT node) {
        if (metaTreeHasName(node)) {
          metaTreeReadNameInto(node, key);
          if (is(key, "CRCVALUE") || is(key, "DOCNR") || is(key, "COSSKETCHOWNERPARTNR") || is(key, "CREAOPTS"))
            return false;
          if (!geometry && (is(key, "ITEMS") || is(key, "MATES") || is(key, "CONNECT") ||
                            (is(key, "MAT") && is(keyOf(metaTreeGetParent(node)), "MEMBER"))))
            geometry = node;
        }
        if (!geometry || !metaTreeHoldsNumber(node)) return true;
        const double v = metaTreeReadNumber(node);
        if (!(std::fabs(v) <= kMaxModelCoordinate))
          throw errorC(whatText(node, root) + " of " + mzComStringC::number(v) + " cm" + lineText(node) +
                       " once its unit base is applied: sizes and positions are built up to " +
                       mzComStringC::number(kMaxModelCoordinate) +
                       " cm (10 km), beyond which a double's 16 digits no longer hold the kernel's precision of 1e-07 cm");
        return true;
      },
      [&](metaTreePtrT node) {
        if (node == geometry) geometry = nullptr;
      });
}
