// The engine's own constant factory, attribute utilities and command manager, reached through the
// library's forwarders over their components created by name.
#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace cadproxy_test {
namespace {

// Checks three engine components against results worked out by hand. The fixture builds script
// objects with canned answers and nests them as attributes of a model. The utilities are then
// asked for lists, and objectsOf turns each list into plain pointers, so a test compares which
// objects came back and in which order, not just how many. The command manager test runs as one
// sequence on a single manager, so its later expectations depend on the registrations and removals
// before them.
class EngineServices : public CadProxyTest {
 protected:
  // A foreign attribute with fixed answers, and a model object listing the given attributes.
  mzIDispatchC attribute(const char* name, int cls, int type, bool readOnly, std::vector<mzIDispatchC> children = {}) {
    // Answers are set on a class, not on an object, so each attribute needs a class of its own;
    // the counter gives Test.Attribute1, Test.Attribute2 and so on.
    korvScriptClassH c = foreignClass(("Test.Attribute" + std::to_string(++m_classes)).c_str());
    answer(c, "GetName", 0, mzComVariantC(name));
    answer(c, "GetAttributeClass", 0, mzComVariantC(cls));
    answer(c, "GetAttributeType", 0, mzComVariantC(type));
    answer(c, "IsReadOnly", 0, mzComVariantC(readOnly));
    answer(c, "GetAttributes", 0, mzComVariantC(listOf(children)));
    return newObject(c);
  }
  int m_classes = 0;
  static mzComVariantArrayC listOf(const std::vector<mzIDispatchC>& objects) {
    mzComVariantArrayC list;
    for (const mzIDispatchC& o : objects) list.append(mzComVariantC(o.get()));
    return list;
  }
  // The pointers carry no reference and outlive the list they came from. That is enough here,
  // because they are only compared with objects the test still holds.
  static std::vector<mzIDispatch*> objectsOf(const mzComVariantArrayC& list) {
    std::vector<mzIDispatch*> out;
    for (uint32_t i = 0; i < list.size(); ++i) out.push_back(heldObject(list[i]));
    return out;
  }
};

TEST_F(EngineServices, ConstantFactoryNamesAndConstants) {
  mzComObjPtrT<cadConstantFactoryVBSC> factory(new cadConstantFactoryVBSC());
  ASSERT_TRUE(factory->getDispatch()) << "the engine offers the component";
  const pageMemC<mzComStringC> types = factory->GetModelTypes();
  ASSERT_GT(types.count(), 1);
  // Constants count from 1 in list order: types[0] must give 1 and types[1] must give 2.
  for (int32_t i = 0; i < types.count(); ++i) EXPECT_EQ(factory->GetModelTypeConstant(types[i]), i + 1);
  EXPECT_EQ(factory->GetAttributeTypeConstant(mzComStringC("string")), 3) << "names ignore case";
  EXPECT_EQ(factory->GetFeatureStatusConstant(mzComStringC("Unknown")), 0);
  // The braced list compiles only while the four members share one signature, since auto takes a
  // single pointer-to-member type from it.
  for (auto list : {&cadConstantFactoryC::GetAttributeClasses, &cadConstantFactoryC::GetAttributeTypes,
                    &cadConstantFactoryC::GetFeatureStates, &cadConstantFactoryC::GetRepresentationTypes})
    EXPECT_GT(((*factory).*list)().count(), 0);
}

TEST_F(EngineServices, AttributeUtilitiesFilterAndRecurse) {
  // Inner hangs below Colour, so only the recursive calls can reach it. The last attribute repeats
  // the name of the second in lower case but has class 2, which lets the name tests and the class
  // filter be told apart.
  const mzIDispatchC inner = attribute("Inner", 1, 3, true);
  const mzIDispatchC colour = attribute("Colour", 1, 3, false, {inner});
  const mzIDispatchC mass = attribute("Mass", 2, 2, true);
  const mzIDispatchC again = attribute("colour", 2, 3, false);
  korvScriptClassH modelClass = foreignClass("Test.Model");
  answer(modelClass, "GetObjectType", 0, mzComVariantC("cadObjectC"));
  answer(modelClass, "GetAttributes", 0, mzComVariantC(listOf({colour, mass, again})));
  ProxyPtrT<cadObjectC> model = wrapDispatchAsCadObject(newObject(modelClass));
  mzComObjPtrT<cadAttributeUtilsVBSC> utils(new cadAttributeUtilsVBSC());
  ASSERT_TRUE(utils->getDispatch());

  using V = std::vector<mzIDispatch*>;
  EXPECT_EQ(objectsOf(utils->GetAttributes(model.get())), (V{colour.get(), mass.get(), again.get()}));
  // A parent comes before its children, and the children before the parent's next sibling, so
  // Inner stands between Colour and Mass.
  EXPECT_EQ(objectsOf(utils->GetAttributesRecursive(model.get())), (V{colour.get(), inner.get(), mass.get(), again.get()}));
  // Class 1 with type 0: a zero leaves that filter open, so Colour passes although its type is 3.
  EXPECT_EQ(objectsOf(utils->GetAttributesFiltered(model.get(), 1, 0)), (V{colour.get()}));
  // Type 3 alone would leave Colour, Inner and the second colour; the final 1 keeps the read-only
  // one, Inner.
  EXPECT_EQ(objectsOf(utils->GetAttributesFilteredRecursive(model.get(), 0, 3, 1)), (V{inner.get()}));
  EXPECT_EQ(objectsOf(utils->GetAttributesByName(model.get(), mzComStringC("COLOUR"))), (V{colour.get(), again.get()}));
  EXPECT_EQ(objectsOf(utils->GetAttributesByNameFilteredRecursive(model.get(), mzComStringC("colour"), 2, 3)),
            (V{again.get()}));
  // The name matches, but Mass is read-only and the final 2 leaves read-only attributes out.
  EXPECT_EQ(objectsOf(utils->GetAttributesByNameFiltered(model.get(), mzComStringC("Mass"), 0, 0, 2)), V{});

  // A model object that cannot list its attributes fails the call with its own error.
  korvScriptClassH broken = foreignClass("Test.Broken");
  answer(broken, "GetObjectType", 0, mzComVariantC("cadObjectC"));
  api().addFailure(broken, "GetAttributes", korvSCRIPT_CALL, 0, 1, "Model", "no attributes here", 2);
  ProxyPtrT<cadObjectC> failing = wrapDispatchAsCadObject(newObject(broken));
  EXPECT_EQ(failureOf([&] { utils->GetAttributes(failing.get()); }).description, u"no attributes here");
}

TEST_F(EngineServices, CommandManagerKeepsCommandsPerRoot) {
  auto command = [&](const char* name) {
    korvScriptClassH c = foreignClass((std::string("Test.Command.") + name).c_str());
    answer(c, "GetName", 0, mzComVariantC(name));
    return wrapDispatchAsCadCommand(newObject(c));
  };
  ProxyPtrT<cadScriptingRootC> root = wrapDispatchAsCadScriptingRoot(newObject(foreignClass("Test.Root")));
  ProxyPtrT<cadScriptingRootC> other = wrapDispatchAsCadScriptingRoot(newObject(foreignClass("Test.Root2")));
  ProxyPtrT<cadCommandC> place = command("Place"), measure = command("Measure");
  mzComObjPtrT<cadCommandManagerVBST<cadCommandManagerC>> manager(new cadCommandManagerVBST<cadCommandManagerC>());
  ASSERT_TRUE(manager->getDispatch());

  EXPECT_EQ(manager->RegisterCommand(root, place), 1);
  EXPECT_EQ(manager->RegisterCommand(root, measure), 1);
  // A new object whose name differs only in case, so the 0 comes from the name and not from the
  // object being known already.
  EXPECT_EQ(manager->RegisterCommand(root, command("place")), 0) << "the first registration of a name stays";
  EXPECT_TRUE(manager->HasCommand(root, mzComStringC("PLACE")));
  EXPECT_FALSE(manager->HasCommand(other, mzComStringC("Place"))) << "another CAD instance";
  ProxyPtrT<cadCommandC> found = manager->GetCommand(root, mzComStringC("Measure"));
  ASSERT_TRUE(found);
  // Compared by the wrapped objects, so the check holds whether or not the manager hands out a new
  // forwarder.
  EXPECT_EQ(found->getDispatch().get(), measure->getDispatch().get());
  EXPECT_FALSE(manager->GetCommand(other, mzComStringC("Measure")));
  const pageMemC<mzComStringC> names = manager->GetRegisteredCommandNames(root);
  // Two names show that the refused "place" left nothing behind. Place comes first because it was
  // registered first; sorted names would begin with Measure.
  ASSERT_EQ(names.count(), 2);
  EXPECT_EQ(names[0].toStdWString(), u"Place");
  EXPECT_EQ(manager->UnregisterCommand(root, place), 1);
  EXPECT_EQ(manager->UnregisterCommand(root, place), 0);
  EXPECT_EQ(manager->GetRegisteredCommandNames(root).count(), 1);

  // A command without a name is refused with a clear error.
  korvScriptClassH nameless = foreignClass("Test.Nameless");
  answer(nameless, "GetName", 0, mzComVariantC(""));
  // Only the presence of a description is checked, so its wording can change without breaking this
  // test.
  EXPECT_FALSE(failureOf([&] { manager->RegisterCommand(root, wrapDispatchAsCadCommand(newObject(nameless))); })
                   .description.empty());
}

}  // namespace
}  // namespace cadproxy_test
