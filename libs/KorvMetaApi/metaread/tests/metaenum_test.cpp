// The child enumerator while the tree changes under it.
#include "KorvMetaApi/metaread/metaenum.h"

#include "KorvMetaApi/metaread/metaobject.h"
#include "metatest.h"

using namespace metatest;

namespace {

// Hands out nodes until next() answers 0; the names in order.
std::string drain(metaObjEnumC& e) {
  std::string out;
  if (!e.isValid()) return out;
  // The enumerator already stands on its first node, so the name is read before next() is called.
  // Calling next() first would lose that node.
  do {
    out += (out.empty() ? "" : " ") + nameOf(e.current());
  } while (e.next());
  return out;
}

metaTreePtrT newNode(const char* key) { return metaTreeNewElementNode(K(key)); }

}  // namespace

using ChildEnum = MetaTest;

TEST_F(ChildEnum, HandsOutEveryChildAndStaysOnTheLast) {
  metaTreePtrT r = parse("R { A B C }");
  metaObjEnumC e = metaObjectC(r, 0).enumChildren();
  EXPECT_EQ(e.countChain(), 3);
  EXPECT_EQ(drain(e), "A B C");
  // Running out of children does not clear the current node: next() answers 0 and C stays current.
  // A loop must therefore test next(), since isValid() would never end it.
  EXPECT_EQ(e.isValid(), 1);
  EXPECT_EQ(nameOf(e.current()), "C");
  EXPECT_EQ(e.next(), 0);
  EXPECT_EQ(e.hasNext(), 0);
}

TEST_F(ChildEnum, InsertionsBeforeBetweenAndAfterVisitedNodes) {
  struct Case {
    const char* label;
    int standOn;  // next() calls before the change
    void (*change)(metaTreePtrT parent);
    const char* rest;  // handed out by the following next() calls
    // False when the last node handed out still has visited nodes behind it. With X put in front
    // after A, B and C were visited, next() hands out X, then passes over the other three and runs
    // off the chain. In the other cases the last node handed out also ends the chain.
    bool endsOnNode;   // current after the loop
  } cases[] = {
      {"before, standing on B", 1, [](metaTreePtrT p) { metaTreeInsertFirstChild(newNode("X"), p); }, "X C", true},
      {"front, all visited", 2, [](metaTreePtrT p) { metaTreeInsertFirstChild(newNode("X"), p); }, "X", false},
      {"between visited", 1, [](metaTreePtrT p) { metaTreeInsertAfter(newNode("X"), child(p, 0)); }, "X C", true},
      {"after the current", 1, [](metaTreePtrT p) { metaTreeInsertAfter(newNode("X"), child(p, 1)); }, "X C", true},
      {"at the end", 1, [](metaTreePtrT p) { metaTreeAppend(newNode("X"), p); }, "C X", true},
  };
  for (const Case& c : cases) {
    metaTreePtrT r = parse("R { A B C }");
    metaObjEnumC e(metaTreeGetFirstChild(r));
    for (int i = 0; i < c.standOn; ++i) e.next();
    // A change in front of the current node sends the enumerator back without repeating a node:
    // standing on B with X inserted before A, it gives X, skips A and B, and goes on to C.
    c.change(r);
    std::string rest;
    while (e.next()) rest += (rest.empty() ? "" : " ") + nameOf(e.current());
    EXPECT_EQ(rest, c.rest) << c.label;
    EXPECT_EQ(e.isValid(), c.endsOnNode ? 1 : 0) << c.label;
  }
}

TEST_F(ChildEnum, RemovedCurrentNodeResynchronisesToTheFirstNotHandedOut) {
  metaTreePtrT r = parse("R { A B C D }");
  metaObjEnumC e(metaTreeGetFirstChild(r));
  e.next();  // B
  metaTreePtrT b = e.current();
  metaTreeReleaseNode(metaTreeDetach(b));
  // current() itself notices that B is gone and moves to C, the first child not yet handed out. C
  // then counts as visited, so the following next() gives D.
  EXPECT_EQ(nameOf(e.current()), "C");
  EXPECT_EQ(e.countRemaining(), 2);
  EXPECT_EQ(e.next(), 1);
  EXPECT_EQ(nameOf(e.current()), "D");
}

TEST_F(ChildEnum, AllChildrenRemovedLeavesNoCurrentNode) {
  metaTreePtrT r = parse("R { A B }");
  metaObjEnumC e(metaTreeGetFirstChild(r));
  e.next();
  metaTreeDeleteChildren(r);
  EXPECT_EQ(e.next(), 0);
  // Unlike a normal end, where the last node stays current, there is no node left to stand on.
  EXPECT_EQ(e.current(), nullptr);

  metaTreePtrT r2 = parse("R { A B }");
  metaObjEnumC e2(metaTreeGetFirstChild(r2));
  metaTreeDeleteChildren(r2);
  // No next() call is needed to notice the change, as isValid() checks it too.
  EXPECT_EQ(e2.isValid(), 0);
  EXPECT_EQ(e2.countChain(), 0);
}

TEST_F(ChildEnum, FixedEnumeratorIgnoresChanges) {
  metaTreePtrT r = parse("R { A B C }");
  metaObjEnumC e(metaTreeGetFirstChild(r), true);
  e.next();
  metaTreeInsertFirstChild(newNode("X"), r);
  EXPECT_EQ(nameOf(e.current()), "B");
  // Only the walk ignores the change. The count is taken from the chain as it is now, with X
  // included.
  EXPECT_EQ(e.countChain(), 4);
  EXPECT_EQ(drain(e), "B C");
}

TEST_F(ChildEnum, QueriesAndCopies) {
  metaTreePtrT r = parse("R { A B C }");
  metaObjEnumC e(metaTreeGetFirstChild(r));
  e.next();
  EXPECT_EQ(e.currentIsKey(K("B")), 1);
  EXPECT_EQ(e.currentIsKey(K("b")), 0);
  EXPECT_EQ(e.hasNext(), 1);
  // Counts the current node as well, so B and C make 2, while countChain() also includes A, which
  // lies behind.
  EXPECT_EQ(e.countRemaining(), 2);
  EXPECT_EQ(e.countChain(), 3);

  // A copy starts afresh on the other's current node.
  metaObjEnumC copy(e);
  EXPECT_EQ(drain(copy), "B C");
  metaObjEnumC assigned;
  assigned = e;
  // Still "B C" after the first copy was drained, so a copy moves independently of its source.
  EXPECT_EQ(drain(assigned), "B C");
  metaObjEnumC fixedCopy(e, 1);
  EXPECT_TRUE(fixedCopy.isFixed());

  e.restart();
  EXPECT_EQ(drain(e), "A B C");
  // Assigning a node starts a new walk at that node, not at the front of its chain.
  e = child(r, 2);
  EXPECT_EQ(drain(e), "C");
}

TEST_F(ChildEnum, EmptyEnumerator) {
  // Covers no argument, a null node and the children of an empty view. The list holds pointers
  // because a list of values would hold const copies. Each object is deleted at the end of its
  // pass, which a failed EXPECT does not cut short.
  for (metaObjEnumC* e : {new metaObjEnumC(), new metaObjEnumC(nullptr), new metaObjEnumC(metaObjectC().enumChildren())}) {
    EXPECT_EQ(e->isValid(), 0);
    EXPECT_EQ(e->current(), nullptr);
    EXPECT_EQ(e->next(), 0);
    EXPECT_EQ(e->hasNext(), 0);
    EXPECT_EQ(e->countRemaining(), 0);
    EXPECT_EQ(e->countChain(), 0);
    EXPECT_EQ(e->currentIsKey(K("A")), 0);
    delete e;
  }
}
