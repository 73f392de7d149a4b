#pragma once
// Collections: live views whose Count is read at each call and whose Item is 1-based (an I2, I4
// or R8 index) or by name where the collection names its items; and ObjectCollection, the list a
// caller fills. A bad index or an unknown name: E_INVALIDARG.
#include "platform/inventor/core/hostobject.h"

class hostCollectionC : public hostObjectC {
 public:
  using hostObjectC::hostObjectC;

  void getCount(hostCallC& call);
  void getItem(hostCallC& call);

  // Number of items now.
  virtual int32_t itemCount() const = 0;
  // Item `index` (1-based, within the count), with a new reference.
  virtual hostObjectC* itemAt(int32_t index) = 0;
  // The item of that name with a new reference, or null when none is called so.
  virtual hostObjectC* itemByName(const std::u16string& name);
};

class hostObjectCollectionC : public hostCollectionC {
 public:
  hostObjectCollectionC(const hostClassS& cls, hostApplicationC* app);

  void Add(hostCallC& call);
  void Remove(hostCallC& call);
  void Clear(hostCallC& call);

  int32_t itemCount() const override { return static_cast<int32_t>(m_items.size()); }
  hostObjectC* itemAt(int32_t index) override;
  void append(hostObjectC* object) { m_items.emplace_back(object); }
  // Throws E_INVALIDARG when the collection cannot hold the object (an edge collection holds edges).
  void checkItem(const hostObjectC& object) const;

 private:
  std::vector<hostRefT<hostObjectC>> m_items;
};

using hostEdgeCollectionC = hostObjectCollectionC;
