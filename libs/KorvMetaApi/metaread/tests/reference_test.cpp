// References between nodes: the sort-key form in memory, the position form in written text, the
// conversion in both directions and the outward search.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "KorvMetaApi/metaread/customstorage.h"
#include "KorvMetaApi/metaread/metareference.h"
#include "metatest.h"

namespace {

using metatest::child;
using metatest::nameOf;

// The text of a "REFTRGPTR" holding the 4 bytes of a position.
std::string positionRef(int32_t position) {
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(uint32_t(position) >> (8 * i));
  return "MOREF { REFTRGPTR { CODE { 0 } SIZE { 4 } DATA { \"" + metaObjBinDataC::encodeText(b, 4) + "\" } } }";
}

// True when `node` lies in the tree under `root`.
bool inTree(metaTreePtrT node, metaTreePtrT root) {
  for (; node; node = metaTreeGetParent(node))
    if (node == root) return true;
  return false;
}

class Reference : public metatest::MetaTest {
 protected:
  // A tree of its own (released at the end) loaded from text with the load passes.
  metaTreePtrT load(const std::string& text) {
    metaObjectC view = metaObjectC::fromString(mzComStringC(text.c_str()), 0);
    EXPECT_TRUE(view.isValid()) << text;
    return keep(view.getNode());
  }
  int32_t storedSize(metaTreePtrT ref) {
    mRefTargetPtrC data;
    metaObjectRefC(ref, 0).getTargetData(data);
    return data.getSize();
  }
};

TEST_F(Reference, SetAndGetTargetInMemory) {
  metaTreePtrT root = parse("DOC { A { B { C } } MOREF D }");
  metaTreePtrT c = child(child(child(root, 0), 0), 0);
  metaObjectRefC ref(child(root, 1), 0);
  EXPECT_EQ(ref.getTarget(), nullptr);  // nothing stored yet

  ref.setTarget(c);
  EXPECT_EQ(ref.getTarget(), c);
  EXPECT_EQ(storedSize(child(root, 1)), 8);
  ref.setTarget(child(root, 2));
  EXPECT_EQ(ref.getTarget(), child(root, 2));

  ref.setTarget(nullptr);
  EXPECT_EQ(ref.getTarget(), nullptr);
  EXPECT_EQ(storedSize(child(root, 1)), 8);
  EXPECT_EQ(metaObjectRefC().getTarget(), nullptr);
}

TEST_F(Reference, WrittenAsPositionAndResolvedAfterLoading) {
  metaTreePtrT root = parse("DOC { A { B } C { D } MOREF E }");
  metaTreePtrT d = child(child(root, 1), 0);
  metaObjectRefC(child(root, 2), 0).setTarget(d);

  const mzComStringC text = metaObjectC(root, 0).toString(0);
  // Positions: DOC 1, A 2, B 3, C 4, D 5.
  EXPECT_NE(text.toStdString().find(positionRef(5)), std::string::npos) << text.toStdString();
  EXPECT_EQ(storedSize(child(root, 2)), 8);  // the live tree keeps the sort-key form

  for (int owned : {0, 1}) {
    const metaObjectC loaded = metaObjectC::fromString(text, owned);
    ASSERT_TRUE(loaded.isValid());
    const metaTreePtrT lroot = loaded.getNode();
    metaTreePtrT target = metaObjectRefC(child(lroot, 2), 0).getTarget();
    EXPECT_EQ(target, child(child(lroot, 1), 0)) << "owned " << owned;
    EXPECT_TRUE(inTree(target, lroot));
    EXPECT_EQ(storedSize(child(lroot, 2)), 8);
    if (!owned) metaTreeReleaseNode(lroot);
  }
}

TEST_F(Reference, KeptTreeOfAnOwnedLoadResolvesInsideItself) {
  metaTreePtrT root = parse("DOC { A { B } MOREF }");
  metaObjectRefC(child(root, 1), 0).setTarget(child(child(root, 0), 0));
  const mzComStringC text = metaObjectC(root, 0).toString();

  metaObjectC kept = metaObjectC::fromString(text, 1);
  ASSERT_TRUE(kept.isOwned());
  // Another tree with the same content sits beside it; the reference must not reach it.
  metaTreePtrT other = load(text.toStdString());
  const metaTreePtrT target = metaObjectRefC(child(kept.getNode(), 1), 0).getTarget();
  EXPECT_EQ(target, child(child(kept.getNode(), 0), 0));
  EXPECT_FALSE(inTree(target, other));
}

TEST_F(Reference, BadStoredPositionsResolveToNothing) {
  // DOC 1, A 2, then the reference; positions 0, negative and beyond the tree find nothing.
  for (int32_t position : {0, -1, -2147483647 - 1, 1000, 2147483647}) {
    metaTreePtrT root = load("DOC { A " + positionRef(position) + " }");
    EXPECT_EQ(metaObjectRefC(child(root, 1), 0).getTarget(), nullptr) << position;
  }
  metaTreePtrT root = load("DOC { A " + positionRef(2) + " }");
  EXPECT_EQ(metaObjectRefC(child(root, 1), 0).getTarget(), child(root, 0));
  // A stored value that is neither 4 nor 8 bytes holds no position.
  metaTreePtrT odd = load("DOC { MOREF { REFTRGPTR { CODE { 0 } SIZE { 3 } DATA { \"om9z\" } } } }");
  EXPECT_EQ(metaObjectRefC(child(odd, 0), 0).getStoredPosition(), 0);
  EXPECT_EQ(metaObjectRefC(child(odd, 0), 0).getTarget(), nullptr);
}

// The second reference names a node of the first reference's stored data (position 8: the first
// "DATA"), which the first reference's conversion replaces. The released node is never handed out
// (under the address sanitizer touching it would fail the test).
TEST_F(Reference, PositionOfANodeReplacedDuringLoadingIsNoTarget) {
  metaTreePtrT root = load("DOC { " + positionRef(1) + " " + positionRef(8) + " }");
  EXPECT_EQ(metaObjectRefC(child(root, 0), 0).getTarget(), root);
  EXPECT_EQ(metaObjectRefC(child(root, 1), 0).getTarget(), nullptr);
}

// A tree loaded after another was released may reuse its handles; a later after-load pass on its
// own (without the pass that resets the thread's state) still indexes the new tree.
TEST_F(Reference, IndexFollowsANewTreeAtAReusedHandle) {
  const std::string text = "DOC { A { B } " + positionRef(3) + " }";
  metaTreeReleaseNode(metaObjectC::fromString(mzComStringC(text.c_str()), 0).getNode());
  metaTreePtrT fresh = keep(metaObjectC::fromString(mzComStringC(("DOC { X Y { Z } " + positionRef(4) + " }").c_str()),
                                                    0, 0)
                                .getNode());
  metaTreeCallCustomStorage(fresh, fresh, false, &metaObjectCustomStorageC::afterLoad);
  EXPECT_EQ(metaObjectRefC(child(fresh, 2), 0).getTarget(), child(child(fresh, 1), 0));
}

TEST_F(Reference, TargetOutsideTheWrittenTreeIsWrittenAsNone) {
  metaTreePtrT root = parse("DOC { OUT PART { MOREF } }");
  metaObjectRefC(child(child(root, 1), 0), 0).setTarget(child(root, 0));
  const metaObjectC part(child(root, 1), 0);
  metaTreePtrT loaded = load(part.toString().toStdString());
  EXPECT_EQ(metaObjectRefC(child(loaded, 0), 0).getTarget(), nullptr);
  EXPECT_EQ(metaObjectRefC(child(child(root, 1), 0), 0).getTarget(), child(root, 0));  // live form kept
}

TEST_F(Reference, SearchWindowLimitsTheLevels) {
  // The target sits 1001 levels below the reference's following sibling.
  metaTreePtrT root = parse("DOC { MOREF DEEP }");
  metaTreePtrT node = child(root, 1);
  for (int i = 0; i < 1001; ++i) node = metaTreeCreateChildAt(node, mzComStringC("L"), -1);
  metaObjectRefC ref(child(root, 0), 0);
  ref.setTarget(node);
  EXPECT_EQ(ref.getTarget(), nullptr);
  EXPECT_EQ(ref.getTarget(0, 1001), node);
  // One level less deep is inside the default window.
  ref.setTarget(metaTreeGetParent(node));
  EXPECT_EQ(ref.getTarget(), metaTreeGetParent(node));
  // Upwards: the reference at the bottom, the target at the top level.
  metaTreePtrT bottom = metaTreeCreateChildAt(node, mzComStringC("MOREF"), -1);
  metaObjectRefC up(bottom, 0);
  up.setTarget(child(root, 0));
  EXPECT_EQ(up.getTarget(), nullptr);
  EXPECT_EQ(up.getTarget(-2000, 0), child(root, 0));
}

TEST_F(Reference, ThreadsConvertTheirOwnTrees) {
  std::vector<std::string> texts;
  for (int t = 0; t < 4; ++t) {
    std::string body = "DOC {";
    for (int i = 0; i < 200; ++i) body += " N" + std::to_string(t) + " " + positionRef(2 + 9 * i);
    texts.push_back(body + " }");
  }
  std::vector<int> bad(texts.size(), -1);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < texts.size(); ++t)
    threads.emplace_back([&, t] {
      const metaObjectC tree = metaObjectC::fromString(mzComStringC(texts[t].c_str()), 1);
      // Reference i names the node before it; a round trip through text keeps that.
      const metaObjectC again = metaObjectC::fromString(tree.toString(), 1);
      int wrong = 0;
      for (int i = 0; i < 200; ++i) {
        const metaTreePtrT r = child(again.getNode(), 2 * i + 1);
        if (metaObjectRefC(r, 0).getTarget() != metaTreeGetPreviousSibling(r)) ++wrong;
      }
      bad[t] = wrong;
    });
  for (std::thread& th : threads) th.join();
  for (int wrong : bad) EXPECT_EQ(wrong, 0);
}

}  // namespace
