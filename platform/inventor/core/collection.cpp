// Collections: Count and Item by position or name; the caller-filled object collection.
#include "platform/inventor/core/collection.h"

#include "platform/inventor/model/application.h"

extern const hostClassS kHostClass_ObjectCollection;
extern const hostClassS kHostClass_EdgeCollection;
extern const hostClassS kHostClass_Edge;

// The default finds nothing, so a text index then ends in the "No item named" error of getItem.
hostObjectC* hostCollectionC::itemByName(const std::u16string&) { return nullptr; }

void hostCollectionC::getCount(hostCallC& call) { call.setResult(itemCount()); }

void hostCollectionC::getItem(hostCallC& call) {
  const VARIANT& index = call.arg(0);
  // Text is taken as a name and not tried as a number, so the text "2" looks for an item called 2.
  if (index.vt == VT_BSTR) {
    const std::u16string name = call.text(0);
    hostObjectC* item = itemByName(name);
    if (!item) throw hostErrorC(E_INVALIDARG, "No item named \"" + hostUtf8(name) + "\"");
    call.setResultObject(item);
    return;
  }
  int32_t i = 0;
  // The conversion's own error is replaced by one that tells the caller what an index may be.
  try {
    i = call.i4(0);
  } catch (const hostErrorC&) {
    throw hostErrorC(E_INVALIDARG, "The index must be a number or a name");
  }
  // Positions run from 1 to itemCount(). This check is what lets itemAt use the index unchecked,
  // and an empty collection refuses every position.
  if (i < 1 || i > itemCount()) throw hostErrorC(E_INVALIDARG, "Index " + std::to_string(i) + " is out of range");
  call.setResultObject(itemAt(i));
}

hostObjectCollectionC::hostObjectCollectionC(const hostClassS& cls, hostApplicationC* app)
    : hostCollectionC(cls, app) {}

hostObjectC* hostObjectCollectionC::itemAt(int32_t index) {
  // Expects an index that has been checked already. Position 1 is m_items[0].
  hostObjectC* o = m_items[static_cast<size_t>(index - 1)].get();
  // The caller gets a reference of its own, so the object stays alive even if it is removed from
  // the collection.
  o->AddRef();
  return o;
}

void hostObjectCollectionC::Add(hostCallC& call) {
  hostObjectC* o = call.object<hostObjectC>(0);
  if (!o) throw hostErrorC(E_INVALIDARG, "An object is needed");
  // Checked before the insertion, so a refused object leaves the collection unchanged.
  checkItem(*o);
  m_items.emplace_back(o);
}

void hostObjectCollectionC::Remove(hostCallC& call) {
  const VARIANT& what = call.arg(0);
  // An object is looked for by identity. Anything else is read as a position.
  if (what.vt == VT_DISPATCH) {
    hostObjectC* o = hostObjectC::fromUnknown(what.pdispVal);
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
      if (it->get() == o) {
        // Removes the first match and stops. Add accepts the same object twice, so another entry
        // for it may remain.
        m_items.erase(it);
        return;
      }
    throw hostErrorC(E_INVALIDARG, "The object is not in the collection");
  }
  const int32_t i = call.i4(0);
  if (i < 1 || i > itemCount()) throw hostErrorC(E_INVALIDARG, "Index " + std::to_string(i) + " is out of range");
  // Later items move down by one: after removing position 2 of 3, the former third is at 2.
  m_items.erase(m_items.begin() + (i - 1));
}

void hostObjectCollectionC::Clear(hostCallC&) { m_items.clear(); }

void hostObjectCollectionC::checkItem(const hostObjectC& o) const {
  // The rule applies to edge collections and classes based on them. Other object collections take
  // objects of any class.
  if (hostIsA(hostClass(), kHostClass_EdgeCollection) && !hostIsA(o.hostClass(), kHostClass_Edge))
    throw hostErrorC(E_INVALIDARG, "An edge collection holds edges only");
}
