// Run-time classes: instances made from definitions (kinds, defaults, arrays, class values, bases),
// derivation, base-instance and property searches, and cyclic definitions from outside documents.
#include <string>
#include <vector>

#include "../../metaread/tests/metatest.h"
#include "KorvMetaApi/metaread/metaleaf.h"
#include "KorvMetaApi/model3d/mrcclass.h"
#include "m3dtest.h"

using namespace metatest;

namespace {

using namespace m3dtest;

// Turns class definitions into instance trees and checks how those trees are searched and edited.
// createRCClassInstance() looks a class up by name and mirrors its properties, nesting an instance
// for each class value and for each base class it takes over. The created instance owns its node,
// while instances found inside it are views that do not. Searches go through an instance's own
// properties first and then through its bases, which is why a derived value hides an inherited
// one. The definition trees are parsed from text and may list undefined or cyclic bases, and
// creation has to end for these too.
class RCClass : public MetaTest {};

// Goes to the tree directly instead of through the typed accessors, some of which create the child
// they are asked to read.
bool hasChild(metaTreePtrT parent, const char* key) { return childByKey(parent, key) != nullptr; }
// The keys of the node's children, separated by spaces.
std::string childKeys(metaTreePtrT node) { return chainNames(metaTreeGetFirstChild(node)); }

// Pt {X = 1.5}; Base {L = 1, Maker = "M"}; Derived : Base, Pt (modifier 1), Missing (undefined)
// {L = 2, S, C of Pt, A of doubles, one child of another key}; Top : Derived; Arr with an array of
// Pt values and an array of an unknown element kind.
const char* kDefinitions =
    "DEFS {"
    " RCCDEF { NAME { \"Pt\" } RCDPL { RCDPD { NAME { \"X\" } DEFVALUE { 1.5 } } } }"
    " RCCDEF { NAME { \"Base\" } RCDPL { RCDPD { NAME { \"L\" } DEFVALUE { 1 } }"
    "                                  RCDPS { NAME { \"Maker\" } DEFVALUE { \"M\" } } } }"
    " RCCDEF { NAME { \"Derived\" }"
    "   RCDPL { RCDPD { NAME { \"L\" } DEFVALUE { 2 } } RCDPS { NAME { \"S\" } }"
    "           RCDPCLASS { NAME { \"C\" } CLNM { \"Pt\" } }"
    "           RCDPA { NAME { \"A\" } TYPE { \"RCDPD\" } RCDPAP { RCDPD { NAME { \"A0\" } DEFVALUE { 3 } } } }"
    "           NOTE { NAME { \"N\" } } }"
    "   RCBL { RCBE { NAME { \"Base\" } RCIM { 0 } } RCBE { NAME { \"Pt\" } RCIM { 1 } }"
    "          RCBE { NAME { \"Missing\" } } } }"
    " RCCDEF { NAME { \"Top\" } RCBL { RCBE { NAME { \"Derived\" } } } }"
    " RCCDEF { NAME { \"Arr\" } RCDPL {"
    "   RCDPA { NAME { \"Pts\" } TYPE { \"RCDPCLASS\" } SUBTYPE { \"Pt\" }"
    "           RCDPAP { RCDPCLASS { NAME { \"P0\" } CLNM { \"Pt\" } }"
    "                    RCDPCLASS { NAME { \"P1\" } CLNM { \"Pt\" } } } }"
    "   RCDPA { NAME { \"Odd\" } TYPE { \"RCDPX\" } SUBTYPE { \"Pt\" } } } }"
    " RCCDEF { NAME { \"Pt\" } RCDPL { RCDPD { NAME { \"Shadowed\" } } } }"
    "}";

// Keeps the order of the array, so a comparison checks the order in which properties were
// collected as well as which ones.
std::vector<std::string> names(pageMemC<mRCClassInstancePropertyC>& properties) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < properties.count(); ++i) out.push_back(str(properties[i].getName()));
  return out;
}

TEST_F(RCClass, InstanceMirrorsDefinitionKindForKindWithBases) {
  const mRCClassDefinitionsC defs(parse(kDefinitions), 0);
  mRCClassInstanceC instance;
  ASSERT_TRUE(createRCClassInstance(defs, s("Derived"), instance));
  EXPECT_TRUE(instance.isOwned());
  // The new instance stands free: it is not attached to the definitions or to any other tree.
  EXPECT_EQ(metaTreeGetParent(instance.getNode()), nullptr);
  EXPECT_EQ(str(instance.getName()), "Derived");

  mRCClassInstancePropertiesC values = instance.getProperties();
  ASSERT_EQ(childKeys(values.getNode()), "RCIPD RCIPS RCIPCLASS RCIPA");  // NOTE has no counterpart
  EXPECT_EQ(str(values.getProperty(0).getName()), "L");
  // The value comes from the default of Derived's own "L"; Base defines "L" as 1, and that stays
  // in the nested base instance.
  EXPECT_EQ(mRCClassInstanceDoublePropertyC(values.getProperty(0), 0).getValue(), 2);
  EXPECT_EQ(str(values.getProperty(1).getName()), "S");
  // The definition gives "S" no default, so the instance reads as an empty string.
  EXPECT_EQ(str(mRCClassInstanceStringPropertyC(values.getProperty(1), 0).getValue()), "");

  mRCClassInstanceClassPropertyC point(values.getProperty(2), 0);
  EXPECT_EQ(str(point.getName()), "C");
  // A class value holds a complete instance of the class named in CLNM, filled with that class's
  // defaults, here X = 1.5.
  mRCClassInstanceC pointValue = point.getInstance();
  EXPECT_EQ(str(pointValue.getName()), "Pt");
  EXPECT_EQ(mRCClassInstanceDoublePropertyC(pointValue.findProperty(s("X"), true), 0).getValue(), 1.5);

  mRCClassInstanceArrayPropertyC array(values.getProperty(3), 0);
  // The element kind is translated along with the property, from RCDPD in the definition to RCIPD
  // in the instance. SUBTYPE names the class of class elements, so an array of doubles has none.
  EXPECT_EQ(str(array.getType()), "RCIPD");
  EXPECT_FALSE(hasChild(array.getNode(), "SUBTYPE"));
  mRCClassInstanceArrayDataC elements = array.getArrayData();
  ASSERT_EQ(elements.count(), 1);
  EXPECT_EQ(mRCClassInstanceDoublePropertyC(elements.getProperty(0), 0).getValue(), 3);

  // Base (modifier 0) only: Pt has modifier 1 and Missing is not defined.
  mRCClassInstanceBaseClassesC bases = instance.getBaseClasses();
  ASSERT_EQ(bases.count(), 1);
  EXPECT_EQ(str(bases.get(0).getName()), "Base");
  EXPECT_EQ(childKeys(bases.get(0).getProperties().getNode()), "RCIPD RCIPS");
  EXPECT_FALSE(bases.get(0).hasBaseClasses());

  // Instantiating again appends: nothing is removed first.
  mRCClassDefinitionC derived = mRCClassDefinitionC::findByName(defs, s("Derived"));
  instance.instantiate(derived, defs);
  // The first pass made 4 properties and 1 base, and the second adds as many again, giving 8 and
  // 2. A caller who wants a fresh instance has to start from an empty one.
  EXPECT_EQ(values.count(), 8);
  EXPECT_EQ(instance.getBaseClasses().count(), 2);
}

TEST_F(RCClass, ArraysOfClassValuesAndUnknownElementKinds) {
  const mRCClassDefinitionsC defs(parse(kDefinitions), 0);
  mRCClassInstanceC instance;
  ASSERT_TRUE(createRCClassInstance(defs, s("Arr"), instance));
  mRCClassInstancePropertiesC values = instance.getProperties();
  ASSERT_EQ(values.count(), 2);

  mRCClassInstanceArrayPropertyC points(values.getProperty(0), 0);
  // For class elements the kind is translated to its instance counterpart, while SUBTYPE keeps the
  // class name unchanged.
  EXPECT_EQ(str(points.getType()), "RCIPCLASS");
  EXPECT_EQ(str(points.getSubType()), "Pt");
  mRCClassInstanceArrayDataC elements = points.getArrayData();
  ASSERT_EQ(childKeys(elements.getNode()), "RCIPCLASS RCIPCLASS");
  mRCClassInstanceC second = mRCClassInstanceClassPropertyC(elements.getProperty(1), 0).getInstance();
  EXPECT_EQ(str(second.getName()), "Pt");
  EXPECT_TRUE(second.findProperty(s("X"), true).isValid());  // the first "Pt" definition wins
  EXPECT_FALSE(second.findProperty(s("Shadowed"), true).isValid());

  mRCClassInstanceArrayPropertyC odd(values.getProperty(1), 0);
  EXPECT_EQ(str(odd.peekName()), "Odd");
  // "RCDPX" has no instance counterpart, so the type stays empty and the subtype is left out
  // although the definition has one. The property itself is kept under its name.
  EXPECT_EQ(str(odd.getType()), "");
  EXPECT_FALSE(hasChild(odd.getNode(), "SUBTYPE"));
}

TEST_F(RCClass, CreateFailsForUnknownClassAndReplacesAnOwnedNode) {
  const mRCClassDefinitionsC defs(parse(kDefinitions), 0);
  metaTreePtrT held = parse("RCCINS { NAME { \"Kept\" } }");
  // This instance is a view of a node that belongs to the parsed tree, so it must not be released
  // through it.
  mRCClassInstanceC out(held, 0);
  EXPECT_FALSE(createRCClassInstance(defs, s("Nope"), out));
  EXPECT_FALSE(createRCClassInstance(mRCClassDefinitionsC(), s("Pt"), out));
  // A failed creation leaves the output as it was, both the node it refers to and the fact that it
  // does not own it.
  EXPECT_EQ(out.getNode(), held);
  EXPECT_FALSE(out.isOwned());

  mRCClassInstanceC owner = newRCClassInstance(1);
  // Kept only to compare addresses; the node is released by the next call and must not be read
  // afterwards.
  const metaTreePtrT before = owner.getNode();
  ASSERT_TRUE(createRCClassInstance(defs, s("Pt"), owner));  // the old node is released (leak check)
  EXPECT_NE(owner.getNode(), before);
  EXPECT_EQ(str(owner.getName()), "Pt");
}

TEST_F(RCClass, FindPropertyCollectAndFindBaseThroughTheHierarchy) {
  const mRCClassDefinitionsC defs(parse(kDefinitions), 0);
  mRCClassInstanceC top;
  ASSERT_TRUE(createRCClassInstance(defs, s("Top"), top));
  mRCClassInstanceC derived = top.findBaseInstance(s("Derived"));
  ASSERT_TRUE(derived.isValid());
  // The result is a view into the tree owned by top, so it is usable only as long as top holds
  // that tree.
  EXPECT_FALSE(derived.isOwned());

  // Own properties win over the base's; the case flag decides about "l".
  EXPECT_EQ(mRCClassInstanceDoublePropertyC(derived.findProperty(s("l"), false), 0).getValue(), 2);
  EXPECT_FALSE(derived.findProperty(s("l"), true).isValid());
  // "Maker" is defined two levels up, so the search has to pass from Top through Derived to Base.
  EXPECT_EQ(str(mRCClassInstanceStringPropertyC(top.findProperty(s("MAKER"), false), 0).getValue()), "M");
  // A class name is not a property name, even when that class is one of the bases.
  EXPECT_FALSE(top.findProperty(s("Derived"), false).isValid());

  // findBaseInstance: itself, a base of a base inside the base's "RCCIBC", or nothing.
  EXPECT_EQ(top.findBaseInstance(s("Top")).getNode(), top.getNode());
  mRCClassInstanceC base = top.findBaseInstance(s("Base"));
  ASSERT_TRUE(base.isValid());
  // The parent of the found node is the RCCIBC list, and the parent of that list is the Derived
  // instance.
  EXPECT_EQ(metaTreeGetParent(metaTreeGetParent(base.getNode())), derived.getNode());
  // Derived lists "Pt" as a base with modifier 1, which creates no base instance, so there is
  // nothing to find.
  EXPECT_FALSE(top.findBaseInstance(s("Pt")).isValid());
  // An instance without a node must not match, even when the name searched for is empty.
  EXPECT_FALSE(mRCClassInstanceC().findBaseInstance(s("")).isValid());

  // The stop names the class where the walk up the hierarchy ends, and includeStop decides whether
  // that class's own properties are still taken. An empty stop walks the whole hierarchy.
  struct Case {
    const char* stop;
    bool includeStop;
    std::vector<std::string> expected;
  };
  // Top has no properties of its own, so the lists begin with those of Derived. Excluding Base
  // drops only "Maker", because its "L" is already hidden by the derived one.
  const std::vector<Case> cases = {
      {"", true, {"L", "S", "C", "A", "Maker"}},  // one L, the derived one
      {"Base", false, {"L", "S", "C", "A"}},
      {"Base", true, {"L", "S", "C", "A", "Maker"}},
      {"Derived", true, {"L", "S", "C", "A"}},  // the stop class's bases are not visited
      {"Top", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stop) + (c.includeStop ? " included" : " excluded"));
    pageMemC<mRCClassInstancePropertyC> collected;
    top.collectProperties(collected, s(c.stop), c.includeStop);
    EXPECT_EQ(names(collected), c.expected);
  }
  pageMemC<mRCClassInstancePropertyC> collected;
  top.collectProperties(collected);
  ASSERT_EQ(collected.count(), 5);
  EXPECT_EQ(mRCClassInstanceDoublePropertyC(collected[0], 0).getValue(), 2);
  // Names already in the array hide properties too.
  collected.truncate();
  collected.add(mRCClassInstancePropertyC(base.getProperties().getProperty(0)));
  derived.collectProperties(collected);
  EXPECT_EQ(names(collected), (std::vector<std::string>{"L", "S", "C", "A", "Maker"}));
  // The value is still 1, from the "L" of Base that was put in beforehand; the 2 from Derived was
  // skipped because the name was taken.
  EXPECT_EQ(mRCClassInstanceDoublePropertyC(collected[0], 0).getValue(), 1);
}

TEST_F(RCClass, IsDerivedFromFollowsDefinedEntriesOnly) {
  const mRCClassDefinitionsC defs(parse(kDefinitions), 0);
  struct Case {
    const char* cls;
    const char* base;
    bool derived;
  };
  // Top reaches Base by way of Derived. "Missing" is listed as a base but has no definition, so it
  // does not count, and a class outside a cycle is not derived from itself.
  const Case cases[] = {
      {"Derived", "Base", true}, {"Derived", "Pt", true},  // modifiers do not count
      {"Derived", "Missing", false}, {"Derived", "Derived", false}, {"Top", "Base", true},
      {"Top", "Top", false},     {"Base", "Derived", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " : " + c.base);
    EXPECT_EQ(mRCClassDefinitionC::findByName(defs, s(c.cls)).isDerivedFrom(defs, s(c.base)), c.derived);
  }
  // A definition without a node has no bases, so the answer is false.
  EXPECT_FALSE(mRCClassDefinitionC().isDerivedFrom(defs, s("Base")));
}

TEST_F(RCClass, CyclicDefinitionsEnd) {
  // A : B and B : A; A has a value of its own class; B has an array of B values; Self : Self.
  const mRCClassDefinitionsC defs(parse(
      "DEFS {"
      " RCCDEF { NAME { \"A\" } RCDPL { RCDPCLASS { NAME { \"Next\" } CLNM { \"A\" } } }"
      "          RCBL { RCBE { NAME { \"B\" } } } }"
      " RCCDEF { NAME { \"B\" } RCDPL { RCDPA { NAME { \"Items\" } TYPE { \"RCDPCLASS\" } SUBTYPE { \"B\" }"
      "                                        RCDPAP { RCDPCLASS { NAME { \"I0\" } CLNM { \"B\" } } } } }"
      "          RCBL { RCBE { NAME { \"A\" } } } }"
      " RCCDEF { NAME { \"Self\" } RCBL { RCBE { NAME { \"Self\" } } } }"
      "}"),
                                  0);
  mRCClassInstanceC a;
  ASSERT_TRUE(createRCClassInstance(defs, s("A"), a));
  // Where a class recurs on its own path it is left out: a class value with its name only, no
  // base-class instance.
  metaTreePtrT next = a.getProperties().getProperty(0).getNode();
  // Without this cut, each A would hold another A as its "Next" value and creation would not end.
  EXPECT_EQ(childKeys(next), "NAME");
  ASSERT_EQ(a.getBaseClasses().count(), 1);
  mRCClassInstanceC b = a.getBaseClasses().get(0);
  EXPECT_EQ(str(b.getName()), "B");
  // B lists A as its base, but A is already being built on this path, so the chain stops here.
  EXPECT_FALSE(b.hasBaseClasses());
  mRCClassInstanceArrayPropertyC items(b.getProperties().getProperty(0), 0);
  // The same rule applies to array elements: "I0" is a B inside a B, so it keeps its name and gets
  // no nested instance.
  EXPECT_EQ(childKeys(items.getArrayData().getProperty(0).getNode()), "NAME");

  mRCClassInstanceC self;
  ASSERT_TRUE(createRCClassInstance(defs, s("Self"), self));
  EXPECT_FALSE(self.hasBaseClasses());

  // Here the answer is true because the bases lead from A through B back to A.
  EXPECT_TRUE(mRCClassDefinitionC::findByName(defs, s("A")).isDerivedFrom(defs, s("A")));
  // No class is called "Z", so the search goes around the whole cycle and has to notice that it is
  // back where it started.
  EXPECT_FALSE(mRCClassDefinitionC::findByName(defs, s("A")).isDerivedFrom(defs, s("Z")));
  EXPECT_TRUE(mRCClassDefinitionC::findByName(defs, s("Self")).isDerivedFrom(defs, s("Self")));
  EXPECT_FALSE(mRCClassDefinitionC::findByName(defs, s("Self")).isDerivedFrom(defs, s("Z")));
}

TEST_F(RCClass, AccessorsTestsAndListOperations) {
  metaTreePtrT def = parse(
      "RCCDEF { NAME { \"K\" } RCDPL { RCDPD { NAME { \"D\" } } }"
      " RCBL { RCBE { NAME { \"P\" } RCIM { 0 } } RCBE { NAME { \"Q\" } } RCBE { NAME { \"R\" } RCIM { 2 } } } }");
  mRCClassDefinitionC definition(def, 0);
  EXPECT_TRUE(mRCClassDefinitionC::isClassDefinition(definition));
  EXPECT_FALSE(mRCClassDefinitionC::isClassDefinition(mRCClassDefinitionC()));
  EXPECT_FALSE(mRCClassDefinitionC::isClassDefinition(metaObjectC(parse("~ { 1 }"), 0)));

  mRCClassDefinitionPropertyC property = definition.getProperties().getProperty(0);
  EXPECT_TRUE(property.isDouble());
  EXPECT_FALSE(property.isString() || property.isClass() || property.isArray());
  // There is no DEFVALUE to read, so the result is 0, and the read itself adds the empty child
  // that the next check finds. The two checks depend on this order.
  EXPECT_EQ(mRCClassDefinitionDoublePropertyC(property, 0).getDefaultValue(), 0);
  EXPECT_EQ(childKeys(property.getNode()), "NAME DEFVALUE");  // left an empty "DEFVALUE"
  // Preset to true so that the check below shows the failed lookup really writes the flag.
  bool found = true;
  EXPECT_FALSE(definition.getProperties().getProperty(1, &found).isValid());
  EXPECT_FALSE(found);

  // A missing modifier reads as 0 (and is created by the read), like an explicit 0.
  mRCBaseClassDefinitionEntriesC entries = definition.getBaseClassEntries();
  ASSERT_EQ(entries.count(), 3);
  const int32_t modifiers[] = {0, 0, 2};
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(entries.get(i).getItemModifier().get(), modifiers[i]);
  // This has to follow the loop above, because it is the read there that creates the child for the
  // second entry.
  EXPECT_TRUE(hasChild(entries.getNodeAt(1), "RCIM"));

  // appendPropertyWithKey always appends; appendInstance adds a nested instance.
  mRCClassInstanceC instance = newRCClassInstance(1);
  mRCClassInstancePropertiesC values = instance.getProperties();
  // The same key is appended twice on purpose: a call that reused an existing property would leave
  // only one child.
  values.appendPropertyWithKey(s("RCIPS"));
  values.appendPropertyWithKey(s("RCIPS"));
  EXPECT_EQ(childKeys(values.getNode()), "RCIPS RCIPS");
  // A property list without a node has nowhere to append, so an invalid property comes back.
  EXPECT_FALSE(mRCClassInstancePropertiesC().appendPropertyWithKey(s("RCIPS")).isValid());
  EXPECT_TRUE(mRCClassInstanceC::isClassInstance(instance.getBaseClasses().appendInstance()));
  EXPECT_EQ(instance.getBaseClasses().count(), 1);
}

TEST_F(RCClass, SetInstanceAndSetBaseClassesReplaceWithCopies) {
  metaTreePtrT source = parse("RCCINS { NAME { \"Src\" } RCIPL { RCIPD { NAME { \"V\" } VALUE { 4 } } } }");
  mRCClassInstanceC instance = newRCClassInstance(1);
  mRCClassInstanceClassPropertyC value(instance.getProperties().appendPropertyWithKey(s("RCIPCLASS")), 0);

  // An invalid source is turned away before the RCCINS child is created, so the property stays
  // empty.
  value.setInstance(mRCClassInstanceC());  // nothing, not even the child
  EXPECT_FALSE(hasChild(value.getNode(), "RCCINS"));
  // Reading the instance creates the missing child, which gives the next call something to
  // replace.
  value.getInstance().setName(s("Old"));
  value.setInstance(mRCClassInstanceC(source, 0));
  // Equal text on a different node shows that the content was copied and not moved or linked.
  EXPECT_EQ(textOf(value.getInstance().getNode()), textOf(source));
  EXPECT_NE(value.getInstance().getNode(), source);  // the source stays the caller's
  // Source and target are the same node here, so removing the old child before copying would
  // destroy what is to be copied.
  value.setInstance(value.getInstance());            // its own child: nothing
  EXPECT_EQ(textOf(value.getInstance().getNode()), textOf(source));

  metaTreePtrT bases = parse("RCCIBC { RCCINS { NAME { \"B1\" } } RCCINS { NAME { \"B2\" } } }");
  // One base is added beforehand, so a final count of 2 shows that the old list was replaced;
  // appending would give 3.
  instance.getBaseClasses().appendInstance();
  instance.setBaseClasses(mRCClassInstanceBaseClassesC(bases, 0));
  ASSERT_EQ(instance.getBaseClasses().count(), 2);
  EXPECT_EQ(str(instance.getBaseClasses().get(1).getName()), "B2");
}

}  // namespace
