// Face colours of features: the colour annotation round trip, one colour replacing another, the
// reader's refusal of several colours, and classification instance lookups.
#include <string>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/m3dfacecolor.h"
#include "KorvMetaApi/model3d/m3dfeatannot.h"
#include "KorvMetaApi/model3d/mrcclass.h"
#include "m3dtest.h"

using namespace metatest;

namespace {

using namespace m3dtest;

// Tests how a feature's face colour is kept as text in the "FACD" child of an annotation and read
// back from there. The text is a serialised "RCCINS" tree named "SYS_FaceAttributeColor" with one
// property per channel. Reading succeeds when there is a single colour across the feature's
// annotation sets, while writing replaces colours only in "ANNOTATIONSETFEAT". The last test
// covers the property list of such an instance by itself.
class FaceColor : public MetaTest {};

// Looks only at the direct children of one set, so the colours of different sets can be counted
// apart.
int colourAnnotations(metaTreePtrT set) {
  int n = 0;
  for (metaTreePtrT a = metaTreeGetFirstChild(set); a; a = metaTreeGetNextSibling(a))
    if (m3dIsFaceColorText(m3dAnnotationFeatureC(a, 0).getFacd())) ++n;
  return n;
}

// The text of a colour instance, as another writer might store it.
std::string colourText(const char* properties) {
  const std::string text = std::string("RCCINS { NAME { \"SYS_FaceAttributeColor\" } RCIPL { ") + properties + " } }";
  // Parsing the literal and writing it out again gives the stored text the serialiser's own
  // layout, not that of the literal.
  const metaObjectC tree = metaObjectC::fromString(mzComStringC(text.c_str()), 1);
  return str(tree.toString(1, 0));
}

TEST_F(FaceColor, WriteThenReadRoundTripsAndReplaces) {
  metaTreePtrT feature = parse("BASE { NAME { \"B\" } }");
  m3dFeatGenC view(feature, 0);
  double rgb[3] = {7, 7, 7};
  const std::string before = textOf(feature);
  EXPECT_FALSE(view.getFaceColor(rgb));
  EXPECT_EQ(textOf(feature), before);  // the reader creates nothing

  const double first[3] = {1, 0.5, 0};
  view.setFaceColor(first);
  // An assertion, because after a refused read the lines below would only compare the old contents
  // of the array.
  ASSERT_TRUE(view.getFaceColor(rgb));
  EXPECT_EQ(rgb[0], 1);
  EXPECT_EQ(rgb[1], 0.5);
  EXPECT_EQ(rgb[2], 0);

  // The value 1e-9 has no exact binary form, so it comes back equal only if the text keeps enough
  // digits.
  const double second[3] = {-0.25, 2.5, 1e-9};  // stored unchanged, not clamped
  view.setFaceColor(second);
  ASSERT_TRUE(view.getFaceColor(rgb));
  EXPECT_EQ(rgb[0], -0.25);
  EXPECT_EQ(rgb[1], 2.5);
  EXPECT_EQ(rgb[2], 1e-9);
  metaTreePtrT set = childByKey(childByKey(feature, "ANNOTATIONSETS"), "ANNOTATIONSETFEAT");
  // Two writes leave one annotation: the second replaced the first.
  EXPECT_EQ(colourAnnotations(set), 1);
}

TEST_F(FaceColor, WriterKeepsOtherAnnotationsAndOtherSets) {
  const std::string inFeatSet = colourText("RCIPD { NAME { \"R\" } VALUE { 0.1 } }");
  const std::string inOtherSet = colourText("RCIPD { NAME { \"G\" } VALUE { 0.2 } }");
  metaObjectC feature(mzComStringC("BASE"), 1);
  metaObjectC sets(feature.getOrCreateChild("ANNOTATIONSETS"), 0);
  metaObjectC featSet(sets.getOrCreateChild("ANNOTATIONSETFEAT"), 0);
  metaObjectC otherSet(sets.getOrCreateChild("ANNOTATIONSETFACE"), 0);
  // Uses createChild for the annotation so that a second call appends another one. Fetching an
  // existing child would overwrite the first text instead.
  const auto annotate = [](metaObjectC& set, const std::string& facd) {
    metaObjectC a(set.createChild(mzComStringC("ANNOTATIONFEAT")), 0);
    metaObjStrC(a.getOrCreateChild("FACD"), 0).set(mzComStringC(facd.c_str()));
  };
  annotate(featSet, "plain note");
  annotate(featSet, inFeatSet);
  annotate(otherSet, inOtherSet);

  m3dFeatGenC view(feature.getNode(), 0);
  double rgb[3] = {9, 9, 9};
  EXPECT_FALSE(view.getFaceColor(rgb));  // two colours
  // A refused read leaves the caller's array untouched.
  EXPECT_EQ(rgb[0], 9);

  const double colour[3] = {1, 1, 1};
  view.setFaceColor(colour);
  // The writer replaced the colour in the feature set only, so there are still two in total and
  // the read is refused again.
  EXPECT_FALSE(view.getFaceColor(rgb));  // the other set's colour still counts
  EXPECT_EQ(colourAnnotations(featSet.getNode()), 1);
  EXPECT_EQ(colourAnnotations(otherSet.getNode()), 1);
  EXPECT_EQ(str(m3dAnnotationFeatureC(metaTreeGetFirstChild(featSet.getNode()), 0).getFacd()), "plain note");

  // Taking the other set out of the tree leaves one colour, and the same feature becomes readable.
  otherSet.detach(1);
  ASSERT_TRUE(view.getFaceColor(rgb));
  EXPECT_EQ(rgb[0], 1);
}

TEST_F(FaceColor, ReaderTakesMissingChannelsAsZeroAndIgnoresOtherTexts) {
  // Green is stored before red and blue is missing, so channels have to be matched by name and not
  // by position.
  const std::string partial =
      colourText("RCIPD { NAME { \"G\" } VALUE { 0.75 } } RCIPD { NAME { \"R\" } VALUE { 0.5 } }");
  metaObjectC feature(mzComStringC("BASE"), 1);
  metaObjectC set(metaObjectC(feature.getOrCreateChild("ANNOTATIONSETS"), 0).getOrCreateChild("ANNOTATIONSETFEAT"), 0);
  // Unbalanced text, empty text and an instance of another class do not count as colours. Only the
  // last text does, so the read sees exactly one.
  for (const std::string& facd : {std::string("{ { unbalanced"), std::string(""),
                                  std::string("RCCINS { NAME { \"OtherClass\" } }"), partial}) {
    metaObjectC a(set.createChild(mzComStringC("ANNOTATIONFEAT")), 0);
    metaObjStrC(a.getOrCreateChild("FACD"), 0).set(mzComStringC(facd.c_str()));
  }
  set.createChild(mzComStringC("ANNOTATIONFEAT"));  // no "FACD" at all
  // Starting at 9 shows that the missing blue channel is written as 0 and not skipped.
  double rgb[3] = {9, 9, 9};
  ASSERT_TRUE(m3dFeatGenC(feature.getNode(), 0).getFaceColor(rgb));
  EXPECT_EQ(rgb[0], 0.5);
  EXPECT_EQ(rgb[1], 0.75);
  EXPECT_EQ(rgb[2], 0);
}

TEST_F(FaceColor, FindPropertyCreatesOnlyWithAKey) {
  mRCClassInstanceC instance = newRCClassInstance(1);
  EXPECT_EQ(nameOf(instance.getNode()), "RCCINS");
  mRCClassInstancePropertiesC list = instance.getProperties();
  const std::string before = textOf(instance.getNode());
  // An empty key gives the lookup no node kind to create, so a miss stays a miss and the tree is
  // unchanged.
  EXPECT_FALSE(list.findProperty(mzComStringC("R"), mzComStringC()).isValid());
  EXPECT_EQ(textOf(instance.getNode()), before);

  const mRCClassInstancePropertyC made = list.findProperty(mzComStringC("R"), mzComStringC("RCIPD"));
  ASSERT_TRUE(made.isValid());
  EXPECT_EQ(nameOf(made.getNode()), "RCIPD");
  // The second lookup finds the node made by the first, so creating it also stored the name "R".
  EXPECT_EQ(list.findProperty(mzComStringC("R"), mzComStringC("RCIPD")).getNode(), made.getNode());
  EXPECT_NE(list.appendPropertyWithKey(mzComStringC("RCIPD")).getNode(), made.getNode());
  bool found = true;
  // One property was created and one appended, so index 2 is the first past the end. The flag
  // starts as true to show that the call clears it.
  EXPECT_FALSE(list.getProperty(2, &found).isValid());
  EXPECT_FALSE(found);
  EXPECT_EQ(list.getProperty(0, &found).getNode(), made.getNode());
  EXPECT_TRUE(found);
}

}  // namespace
