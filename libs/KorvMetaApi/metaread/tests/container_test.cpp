// Containers and their cache, string lists, searching by template, and the paged array.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/pagemem.h"
#include "metatest.h"

using namespace metatest;

namespace {

// Runs the child containers over small trees parsed from text: access by index and by key, string
// and point lists, search by template, and the paged array that receives bulk results. Most tests
// change a tree through a container or a second view and then compare counts, node pointers or the
// tree's text, so an index cache that missed a change shows up as a wrong answer. One test puts a
// counting copy of the tree library's function table in front of the wrappers to bound the cost of
// an index loop. Another lets two threads read through one container object.
class MetaContainer : public MetaTest {};

TEST_F(MetaContainer, ListCountsAndGetsThroughTheCacheAndSeesChanges) {
  const metaTreePtrT root = parse("R { A B C }");
  metaObjListContainerC list(root, 0);
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(nameOf(list.get(1)), "B");
  EXPECT_EQ(nameOf(list.getFirst()), "A");
  EXPECT_EQ(nameOf(list.getLast()), "C");
  // Starts at -1, a value the call does not report, so the 0 below proves that the out-parameter
  // was written.
  int32_t found = -1;
  EXPECT_EQ(list.get(3, found), nullptr);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(list.get(-1), nullptr);
  // A null position means the start of the list, which lets a loop begin and continue with the
  // same call.
  EXPECT_EQ(nameOf(list.next(nullptr)), "A");
  EXPECT_EQ(nameOf(list.next(list.get(0))), "B");

  // A child appended through another view moves the change counter: the next count includes it.
  metaObjectC(root, 0).createChild(K("D"));
  EXPECT_EQ(list.count(), 4);
  EXPECT_EQ(nameOf(list.getLast()), "D");
  // Removing A shifts the rest down by one, so index 0 must now give B and not a cached pointer to
  // the removed node.
  list.removeAt(0);
  EXPECT_EQ(nameOf(list.get(0)), "B");

  metaObjListContainerC empty(parse("E"), 0);
  EXPECT_EQ(empty.count(), 0);
  EXPECT_EQ(empty.getLast(), nullptr);
  // A container without a node counts 0 and iterates to null, so callers need no validity test
  // first.
  EXPECT_EQ(metaObjListContainerC().count(), 0);
  EXPECT_EQ(metaObjListContainerC().next(nullptr), nullptr);

  // Assigning another view re-points the container and empties its cache.
  list = metaObjListContainerC(parse("S { X Y }"), 0);
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(nameOf(list.get(0)), "X");
}

TEST_F(MetaContainer, KeyContainerListsTheChildrenOfEachKey) {
  const metaTreePtrT root = parse("R { A B A { 1 } C A }");
  metaObjKeyContainerC keyed(root, 0);
  EXPECT_EQ(keyed.count(K("A")), 3);
  // The same object asked for another key must not answer from the first key's list.
  EXPECT_EQ(keyed.count(K("B")), 1);
  // Indices count only the children with that key: A stands at child positions 0, 2 and 4, so its
  // index 1 is child 2.
  EXPECT_EQ(keyed.get(K("A"), 1), child(root, 2));
  EXPECT_EQ(keyed.getFirst(K("C")), child(root, 3));
  EXPECT_EQ(keyed.getLast(K("A")), child(root, 4));
  EXPECT_EQ(keyed.getLast(K("Z")), nullptr);
  EXPECT_EQ(keyed.get(K("a"), 0), nullptr);  // keys are case-sensitive
  EXPECT_EQ(keyed.next(nullptr, K("A")), child(root, 0));
  // Stepping from one A to the next passes over the B between them.
  EXPECT_EQ(keyed.next(child(root, 0), K("A")), child(root, 2));
  EXPECT_EQ(keyed.next(child(root, 4), K("A")), nullptr);

  pageMemC<metaTreePtrT> all;
  EXPECT_EQ(keyed.getAll(K("A"), all), 3);
  EXPECT_EQ(all[2], child(root, 4));

  // The return value is the number of nodes removed, which is why the repeated call below gives 0.
  EXPECT_EQ(keyed.removeAll(K("A")), 3);
  EXPECT_EQ(textOf(root), "R { B C }");
  EXPECT_EQ(keyed.count(K("A")), 0);
  EXPECT_EQ(keyed.removeAll(K("A")), 0);
}

TEST_F(MetaContainer, EnsureCountAndGetOrCreateAppendMissingKeyedChildren) {
  const metaTreePtrT root = parse("R { P B }");
  metaObjKeyContainerC keyed(root, 0);
  // The count includes the P that is already there, so two are added, and they go to the end of
  // the child list, after B.
  keyed.ensureCount(K("P"), 3);
  EXPECT_EQ(textOf(root), "R { P B P P }");
  keyed.ensureCount(K("P"), 2);  // enough already
  EXPECT_EQ(keyed.count(K("P")), 3);
  // Index 4 needs five P nodes. Three exist, so two are appended and the last of them is returned.
  const metaTreePtrT fifth = keyed.getOrCreate(K("P"), 4);
  EXPECT_EQ(keyed.count(K("P")), 5);
  EXPECT_EQ(fifth, keyed.getLast(K("P")));
  EXPECT_EQ(keyed.getOrCreate(K("P"), 0), child(root, 0));
  EXPECT_EQ(keyed.getOrCreate(K("P"), -1), nullptr);
}

TEST_F(MetaContainer, StringListsFindResizeAndAssign) {
  const metaTreePtrT root = parse("R { \"a\" \"b\" 3 \"b\" }");
  metaObjListStrContainerC list(root, 0);
  int32_t found = -1;
  EXPECT_EQ(str(list.get(1, found)), "b");
  EXPECT_EQ(found, 1);
  // The number keeps its place in the list: it reads as an empty string with found 0 instead of
  // being skipped.
  EXPECT_EQ(str(list.get(2, found)), "");  // a number
  EXPECT_EQ(found, 0);
  EXPECT_EQ(list.find(K("b")), 1);  // the first of two
  EXPECT_EQ(list.find(K("B")), -1);

  pageMemC<mzComStringC> texts;
  list.getAll(texts);
  // Four entries, the number's empty one included, so an index into the result is also the child's
  // index.
  ASSERT_EQ(texts.count(), 4);
  EXPECT_EQ(str(texts[3]), "b");
  EXPECT_EQ(str(texts[2]), "");

  list.resize(2, K("z"));  // never removes
  EXPECT_EQ(list.count(), 4);
  list.resize(6, K("z"));
  EXPECT_EQ(textOf(root), "R { \"a\" \"b\" 3 \"b\" \"z\" \"z\" }");

  list.setString(0, K("A"), found);
  EXPECT_EQ(found, 1);
  list.setString(9, K("A"), found);
  EXPECT_EQ(found, 0);

  pageMemC<mzComStringC> fresh;
  fresh.add(K("x"));
  fresh.add(K("y"));
  // The old children all go, the number among them, and one string node is made for each entry.
  list.assign(fresh);
  EXPECT_EQ(textOf(root), "R { \"x\" \"y\" }");
  list.appendString(K("w"));
  EXPECT_EQ(list.count(), 3);
}

TEST_F(MetaContainer, KeysByIndexAndSearchByTemplate) {
  const metaTreePtrT root = parse("R { A { 1 } B { 2 } A { 2 } A { 1 } }");
  metaObjListContainerC list(root, 0);
  int32_t found = -1;
  EXPECT_EQ(str(list.getKeyAt(1, found)), "B");
  // Renames the second child from B to C, so the tree searched below has three A nodes and one C.
  list.setKeyAt(1, K("C"), found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(str(list.getKeyAt(7, found)), "");
  EXPECT_EQ(found, 0);

  metaObjectC templ(parse("A { 1 }"), 0);
  EXPECT_EQ(list.findChildMatching(templ), child(root, 0));
  pageMemC<metaTreePtrT> matches;
  // A match needs equal contents as well as an equal key: A { 2 } is left out, and children 0 and
  // 3 remain.
  EXPECT_EQ(list.findAllChildrenMatching(templ, matches), 2);
  EXPECT_EQ(matches[1], child(root, 3));
  EXPECT_EQ(metaFindChildMatching(metaObjectC(), templ), nullptr);
}

TEST_F(MetaContainer, PointListsAndTypedKeyContainers) {
  const metaTreePtrT root = parse("R { POINT { 1 2 } X POINT { 3 } POINT3D { 1 2 3 } }");
  // Takes the POINT children alone; X and POINT3D are not counted, although the latter's name
  // starts the same way.
  metaObjListPoint2dContainerC points(root, 0);
  EXPECT_EQ(points.count(), 2);
  double x = 0, y = 0;
  int32_t ok = -1;
  points.getPoint(0, x, y, ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(y, 2);
  points.getPoint(1, x, y, ok);
  // The second POINT holds one value where two are needed, so it is still counted but gives no
  // point.
  EXPECT_EQ(ok, 0);
  metaObjListPoint3dContainerC points3(root, 0);
  vectorC3d<double> p;
  points3.getPoint(0, p, ok);
  EXPECT_EQ(p, (vectorC3d<double>{1, 2, 3}));

  // The typed container takes its key from the view's static keyName, so the view class alone
  // decides which children are listed.
  struct pointViewC : public metaObjPoint2dC {
    using metaObjPoint2dC::metaObjPoint2dC;
    static mzComStringC keyName() { return mzComStringC("POINT"); }
  };
  metaObjKeyContainerTemplateC<pointViewC> typed(root, 0);
  EXPECT_EQ(typed.count(), 2);
  EXPECT_EQ(typed.get(1).getNode(), child(root, 2));
  // An index past the end gives a view without a node, so the result has to be tested with
  // isValid.
  EXPECT_FALSE(typed.get(2).isValid());
}

// ---- cost of a loop over every index ----------------------------------------------------------

// Counts the tree library's next-sibling and step calls by putting a copy of its table, with
// counting entries, in front of the wrappers.
struct CountingApiS {
  // Static because the table's entries are plain functions with no object to reach; two instances
  // at once would therefore share one table and its counters.
  static inline iKorvMetaApi table;
  static inline const iKorvMetaApi* real = nullptr;
  static inline std::atomic<uint64_t> next{0}, steps{0};
  static int32_t nextSibling(mzMetaNodeH node, mzMetaNodeH* out) {
    ++next;
    return real->nextSibling(node, out);
  }
  static int32_t stepSiblings(mzMetaNodeH node, int32_t count, mzMetaNodeH* out) {
    // Adds the distance and not the call, so a jump of 500 siblings costs 500 and cannot hide a
    // rescan. Counts of zero or less add nothing, as the cast to unsigned would turn a negative
    // one into a huge number.
    steps += count > 0 ? static_cast<uint64_t>(count) : 0;
    return real->stepSiblings(node, count, out);
  }
  CountingApiS() {
    // Must be set before the table is installed, because both counting entries forward through it.
    real = getMetaTreeApi();
    table = *real;
    table.nextSibling = &nextSibling;
    table.stepSiblings = &stepSiblings;
    // Installed last, once the copy is complete: from here on the wrappers' calls go through the
    // counting entries.
    metaTreeDetail::g_apiCache.store(&table);
    next = 0;
    steps = 0;
  }
  // Puts the library's own table back at the end of the scope, even when a test stops early, so
  // later tests are not counted.
  ~CountingApiS() { metaTreeDetail::g_apiCache.store(real); }
};

TEST_F(MetaContainer, LoopOverEveryIndexWalksTheChildrenOnce) {
  constexpr int32_t kChildren = 10000;
  const metaTreePtrT root = keep(metaTreeNewElementNode(K("R")));
  // Built before counting starts, so the appends cost nothing. Odd indices get B, which makes
  // 5,000 nodes of each key.
  for (int32_t i = 0; i < kChildren; ++i) metaTreeAppend(metaTreeNewKeyNode(K(i % 2 ? "B" : "A")), root);

  metaObjListContainerC list(root, 0);
  metaObjKeyContainerC keyed(root, 0);
  CountingApiS counting;
  int32_t seen = 0;
  // Both count() and get() are called on each turn, so both have to be answered from the cache to
  // stay within the limit.
  for (int32_t i = 0; i < list.count(); ++i) seen += list.get(i) ? 1 : 0;
  EXPECT_EQ(seen, kChildren);
  // One walk of the list plus a constant number of calls per turn; a rescan per index would take
  // about 50 million steps.
  EXPECT_LE(counting.next + counting.steps, 3u * kChildren);

  counting.next = 0;
  counting.steps = 0;
  seen = 0;
  for (int32_t i = 0; i < keyed.count(K("B")); ++i) seen += keyed.get(K("B"), i) ? 1 : 0;
  EXPECT_EQ(seen, kChildren / 2);
  // The limit follows all 10,000 children, not the 5,000 matches, since finding the B nodes means
  // walking past the A nodes too.
  EXPECT_LE(counting.next + counting.steps, 3u * kChildren);
}

TEST_F(MetaContainer, TwoThreadsShareOneContainerObject) {
  const metaTreePtrT root = keep(metaTreeNewElementNode(K("R")));
  // Child i holds the number i, so a wrong node from the shared cache is noticed by its value.
  for (int32_t i = 0; i < 500; ++i) metaTreeAppend(metaTreeNewIntNode(i), root);
  // Nothing has been read through it yet, so both threads may meet an unfilled cache on their
  // first call.
  const metaObjListContainerC list(root, 0);
  std::atomic<int> wrong{0};
  auto reader = [&] {
    for (int round = 0; round < 4; ++round)
      for (int32_t i = 0; i < list.count(); ++i)
        if (metaTreeReadNumber(list.get(i)) != i) ++wrong;
  };
  std::thread a(reader), b(reader);
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
}

// ---- paged array --------------------------------------------------------------------------------

TEST(PageMem, ElementsKeepTheirAddressesAndPagesHoldEightElements) {
  pageMemC<int> ints;
  std::vector<int*> addresses;
  // Addresses are taken while the array grows; storage that moved on growth would leave the
  // earlier ones stale.
  for (int i = 0; i < 100; ++i) addresses.push_back(&ints.add(i));
  EXPECT_EQ(ints.count(), 100);
  // 100 elements at 8 to a page fill 12 pages and half of a 13th.
  EXPECT_EQ(ints.pageCount(), 13);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(&ints[i], addresses[static_cast<size_t>(i)]);
    EXPECT_EQ(ints[i], i);
  }
  EXPECT_EQ(ints.at(100), nullptr);
  // Truncating drops the elements but keeps the pages for reuse, while clear() below gives the
  // pages back as well.
  ints.truncate();
  EXPECT_EQ(ints.count(), 0);
  EXPECT_EQ(ints.pageCount(), 13);
  ints.clear();
  EXPECT_EQ(ints.pageCount(), 0);

  pageMemC<int> moved(std::move(ints));
  moved.add(5);
  pageMemC<int> target;
  target = std::move(moved);
  EXPECT_EQ(target.count(), 1);
  // The moved-from array is left empty, not merely unspecified.
  EXPECT_EQ(moved.count(), 0);
}

// Tracks how many objects exist; the non-zero value tells a constructed element from zeroed
// memory.
struct CountedS {
  static inline int alive = 0;
  CountedS() { ++alive; }
  ~CountedS() { --alive; }
  int value = 7;
};

TEST(PageMem, ElementsWithConstructorsAreBuiltAndDestroyedPageWise) {
  {
    pageMemC<CountedS> items;
    items.next();
    EXPECT_EQ(CountedS::alive, 8);  // the whole first page
    // Element 5 has not been handed out yet, but it was constructed together with its page.
    EXPECT_EQ(items[5].value, 7);
    // Eight more make nine elements; the ninth opens a second page, so 16 objects exist.
    for (int i = 0; i < 8; ++i) items.next();
    EXPECT_EQ(CountedS::alive, 16);
  }
  EXPECT_EQ(CountedS::alive, 0);
}

}  // namespace
