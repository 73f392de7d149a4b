// Views: ownership, keyed access, structure edits, copying and ancestors.
#include "KorvMetaApi/metaread/metaobject.h"

#include <memory>

#include "metatest.h"

using namespace metatest;

namespace {

// A free tree that the test itself hands to a view (not released by the fixture).
metaTreePtrT freeTree(const char* text) { return metaTreeFromString(K(text)); }

// A view class with two view parts over the one virtual base.
class leftPartC : public metaObjectC {
 public:
  // C++ lets only the most derived class initialise a virtual base. The base initialiser here
  // therefore counts when a leftPartC is the complete object and is skipped when it is a part of
  // twoPartViewC.
  leftPartC(metaTreePtrT node, int owned) : metaObjectVirtualDataBaseC(node, owned), metaObjectC(node, owned) {}
};
class rightPartC : public metaObjectC {
 public:
  rightPartC(metaTreePtrT node, int owned) : metaObjectVirtualDataBaseC(node, owned), metaObjectC(node, owned) {}
};
class twoPartViewC : public leftPartC, public rightPartC {
 public:
  // This is the constructor that really sets up the shared virtual base. Both parts get the same
  // node and flag, so whatever they do with them agrees with the base.
  twoPartViewC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), leftPartC(node, owned), rightPartC(node, owned) {}
};

}  // namespace

using ViewOwnership = MetaTest;

// Covers both ways of copying an owner: assignment to an empty view and copy construction. Each
// must end up owning a tree of its own, because two owners of one node would release it twice.
TEST_F(ViewOwnership, AssigningAnOwningViewMakesAnIndependentCopy) {
  metaTreePtrT tree = freeTree("R { A { 1 } B }");
  auto source = std::make_unique<metaObjectC>(tree, 1);
  metaObjectC assigned;
  assigned = *source;
  metaObjectC constructed(*source);
  for (const metaObjectC* v : {&assigned, &constructed}) {
    EXPECT_NE(v->getNode(), tree);
    EXPECT_TRUE(v->isOwned());
    EXPECT_EQ(textOf(v->getNode()), "R { A { 1 } B }");
  }
  // With the source gone, reading the copies again shows that they share no node with the released
  // tree, not even below the root.
  source.reset();  // releases the source tree
  EXPECT_EQ(textOf(assigned.getNode()), "R { A { 1 } B }");
  EXPECT_EQ(textOf(constructed.getNode()), "R { A { 1 } B }");
  // Both copies are released by their views; the fixture checks that nothing is left.
}

TEST_F(ViewOwnership, NonOwningViewsShareAndReleaseNothing) {
  metaTreePtrT r = parse("R { A }");
  // Counted after parsing, so the fixture's own R and A are included and any difference later
  // comes from the views.
  const uint64_t live = liveNodes();
  {
    metaObjectC a(r, 0);
    metaObjectC b;
    b = a;
    metaObjectC c(a);
    EXPECT_EQ(b.getNode(), r);
    EXPECT_EQ(c.getNode(), r);
    EXPECT_FALSE(b.isOwned());
  }
  // An equal count shows two things at once: assignment and copy construction made no nodes, and
  // the three destructors released none. The tree is still the fixture's to release.
  EXPECT_EQ(liveNodes(), live);
  EXPECT_EQ(textOf(r), "R { A }");
}

// An assignment that released the old node before reading the source would destroy the tree it is
// about to copy. The same handle and the kept ownership show that neither a release nor a copy
// happened.
TEST_F(ViewOwnership, SelfAssignmentChangesNothing) {
  metaObjectC v(freeTree("R { A }"), 1);
  const metaTreePtrT node = v.getNode();
  metaObjectC& same = v;
  v = same;
  EXPECT_EQ(v.getNode(), node);
  EXPECT_TRUE(v.isOwned());
  EXPECT_EQ(textOf(node), "R { A }");
}

// The tree is not registered with the fixture and the first view does not own it, so without the
// second view it would be left over at the end of the test.
TEST_F(ViewOwnership, CopyWithOwnedFlagAdoptsALoadedTreeWithoutCopying) {
  metaObjectC loaded(freeTree("R { A B }"), 0);
  const uint64_t live = liveNodes();
  // The extra flag selects adoption of the same node, unlike the plain copy constructor, which
  // duplicates the tree of an owning source. The adopting view is declared last and so destroyed
  // first; the other view then holds a stale handle but does not release it.
  metaObjectC owner(loaded, 1);
  EXPECT_EQ(owner.getNode(), loaded.getNode());
  EXPECT_TRUE(owner.isOwned());
  EXPECT_FALSE(loaded.isOwned());
  EXPECT_EQ(liveNodes(), live);
}

TEST_F(ViewOwnership, OwnerAssignedAViewOfItsOwnNodeKeepsIt) {
  metaObjectC owner(freeTree("R { A }"), 1);
  const metaTreePtrT node = owner.getNode();
  // The right side is a non-owning view of the node the left side owns. Releasing the old node
  // first would leave the new one dangling, and taking over the 0 flag would leak the tree, so the
  // owner must keep both node and ownership.
  owner = metaObjectC(node, 0);
  EXPECT_EQ(owner.getNode(), node);
  EXPECT_TRUE(owner.isOwned());
  EXPECT_EQ(textOf(node), "R { A }");
}

TEST_F(ViewOwnership, SetNodeAndResetReleaseOnlyOwnedNodes) {
  metaTreePtrT shared = parse("S");
  metaObjectC v(freeTree("R { A }"), 1);
  const uint64_t live = liveNodes();
  // Setting the node already held must not release it first, or the view would go on with a freed
  // handle.
  v.setNode(v.getNode(), 1);  // the same node: kept
  EXPECT_EQ(textOf(v.getNode()), "R { A }");
  v.setNode(shared, 0);  // the owned tree is released
  // The released tree R { A } has two nodes, hence the difference of 2. S was counted in live as
  // well and survives, since the fixture releases it.
  EXPECT_EQ(liveNodes(), live - 2);
  EXPECT_FALSE(v.isOwned());
  // Reset clears the handle whether or not the node was owned; ownership decides only about the
  // release.
  v.reset();  // not owned: nothing released
  EXPECT_EQ(v.getNode(), nullptr);
  EXPECT_EQ(textOf(shared), "S");
}

TEST_F(ViewOwnership, ViewWithTwoPartsHoldsOneNodeAndReleasesItOnce) {
  metaTreePtrT tree = freeTree("R { A }");
  {
    twoPartViewC view(tree, 1);
    // The object contains two metaObjectC parts, so the casts pick one each. Both must reach the
    // node through the one shared base.
    EXPECT_EQ(static_cast<leftPartC&>(view).getNode(), tree);
    EXPECT_EQ(static_cast<rightPartC&>(view).getNodeOfBase(), tree);
    EXPECT_TRUE(view.isOwned());
  }
  // A double release would be caught by the fixture's count (and the sanitizer).
}

// Detaching takes the node out of its parent and gives it to the view, which releases it at the
// end of the block. The fixture then releases just R and B. A view without a node has nothing to
// detach and returns 0.
TEST_F(ViewOwnership, DetachHandsTheChildToTheView) {
  metaTreePtrT r = parse("R { A { 1 } B }");
  {
    metaObjectC a(metaTreeGetFirstChild(r), 0);
    EXPECT_EQ(a.detach(1), 1);
    EXPECT_TRUE(a.isOwned());
    EXPECT_EQ(metaTreeGetParent(a.getNode()), nullptr);
    EXPECT_EQ(textOf(r), "R { B }");
  }
  metaObjectC empty;
  EXPECT_EQ(empty.detach(1), 0);
}

TEST_F(ViewOwnership, KeyConstructorMakesAFreeNode) {
  // The view creates the node itself and owns it through the flag 1, so it needs no keep() call to
  // be released.
  metaObjectC v(K("PART"), 1);
  EXPECT_TRUE(v.isKey(K("PART")));
  EXPECT_EQ(metaTreeGetParent(v.getNode()), nullptr);
}

using ViewKeys = MetaTest;

// The direct children are A, V { 2 }, a, V { 3 } and B at positions 0 to 4. The V nodes inside A
// and B must not be found or counted, which is why there are two V children and not four.
TEST_F(ViewKeys, KeyedLookupsTakeTheFirstDirectChild) {
  metaTreePtrT r = parse("R { A { V { 1 } } V { 2 } a V { 3 } B { V { 4 } } }");
  metaObjectC v(r, 0);
  EXPECT_EQ(textOf(v.findChild(K("V"))), "V { 2 }");
  EXPECT_TRUE(v.hasChild(K("a")));
  EXPECT_FALSE(v.hasChild(K("X")));
  EXPECT_EQ(nameOf(v.findChild(K("a"))), "a");  // keys are case-sensitive
  EXPECT_EQ(v.countChildrenWithKey(K("V")), 2);
  EXPECT_EQ(textOf(v.findChildByKeyNr(1, K("V"))), "V { 3 }");
  EXPECT_EQ(v.findChildByKeyNr(2, K("V")), nullptr);
  EXPECT_EQ(v.findChildByKeyNr(-1, K("V")), nullptr);
  // The index counts among children of the same key: the child at position 3 is the second V and
  // gives 1. The child at position 0 is an A, so it gives -1.
  EXPECT_EQ(v.indexOfChildWithKey(K("V"), child(r, 3)), 1);
  EXPECT_EQ(v.indexOfChildWithKey(K("V"), child(r, 0)), -1);
  EXPECT_EQ(v.indexOfChild(child(r, 3)), 3);
  // A grandchild is no child of the view's node, so it has no index here.
  EXPECT_EQ(v.indexOfChild(metaTreeGetFirstChild(child(r, 0))), -1);
  EXPECT_EQ(v.getChildCount(), 5);
  EXPECT_EQ(nameOf(v.getChildAt(4)), "B");
  EXPECT_EQ(v.getChildAt(5), nullptr);
  EXPECT_EQ(v.getChildAt(-1), nullptr);
}

TEST_F(ViewKeys, GetOrCreateChildFindsTheFirstOrAppendsOne) {
  metaTreePtrT r = parse("R { A V { 1 } V { 2 } }");
  metaObjectC v(r, 0);
  EXPECT_EQ(v.getOrCreateChild(K("V")), child(r, 1));
  EXPECT_EQ(v.getChildCount(), 3);
  // No NEW exists yet, so one is appended behind the three children, at position 3. The repeated
  // call below must find that node and not append another.
  metaTreePtrT made = v.getOrCreateChild("NEW");
  EXPECT_EQ(made, child(r, 3));
  EXPECT_EQ(v.getOrCreateChild("NEW"), made);
  EXPECT_EQ(textOf(r), "R { A V { 1 } V { 2 } NEW }");
}

TEST_F(ViewKeys, NamesOfTheViewsNode) {
  metaTreePtrT r = parse("R { 5 }");
  metaObjectC named(r, 0), unnamed(metaTreeGetFirstChild(r), 0);
  EXPECT_EQ(str(named.getKeyName()), "R");
  EXPECT_TRUE(named.isKey(K("R")));
  EXPECT_FALSE(named.isKey(K("r")));
  EXPECT_FALSE(unnamed.hasName());
  EXPECT_EQ(str(unnamed.getKeyName()), "");
  EXPECT_FALSE(unnamed.isKey(K("")));
  EXPECT_EQ(named.setKeyName(K("PART")), 1);
  EXPECT_EQ(textOf(r), "PART { 5 }");
}

// A view without a node answers lookups with null, 0 or -1, and its edits do nothing. Callers can
// tell a failed edit by the null or 0 it returns.
TEST_F(ViewKeys, EmptyViewReportsAbsence) {
  metaObjectC v;
  metaTreePtrT other = parse("X { Y }");
  EXPECT_FALSE(v.isValid());
  EXPECT_FALSE(v.hasName());
  EXPECT_EQ(str(v.getKeyName()), "");
  EXPECT_EQ(v.setKeyName(K("A")), 0);
  EXPECT_EQ(v.findChild(K("A")), nullptr);
  EXPECT_EQ(v.getOrCreateChild(K("A")), nullptr);
  EXPECT_EQ(v.createChild(K("A"), nullptr, 0), nullptr);
  EXPECT_EQ(v.appendChild(other, 1), nullptr);
  // With flag 0 a successful insert would move the node into the tree. The failed call must leave
  // it with the caller, because the fixture still releases it at the end.
  EXPECT_EQ(v.insertChild(nullptr, nullptr, other, 0), nullptr);
  EXPECT_EQ(v.getChildCount(), 0);
  EXPECT_EQ(v.countChildrenWithKey(K("A")), 0);
  EXPECT_EQ(v.indexOfChild(other), -1);
  EXPECT_EQ(v.removeChild(K("A")), 0);
  EXPECT_EQ(v.removeAt(0), 0);
  EXPECT_EQ(v.moveChild(0, 1), nullptr);
  EXPECT_EQ(v.setChildValue(K("A"), other, 1), nullptr);
  v.copyContentFrom(other, 0);
  EXPECT_EQ(v.copyNode(0), nullptr);
  EXPECT_EQ(v.getParentNode(), nullptr);
  EXPECT_EQ(v.getRootNode(), nullptr);
  // compareNode returns nonzero for equal nodes, so 0 means that an empty view equals nothing
  // here.
  EXPECT_EQ(v.compareNode(metaObjectC(other, 0)), 0);
  EXPECT_EQ(textOf(other), "X { Y }");
}

using ViewEdits = MetaTest;

TEST_F(ViewEdits, CreateAppendAndInsertChildren) {
  metaTreePtrT r = parse("R { A B }");
  metaTreePtrT src = parse("S { 1 2 }");
  metaObjectC v(r, 0);

  metaTreePtrT c = v.createChild(K("C"), metaTreeGetFirstChild(src), 1);  // copies 1 and 2
  EXPECT_EQ(c, child(r, 2));
  v.createChild(K("D"));
  EXPECT_EQ(v.appendChild(nullptr), nullptr);
  // Without the copy flag the new node itself is moved in and returned. The tree owns it from then
  // on, so it must not be handed to keep() too.
  metaTreePtrT e = v.appendChild(metaTreeNewElementNode(K("E")));
  EXPECT_EQ(e, child(r, 4));
  EXPECT_EQ(textOf(r), "R { A B C { 1 2 } D E }");

  // Before wins over after; a copy places the node alone.
  v.insertChild(child(r, 1), child(r, 3), child(src, 1), 1);
  // With no before node, X goes directly after A, in front of the copied 2. With neither neighbour
  // given, the next call puts Z at the end.
  v.insertChild(nullptr, child(r, 0), metaTreeNewElementNode(K("X")));
  v.insertChild(nullptr, nullptr, metaTreeNewElementNode(K("Z")));
  EXPECT_EQ(textOf(r), "R { A X 2 B C { 1 2 } D E Z }");
  EXPECT_EQ(textOf(src), "S { 1 2 }");
}

TEST_F(ViewEdits, RemoveChildren) {
  struct Case {
    const char* what;
    int expected;
    const char* after;
  } cases[] = {
      {"key V", 1, "R { A V { 2 } B }"},    {"key Q", 0, "R { A V { 1 } V { 2 } B }"},
      {"at 3", 1, "R { A V { 1 } V { 2 } }"}, {"at 4", 0, "R { A V { 1 } V { 2 } B }"},
      {"nr 1", 1, "R { A V { 1 } B }"},     {"nr 2", 0, "R { A V { 1 } V { 2 } B }"},
      {"all", 1, "R"},
  };
  for (const Case& c : cases) {
    metaTreePtrT r = parse("R { A V { 1 } V { 2 } B }");
    metaObjectC v(r, 0);
    const std::string what = c.what;
    // removeAllChildren gives no result to check, so its row relies on this starting value of 1.
    // The other rows overwrite it.
    int result = 1;
    if (what == "key V") result = v.removeChild(K("V"));
    if (what == "key Q") result = v.removeChild(K("Q"));
    if (what == "at 3") result = v.removeAt(3);
    if (what == "at 4") result = v.removeAt(4);
    // Numbers count from 0 among children of one key, so number 1 is the second V, V { 2 }, and
    // number 2 does not exist.
    if (what == "nr 1") result = v.removeChildByKeyNr(1, K("V"));
    if (what == "nr 2") result = v.removeChildByKeyNr(2, K("V"));
    if (what == "all") v.removeAllChildren();
    EXPECT_EQ(result, c.expected) << c.what;
    EXPECT_EQ(textOf(r), c.after) << c.what;
  }
}

TEST_F(ViewEdits, MoveChild) {
  struct Case {
    // Both are positions in the list before the move: the child goes in front of the one now at
    // `to`. Moving 0 to 2 in A B C puts A before C and gives B A C. A `to` of -1 means the end,
    // while 5 is out of range and moves nothing.
    int from, to;
    const char* moved;  // null: nothing moves
    const char* after;
  } cases[] = {
      {0, 0, nullptr, "R { A B C }"}, {0, -1, "A", "R { B C A }"},  {2, 0, "C", "R { C A B }"},
      {0, 2, "A", "R { B A C }"},     {0, 5, nullptr, "R { A B C }"}, {5, 0, nullptr, "R { A B C }"},
      {-1, 0, nullptr, "R { A B C }"},
  };
  for (const Case& c : cases) {
    metaTreePtrT r = parse("R { A B C }");
    metaObjectC v(r, 0);
    metaTreePtrT moved = v.moveChild(c.from, c.to);
    // Null is shown as a dash on both sides, so a missing result compares as text and nameOf is
    // not called on a null node.
    EXPECT_EQ(moved ? nameOf(moved) : "-", c.moved ? c.moved : "-") << c.from << "->" << c.to;
    EXPECT_EQ(textOf(r), c.after) << c.from << "->" << c.to;
  }
}

TEST_F(ViewEdits, SetChildValueReplacesTheKeyedChildsChildren) {
  metaTreePtrT r = parse("R { V { 1 2 } W { 7 } V { 3 } }");
  metaTreePtrT src = parse("S { 9 }");
  metaObjectC v(r, 0);
  EXPECT_EQ(v.setChildValue(K("V"), metaTreeGetFirstChild(src), 1), child(r, 0));
  // Number 1 is the second V. A null value releases its old child 3 and leaves the node itself in
  // place, empty.
  EXPECT_EQ(v.setChildValueByKeyNr(1, K("V"), nullptr), child(r, 2));
  v.setChildValue(K("N"), metaTreeNewIntNode(5));  // created at the end, the value moved in
  v.setChildValueByKeyNr(3, K("V"), nullptr);      // missing: one created at the end
  // A position carries no key to create a node with, so a missing position gives null, unlike the
  // keyed calls above, which append a child.
  EXPECT_EQ(v.setChildValueAt(9, nullptr), nullptr);
  v.setChildValueAt(1, metaTreeNewIntNode(8));
  EXPECT_EQ(textOf(r), "R { V { 9 } W { 8 } V N { 5 } V }");
  EXPECT_EQ(textOf(src), "S { 9 }");
}

TEST_F(ViewEdits, ValuesFromInsideTheViewsOwnSubtreeAreTakenBeforeRelease) {
  // The source lies below the node whose children are released.
  metaTreePtrT r = parse("R { V { A { 1 } B } }");
  metaObjectC v(r, 0);
  metaTreePtrT inner = metaTreeGetFirstChild(metaTreeGetFirstChild(child(r, 0)));  // the 1 under A
  // The copy of 1 has to be made before A and B are released, because the source lies under A.
  v.setChildValue(K("V"), inner, 1);
  EXPECT_EQ(textOf(r), "R { V { 1 } }");

  metaTreePtrT r2 = parse("R { V { A { 1 } B } }");
  metaObjectC v2(r2, 0);
  metaTreePtrT a = metaTreeGetFirstChild(child(r2, 0));
  // A has to be unhooked from V before V's remaining children go, so that B alone is released and
  // A returns with its 1 intact.
  v2.setChildValue(K("V"), a, 0);  // moved, not copied
  EXPECT_EQ(textOf(r2), "R { V { A { 1 } } }");

  metaTreePtrT r3 = parse("R { X { Y { 1 } } Z }");
  metaObjectC v3(r3, 0);
  // Flag 0 takes over the name as well as the children, so the node held by the view turns from R
  // into X. Name and children must be secured before the old children, X among them, are released.
  v3.copyContentFrom(metaTreeGetFirstChild(r3), 0);  // the source is released with the old children
  EXPECT_EQ(textOf(r3), "X { Y { 1 } }");
  metaTreePtrT r4 = parse("R { X { Y { 1 } } Z }");
  metaObjectC v4(r4, 0);
  // Flag 1 keeps the name R and takes just the children of Y, which again lie inside the subtree
  // being replaced.
  v4.copyContentFrom(metaTreeGetFirstChild(metaTreeGetFirstChild(r4)), 1);
  EXPECT_EQ(textOf(r4), "R { 1 }");
}

TEST_F(ViewEdits, CopyContentFrom) {
  metaTreePtrT r = parse("R { A B }");
  metaTreePtrT src = parse("S { 1 { X } 2 }");
  metaObjectC v(r, 0);
  v.copyContentFrom(r, 0);  // its own node: unchanged
  EXPECT_EQ(textOf(r), "R { A B }");
  v.copyContentFrom(src, 1);
  EXPECT_EQ(textOf(r), "R { 1 { X } 2 }");
  // Flag 0 also replaces the name, so R becomes S. The children are still copies, as the differing
  // handles below show, and the source stays whole.
  v.copyContentFrom(src, 0);
  EXPECT_EQ(textOf(r), "S { 1 { X } 2 }");
  EXPECT_NE(metaTreeGetFirstChild(r), metaTreeGetFirstChild(src));
  v.copyContentFrom(parse("T"), 1);  // no children: all released
  EXPECT_EQ(textOf(r), "S");
}

TEST_F(ViewEdits, CopyNodeKinds) {
  metaTreePtrT r = parse("R { A { 1 } B }");
  metaObjectC a(metaTreeGetFirstChild(r), 0);
  metaTreePtrT alone = keep(a.copyNode(1));
  EXPECT_EQ(chainNames(alone), "A");
  // Kind 0 copies the node together with the siblings after it, as a chain without a parent. A and
  // B are therefore registered one by one for release.
  metaTreePtrT chain = a.copyNode(0);
  EXPECT_EQ(chainNames(chain), "A B");
  keep(metaTreeGetNextSibling(chain));
  keep(chain);
  // A kind other than 0 or 1 makes no copy and returns null.
  EXPECT_EQ(a.copyNode(2), nullptr);
  EXPECT_NE(a.compareNode(metaObjectC(alone, 0)), 0);
  EXPECT_EQ(a.compareNode(metaObjectC(child(r, 1), 0)), 0);
}

using ViewAncestors = MetaTest;

// Two P nodes lie above LEAF: p2 directly above it and p1 further out, with Q between them. The
// plain search stops at the nearest match, the outermost search goes on to the last.
TEST_F(ViewAncestors, AncestorsByKey) {
  metaTreePtrT r = parse("DOC { P { Q { P { LEAF } } } }");
  metaTreePtrT p1 = metaTreeGetFirstChild(r);
  metaTreePtrT q = metaTreeGetFirstChild(p1);
  metaTreePtrT p2 = metaTreeGetFirstChild(q);
  metaObjectC leaf(metaTreeGetFirstChild(p2), 0);
  EXPECT_EQ(leaf.getParentNode(), p2);
  EXPECT_EQ(leaf.findAncestorWithKey(K("")), p2);
  EXPECT_EQ(leaf.findAncestorWithKey(K("P")), p2);
  EXPECT_EQ(leaf.findAncestorWithKey(K("Q")), q);
  EXPECT_EQ(leaf.findAncestorWithKey(K("NONE")), nullptr);
  EXPECT_EQ(leaf.findOutermostAncestorWithKey(K("P")), p1);
  EXPECT_EQ(leaf.findOutermostAncestorWithKey(K("")), r);
  EXPECT_EQ(leaf.getRootNode(), r);
  // The search starts at the parent, so a node without one has no root to report and does not
  // return itself.
  EXPECT_EQ(metaObjectC(r, 0).getRootNode(), nullptr);
  EXPECT_EQ(metaObjectC(r, 0).findAncestorWithKey(K("")), nullptr);
}
