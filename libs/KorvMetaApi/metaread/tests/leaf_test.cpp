// Leaf value views and value lists: reads by kind with their defaults, keyed and in-place writes,
// points and matrices.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "metatest.h"

using namespace metatest;

namespace {

// Checks how typed views read and write the values in a tree: keyed views work on a node's first
// child, node views on the node itself, and the list, point and matrix views on all values below a
// node. Reads report through a found or ok flag, which tells a real 0 from a missing or unsuitable
// value. Writes are judged by the tree's text afterwards, and by node identity where nodes have to
// survive. The keyed reads and writes are tables of small trees, each parsed afresh, so no case
// affects the next.
class MetaLeaf : public MetaTest {};

// The getters return 0 on success. The kind is put in front of the value so that the integer 5 and
// the string "5" give different texts.
std::string variantText(const mzComVariantC& v) {
  int i = 0;
  if (v.getInt(i) == 0) return "int:" + std::to_string(i);
  mzComStringC s;
  if (v.getString(s) == 0) return "str:" + s.toStdString();
  return v.typeCode() == 0 ? "empty" : "other";
}

TEST_F(MetaLeaf, KeyedReadsGiveTheValueOfTheirKindOrTheDefault) {
  // Expected values are kept as text so that one table can serve views with different result
  // types.
  struct CaseS {
    const char* tree;  // the keyed node; the value is its first child
    const char* view;
    std::string value;
    int32_t found;
  } cases[] = {
      {"VAL { 1.5 }", "int", "1", 1},
      {"VAL { -2.7 }", "int", "-2", 1},  // truncated toward zero
      {"VAL { 1e300 }", "int", "2147483647", 1},  // clamped to the 32-bit range
      {"VAL { -1e300 }", "int", "-2147483648", 1},
      {"VAL { 3000000000 }", "int", "2147483647", 1},
      {"VAL { -inf }", "int", "-2147483648", 1},
      {"VAL { +nan }", "int", "0", 0},  // NaN has no integer value
      {"VAL { \"7\" }", "int", "0", 0},
      {"VAL", "int", "0", 0},
      {"VAL { 2.5 3 }", "double", "2.500000", 1},
      {"VAL { @KEY }", "double", "0.000000", 0},
      {"VAL { K }", "double", "0.000000", 0},
      {"VAL { \"abc\" }", "str", "abc", 1},
      {"VAL { 1 }", "str", "", 0},
      {"VAL { K { 1 } }", "key", "K", 1},
      {"VAL { \"K\" }", "key", "", 0},
      {"VAL { %int(5) }", "variant", "int:5", 1},
      {"VAL { %string(\"s\") }", "variant", "str:s", 1},
      {"VAL { 5 }", "variant", "empty", 0},
      {"VAL", "variant", "empty", 0},
  };
  for (const CaseS& c : cases) {
    const metaTreePtrT node = parse(c.tree);
    const std::string view = c.view;
    // Neither 0 nor 1, so a view that leaves the flag alone fails the comparison.
    int32_t found = -1;
    std::string got;
    if (view == "int") got = std::to_string(metaObjIntC(node, 0).get(found));
    else if (view == "double") got = std::to_string(metaObjDoubleC(node, 0).get(found));
    else if (view == "str") got = str(metaObjStrC(node, 0).get(found));
    else if (view == "key") got = str(metaObjKeyC(node, 0).get(found));
    else got = variantText(metaObjVariantC(node, 0).get(found));
    EXPECT_EQ(got, c.value) << c.tree << " as " << c.view;
    EXPECT_EQ(found, c.found) << c.tree << " as " << c.view;
  }
}

// A write looks at the first child alone. With no child it creates one, a child of the same kind
// is changed in place and keeps its own children, and a child of another kind stays with nothing
// added beside it.
TEST_F(MetaLeaf, KeyedWritesChangeTheFirstChildOfTheirKindOrCreateIt) {
  using SetF = std::function<void(metaTreePtrT)>;
  // The setters are named objects because the table stores their addresses, so they have to live
  // until the loop ends.
  const SetF setDouble = [](metaTreePtrT n) { metaObjDoubleC(n, 0).set(2.5); };
  const SetF setInt = [](metaTreePtrT n) { metaObjIntC(n, 0).set(7); };
  const SetF setStr = [](metaTreePtrT n) { metaObjStrC(n, 0).set("b"); };
  const SetF setKey = [](metaTreePtrT n) { metaObjKeyC(n, 0).set(mzComStringC("L")); };
  const SetF setVariant = [](metaTreePtrT n) { metaObjVariantC(n, 0).set(mzComVariantC(5)); };
  struct CaseS {
    const char* tree;
    const SetF* set;
    const char* after;
  } cases[] = {
      {"VAL", &setDouble, "VAL { 2.5 }"},
      {"VAL { 1 }", &setDouble, "VAL { 2.5 }"},
      {"VAL { 1 2 }", &setDouble, "VAL { 2.5 2 }"},  // the first child only
      {"VAL", &setInt, "VAL { 7 }"},
      {"VAL { 1.5 }", &setInt, "VAL { 7 }"},
      {"VAL { \"a\" }", &setInt, "VAL { \"a\" }"},  // another kind: nothing changes
      {"VAL", &setStr, "VAL { \"b\" }"},
      {"VAL { \"a\" }", &setStr, "VAL { \"b\" }"},
      {"VAL { 1 }", &setStr, "VAL { 1 }"},  // a string over a number changes nothing
      {"VAL", &setKey, "VAL { L }"},
      {"VAL { K { 1 } }", &setKey, "VAL { L { 1 } }"},
      {"VAL { 1 }", &setKey, "VAL { 1 }"},
      {"VAL", &setVariant, "VAL { %int(5) }"},
      {"VAL { %string(\"x\") }", &setVariant, "VAL { %int(5) }"},
      {"VAL { 1 }", &setVariant, "VAL { 1 }"},
  };
  for (const CaseS& c : cases) {
    const metaTreePtrT node = parse(c.tree);
    (*c.set)(node);
    EXPECT_EQ(textOf(node), c.after) << c.tree;
  }
}

TEST_F(MetaLeaf, SettingTwiceMakesOneChildAndEmptyViewsDoNothing) {
  const metaTreePtrT node = parse("VAL");
  metaObjDoubleC value(node, 0);
  value.set(1.0);
  // Remembered to show that the second set reuses this node; the text alone would not tell a
  // reused node from a replaced one.
  const metaTreePtrT made = metaTreeGetFirstChild(node);
  value.set(2.0);
  EXPECT_EQ(metaTreeGetFirstChild(node), made);
  EXPECT_EQ(textOf(node), "VAL { 2 }");

  int32_t found = -1;
  // A view without a node ignores the write and reads as the default with found 0.
  metaObjIntC none;
  none.set(3);
  EXPECT_EQ(none.get(found), 0);
  EXPECT_EQ(found, 0);
  metaObjStrC().set("x");
  EXPECT_EQ(str(metaObjStrC().get()), "");
}

TEST_F(MetaLeaf, NodeViewsReadAndWriteTheirOwnNodeInPlaceOnly) {
  const metaTreePtrT root = parse("R { 1.9 \"s\" VAL }");
  const metaTreePtrT number = child(root, 0), text = child(root, 1), bare = child(root, 2);
  int32_t found = -1;
  // The same truncation as in keyed reads: 1.9 gives 1, and the node itself still holds 1.9.
  EXPECT_EQ(metaObjIntNodeC(number, 0).get(found), 1);
  EXPECT_EQ(found, 1);
  // A string node read as a number gives the default; the text is not converted.
  EXPECT_EQ(metaObjDoubleNodeC(text, 0).get(found), 0.0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(str(metaObjStrNodeC(text, 0).get()), "s");

  metaObjIntNodeC(number, 0).set(4);
  metaObjStrNodeC(number, 0).set(mzComStringC("no"));  // another kind
  metaObjStrNodeC(text, 0).set(mzComStringC("t"));
  metaObjDoubleNodeC(bare, 0).set(1.0);  // no value: never creates one
  metaObjDoubleNodeC(text, 0).set(1.0);
  // Of the five writes above, two matched the kind of their node; the other three must leave no
  // trace.
  EXPECT_EQ(textOf(root), "R { 4 \"t\" VAL }");
}

// ---- value lists --------------------------------------------------------------------------------

TEST_F(MetaLeaf, ValueListsReadWriteAndScale) {
  const metaTreePtrT root = parse("R { L { 1.5 \"x\" -2 } E I { 1.9 -2.9 1e12 } }");
  metaObjListValContainerT<double> list(child(root, 0), 0);
  metaObjValueBufferC values;
  list.getValues(values);
  // Every child gets a slot, the string too, so positions in the buffer match positions in the
  // list.
  ASSERT_EQ(values.count(), 3);
  // The size is kept in bytes, 8 for each double, and count() gives the number of values.
  EXPECT_EQ(values.bytes, 3 * 8);
  EXPECT_EQ(values.data[0], 1.5);
  EXPECT_EQ(values.data[1], 0.0);  // not a number
  EXPECT_EQ(values.data[2], -2.0);

  // The buffer still holds the three values from before; reading an empty list has to clear them,
  // not leave them standing.
  metaObjListValContainerT<double>(child(root, 1), 0).getValues(values);
  EXPECT_EQ(values.data, nullptr);
  EXPECT_EQ(values.bytes, 0);
  metaObjListValContainerT<double>().getValues(values);
  EXPECT_EQ(values.count(), 0);

  metaObjValueBufferT<int32_t> ints;
  metaObjListValContainerT<int32_t>(child(root, 2), 0).getValues(ints);
  ASSERT_EQ(ints.count(), 3);
  // Integer lists convert as the single views do: 1.9 becomes 1 and -2.9 becomes -2, toward zero,
  // and 1e12 is clamped to the largest 32-bit value.
  EXPECT_EQ(ints.data[0], 1);
  EXPECT_EQ(ints.data[1], -2);
  EXPECT_EQ(ints.data[2], std::numeric_limits<int32_t>::max());

  // Numbers are scaled in place, 1.5 to 3 and -2 to -4, and the string between them is passed
  // over.
  list.scaleValues(2.0);
  EXPECT_EQ(textOf(child(root, 0)), "L { 3 \"x\" -4 }");
  const double more[] = {7, 8};
  list.appendValues(more, 2);
  // A count of 0 adds nothing, even with a valid pointer.
  list.appendValues(more, 0);
  EXPECT_EQ(textOf(child(root, 0)), "L { 3 \"x\" -4 7 8 }");
}

TEST_F(MetaLeaf, SetValuesKeepsNodesForTheSameCountAndRebuildsOtherwise) {
  const metaTreePtrT node = parse("P { 1 2 3 }");
  metaObjListValContainerT<double> list(node, 0);
  // The identity is what tells a node that was kept from a new one holding the same value.
  const uint32_t firstId = metaTreeGetIdentity(metaTreeGetFirstChild(node));
  const double same[] = {4, 5, 6};
  // Three values for three children: each number is overwritten, so pointers to these nodes stay
  // usable.
  list.setValues(same, 3);
  EXPECT_EQ(textOf(node), "P { 4 5 6 }");
  EXPECT_EQ(metaTreeGetIdentity(metaTreeGetFirstChild(node)), firstId);

  const double fewer[] = {9, 8};
  // Going from three values to two rebuilds the list, so even the first node is new and pointers
  // held from before must not be used.
  list.setValues(fewer, 2);
  EXPECT_EQ(textOf(node), "P { 9 8 }");
  EXPECT_NE(metaTreeGetIdentity(metaTreeGetFirstChild(node)), firstId);
  // With a count of 0 the null pointer is accepted and the list is emptied.
  list.setValues(nullptr, 0);
  EXPECT_EQ(textOf(node), "P");
}

TEST_F(MetaLeaf, PointsAndMatricesNeedExactlyTheirNumberOfValues) {
  const metaTreePtrT root = parse(
      "R { P2 { 1 2 } P3 { 1 2 3 4 } M15 { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 5 } "
      "M { 2 0 0 0 0 2 0 0 0 0 2 0 10 20 30 1 } }");
  // Starting values that no case expects, so the results must come from the call.
  double x = -1, y = -1;
  int32_t ok = -1;
  metaObjPoint2dC(child(root, 0), 0).getPoint(x, y, ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  // Four values are as wrong for a 2D point as one would be: there is no reading of just the first
  // two, and the coordinates are reset to 0.
  metaObjPoint2dC(child(root, 1), 0).getPoint(x, y, ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(x, 0);

  vectorC3d<double> p{9, 9, 9};
  metaObjPoint3dC(child(root, 1), 0).getPoint(p, ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(p, (vectorC3d<double>{0, 0, 0}));

  matrixC4x4<double> m;
  // Marks the matrix so that the comparison below fails unless a failed read resets it.
  m[3] = 42;
  metaObjMatrix4x4C(child(root, 2), 0).getMatrix(m, ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(m, matrixC4x4<double>());
  metaObjMatrix4x4C matrix(child(root, 3), 0);
  matrix.getMatrix(m, ok);
  EXPECT_EQ(ok, 1);
  // The translation is in elements 12 to 14, after three groups of four.
  EXPECT_EQ(m[12], 10);

  // A malformed point written with setValues becomes exactly three values.
  metaObjPoint3dC bad(child(root, 1), 0);
  bad.setPoint({1, 2, 3});
  EXPECT_EQ(textOf(child(root, 1)), "P3 { 1 2 3 }");
  // p' = M (p, 1): scale 2 and translation (10, 20, 30).
  bad.transform(m);
  // For the first coordinate 2 * 1 + 10 = 12, and likewise 24 and 36. The matrix m still holds
  // what was read from M above.
  bad.getPoint(p, ok);
  EXPECT_EQ(p, (vectorC3d<double>{12, 24, 36}));

  // Halves 10, 20 and 30 to 5, 10 and 15, while the scale of 2 on the diagonal stays.
  matrix.scaleTranslation(0.5);
  EXPECT_EQ(textOf(child(root, 3)), "M { 2 0 0 0 0 2 0 0 0 0 2 0 5 10 15 1 }");
  // On a malformed matrix the identity is scaled and written.
  metaObjMatrix4x4C(child(root, 2), 0).scaleTranslation(3);
  // Now 16 values, so the node reads as a matrix again. The translation is 0 because 3 times the
  // identity's 0 is 0, and the old trailing 5 is gone.
  EXPECT_EQ(textOf(child(root, 2)), "M15 { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 }");
}

}  // namespace
