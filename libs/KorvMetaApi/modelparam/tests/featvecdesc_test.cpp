// Feature-vector descriptors: element names and positions of every kind, flags by position and by
// name, adding elements, and what reads leave behind.
#include <string>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/modelparam/m3dparamfeatvecdesc.h"

using namespace metatest;

namespace {

mzComStringC s(const char* text) { return mzComStringC(text, -1); }

class FeatureVectorDesc : public MetaTest {
 protected:
  // The view gets the owned flag 0 and so does not free the parsed tree, which must outlive it.
  m3dParamFeatureVectorDescC desc(const char* text) { return m3dParamFeatureVectorDescC(parse(text), 0); }
};

// The double list holds H, a foreign OTHER node, h and a second H. Leaving out the foreign node
// gives the positions H 0, h 1 and H 2, and these positions are what a vector's values are matched
// against.
TEST_F(FeatureVectorDesc, IndexAndNameOfEachKind) {
  m3dParamFeatureVectorDescC d = desc(
      "PFEATVECDESC { TYPE { \"CYL\" } "
      "PFEATELDESCSD { PFEATVECDDESC { NAME { \"H\" } } OTHER { NAME { \"x\" } } PFEATVECDDESC { NAME { \"h\" } } "
      "PFEATVECDDESC { NAME { \"H\" } } } "
      "PFEATELDESCSL { \"N1\" \"N2\" } PFEATELDESCSS { \"S\" } "
      "PFEATELDESCSV2 { PFEAETVECV2DESC { NAME { \"P\" } } } "
      "PFEATELDESCSV3 { PFEAETVECV3DESC { NAME { \"A\" } } PFEAETVECV3DESC { NAME { \"B \" } } } }");
  EXPECT_EQ(str(d.getType()), "CYL");

  // Only children of the element key count; names compare exactly; the first match wins.
  EXPECT_EQ(d.getDoubleElementCount(), 3);
  // Would be 2 if the OTHER node took a position, and 0 if case were ignored.
  EXPECT_EQ(d.getDoubleElementIndex(s("h")), 1);
  EXPECT_EQ(d.getDoubleElementIndex(s("H")), 0);
  // The name x does exist in the list, but in the OTHER node, which is no element description.
  EXPECT_EQ(d.getDoubleElementIndex(s("x")), -1);
  EXPECT_EQ(str(d.getDoubleElementName(1)), "h");

  // Integer and string elements are plain names in their list, without a node of their own and
  // hence without invariance flags.
  EXPECT_EQ(d.getLongElementCount(), 2);
  EXPECT_EQ(d.getLongElementIndex(s("N2")), 1);
  EXPECT_EQ(d.getLongElementIndex(s("N3")), -1);
  EXPECT_EQ(str(d.getLongElementName(0)), "N1");
  EXPECT_EQ(d.getStringElementIndex(s("S")), 0);
  EXPECT_EQ(d.getVector2dElementIndex(s("P")), 0);
  EXPECT_EQ(d.getVector3dElementIndex(s("B")), -1) << "names are not trimmed";
  EXPECT_EQ(d.getVector3dElementIndex(s("B ")), 1);

  // Out of range, in either direction, names nothing.
  for (int32_t i : {-1, 3, 100}) {
    EXPECT_EQ(str(d.getDoubleElementName(i)), "") << i;
    // Position 3 is the first one past the end here, although the list node has four children.
    EXPECT_FALSE(d.getDoubleElementDescs().getElementDesc(i).isValid()) << i;
  }
  EXPECT_EQ(str(d.getLongElementName(-1)), "");
  EXPECT_EQ(str(d.getStringElementName(1)), "");
  EXPECT_EQ(str(d.getVector3dElementName(-1)), "");
}

// Starts from a bare node, so each list has to be created by the first element added to it. The
// lists therefore stand in the order of the add calls.
TEST_F(FeatureVectorDesc, AddedElementsStoreNameAndFlagsInOrder) {
  metaTreePtrT node = parse("PFEATVECDESC");
  m3dParamFeatureVectorDescC d(node, 0);
  EXPECT_EQ(d.addDoubleElement(s("R"), 0), 1);
  EXPECT_EQ(d.addDoubleElement(s("R"), 1), 1);  // a second one of the same name is added
  EXPECT_EQ(d.addLongElement(s("N")), 1);
  EXPECT_EQ(d.addStringElement(s("T")), 1);
  // The three flags go to SCALEINV, TRANSINV and ROTINV as the expected text shows. The middle one
  // differs from its neighbours, so mixing it up with either of them would be noticed.
  EXPECT_EQ(d.addVector2dElement(s("P"), 0, 1, 0), 1);
  EXPECT_EQ(d.addVector3dElement(s("D"), 1, 0, 1), 1);
  // Both sides are written out from trees, so the layout of the literal does not matter, but the
  // order of the nodes does.
  EXPECT_EQ(textOf(node),
            textOf(parse("PFEATVECDESC { PFEATELDESCSD { PFEATVECDDESC { NAME { \"R\" } SCALEINV { 0 } } "
                         "PFEATVECDDESC { NAME { \"R\" } SCALEINV { 1 } } } PFEATELDESCSL { \"N\" } "
                         "PFEATELDESCSS { \"T\" } "
                         "PFEATELDESCSV2 { PFEAETVECV2DESC { NAME { \"P\" } SCALEINV { 0 } TRANSINV { 1 } "
                         "ROTINV { 0 } } } "
                         "PFEATELDESCSV3 { PFEAETVECV3DESC { NAME { \"D\" } SCALEINV { 1 } TRANSINV { 0 } "
                         "ROTINV { 1 } } } "
                         "}")));
  // With two elements named R, the name reaches only the first, whose flag is 0. The second, with
  // flag 1, can be reached by its position alone.
  EXPECT_EQ(d.getDoubleElementIndex(s("R")), 0);
  EXPECT_EQ(d.isDoubleScaleInvariant(s("R")), 0);
  EXPECT_EQ(d.isDoubleScaleInvariant(1), 1);
  EXPECT_EQ(d.isVector3dScaleInvariant(s("D")), 1);
  EXPECT_EQ(d.isVector3dTranslationInvariant(s("D")), 0);
  EXPECT_EQ(d.isVector3dRotationInvariant(s("D")), 1);
  EXPECT_EQ(d.isVector2dTranslationInvariant(0), 1);
  EXPECT_EQ(d.isVector2dRotationInvariant(0), 0);
}

// Runs each flag through its four accessors, by name and by position. Most flags are missing at
// the start, so the setters must also be able to create them.
TEST_F(FeatureVectorDesc, FlagsByPositionAndByName) {
  metaTreePtrT node = parse(
      "PFEATVECDESC { PFEATELDESCSD { PFEATVECDDESC { NAME { \"A\" } SCALEINV { 2 } } } "
      "PFEATELDESCSV2 { PFEAETVECV2DESC { NAME { \"P\" } } } "
      "PFEATELDESCSV3 { PFEAETVECV3DESC { NAME { \"V\" } ROTINV { 1 } } } }");
  m3dParamFeatureVectorDescC d(node, 0);
  // The stored number comes back as it is and is not reduced to 1, so callers should test for
  // non-zero.
  EXPECT_EQ(d.isDoubleScaleInvariant(0), 2) << "any value but 0 sets a flag";

  // Each setter by name and by position, read back through its getter.
  struct Flag {
    const char* name;
    // Getter and setter are overloaded for name and position under one method name; the parameter
    // types of these four members select the overload meant in each row.
    int32_t (m3dParamFeatureVectorDescC::*get)(const mzComStringC&);
    int32_t (m3dParamFeatureVectorDescC::*setByName)(const mzComStringC&, int32_t);
    int32_t (m3dParamFeatureVectorDescC::*getAt)(int32_t);
    int32_t (m3dParamFeatureVectorDescC::*setAt)(int32_t, int32_t);
  };
  using D = m3dParamFeatureVectorDescC;
  const Flag flags[] = {
      {"A", &D::isDoubleScaleInvariant, &D::setDoubleScaleInvariant, &D::isDoubleScaleInvariant,
       &D::setDoubleScaleInvariant},
      {"P", &D::isVector2dRotationInvariant, &D::setVector2dRotationInvariant, &D::isVector2dRotationInvariant,
       &D::setVector2dRotationInvariant},
      {"P", &D::isVector2dScaleInvariant, &D::setVector2dScaleInvariant, &D::isVector2dScaleInvariant,
       &D::setVector2dScaleInvariant},
      {"P", &D::isVector2dTranslationInvariant, &D::setVector2dTranslationInvariant, &D::isVector2dTranslationInvariant,
       &D::setVector2dTranslationInvariant},
      {"V", &D::isVector3dRotationInvariant, &D::setVector3dRotationInvariant, &D::isVector3dRotationInvariant,
       &D::setVector3dRotationInvariant},
      {"V", &D::isVector3dScaleInvariant, &D::setVector3dScaleInvariant, &D::isVector3dScaleInvariant,
       &D::setVector3dScaleInvariant},
      {"V", &D::isVector3dTranslationInvariant, &D::setVector3dTranslationInvariant, &D::isVector3dTranslationInvariant,
       &D::setVector3dTranslationInvariant},
  };
  int n = 0;
  for (const Flag& f : flags) {
    // The trace number is the row's index in flags, 0 to 6.
    SCOPED_TRACE(n++);
    // Written by name and read by name, then overwritten by position and read by position. The
    // value 7 cannot be mistaken for a default, and the final 0 shows that the write by position
    // replaced it.
    EXPECT_EQ((d.*f.setByName)(s(f.name), 7), 1);
    EXPECT_EQ((d.*f.get)(s(f.name)), 7);
    EXPECT_EQ((d.*f.setAt)(0, 0), 1);
    EXPECT_EQ((d.*f.getAt)(0), 0);
    // A name without an element, and a position past the end, read 0 and set nothing.
    const std::string before = textOf(node);
    // The setters return 1 even when no element was found, so the result does not tell whether
    // anything was stored.
    EXPECT_EQ((d.*f.setByName)(s("missing"), 1), 1);
    // Each list here has a single element, so 1 is already past the end.
    EXPECT_EQ((d.*f.setAt)(1, 1), 1);
    EXPECT_EQ((d.*f.setAt)(-1, 1), 1);
    EXPECT_EQ((d.*f.get)(s("missing")), 0);
    EXPECT_EQ(textOf(node), before);
  }
}

// Reading a missing key leaves an empty node behind. Code that compares or writes out a tree after
// reading it has to expect these additions.
TEST_F(FeatureVectorDesc, ReadsCreateWhatTheyLookFor) {
  metaTreePtrT node = parse("PFEATVECDDESC");
  m3dParamFeatureVectorDoubleElementDescC e(node, 0);
  EXPECT_EQ(e.getScaleInvariant(), 0);
  EXPECT_EQ(textOf(node), textOf(parse("PFEATVECDDESC { SCALEINV }")));

  metaTreePtrT descNode = parse("PFEATVECDESC");
  m3dParamFeatureVectorDescC d(descNode, 0);
  EXPECT_EQ(d.getVector2dElementCount(), 0);
  EXPECT_EQ(d.getLongElementIndex(s("N")), -1);
  // Only the two lists asked for appear, in the order of the calls: the 2D list from the count,
  // then the integer list from the name search.
  EXPECT_EQ(textOf(descNode), textOf(parse("PFEATVECDESC { PFEATELDESCSV2 PFEATELDESCSL }")));
}

TEST_F(FeatureVectorDesc, WithoutNodeNothingIsThere) {
  m3dParamFeatureVectorDescC none;
  EXPECT_EQ(none.getDoubleElementCount(), 0);
  EXPECT_EQ(none.getStringElementCount(), 0);
  // Even the empty name finds nothing, as there is no element whose missing name could equal it.
  EXPECT_EQ(none.getVector3dElementIndex(s("")), -1);
  EXPECT_EQ(str(none.getLongElementName(0)), "");
  EXPECT_EQ(str(none.getType()), "");
  // Adding to a view without a node returns 1 as usual but stores nothing, which the count of 0
  // below confirms.
  EXPECT_EQ(none.addDoubleElement(s("A"), 1), 1);
  EXPECT_EQ(none.addLongElement(s("A")), 1);
  EXPECT_EQ(none.addVector2dElement(s("A"), 1, 1, 1), 1);
  EXPECT_EQ(none.getDoubleElementCount(), 0);
  EXPECT_EQ(none.isVector2dScaleInvariant(0), 0);
  EXPECT_EQ(none.setVector3dRotationInvariant(s("A"), 1), 1);
}

// A descriptor holds names and flags but no geometry, so both operations report 1 and leave the
// text as it was. The same is checked on a single element description, reached through the list
// node and its first child.
TEST_F(FeatureVectorDesc, ScaleAndTransformLeaveDescriptorsAlone) {
  metaTreePtrT node = parse("PFEATVECDESC { PFEATELDESCSV3 { PFEAETVECV3DESC { NAME { \"V\" } SCALEINV { 1 } } } }");
  const std::string before = textOf(node);
  m3dParamFeatureVectorDescC d(node, 0);
  matrixC4x4<double> m;
  m.setTranslation({1, 2, 3});
  EXPECT_EQ(d.scale(3), 1);
  EXPECT_EQ(d.transform(m), 1);
  m3dParamFeatureVectorVector3dElementDescC e(child(child(node, 0), 0), 0);
  EXPECT_EQ(e.scale(3), 1);
  EXPECT_EQ(e.transform(m), 1);
  EXPECT_EQ(textOf(node), before);
  // The list counter counts descriptions of its key only.
  EXPECT_EQ(m3dParamFeatureVectorDescC::countVector3dElementDescs(metaObjectC(child(node, 0), 0)), 1);
  // Applied to the 3D list, the counter for doubles finds none of its own key and gives 0.
  EXPECT_EQ(m3dParamFeatureVectorDescC::countDoubleElementDescs(metaObjectC(child(node, 0), 0)), 0);
}

}  // namespace
