// Commands and the command manager: the forwarded Execute sequence, Clone's object answer, and the
// manager's conversions of roots, commands and names in both directions.
#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace cadproxy_test {
namespace {

class Commands : public CadProxyTest {};

TEST_F(Commands, ExecuteClearsResultsExecutesAndClearsParameters) {
  korvScriptClassH cls = foreignClass("Test.Command");
  answer(cls, "ClearResults", 0, mzComVariantC(0));
  // Only Execute answers 7 while both clearing calls answer 0, so the 7 returned below is
  // Execute's own answer and not that of the last call in the sequence.
  answer(cls, "Execute", 0, mzComVariantC(7));
  answer(cls, "ClearParameters", 0, mzComVariantC(0));
  const mzIDispatchC foreign = newObject(cls);
  // The wrap asks the object nothing. The comparison with callNames below covers the whole record,
  // so a type question here would show up in front of ClearResults.
  ProxyPtrT<cadCommandC> command = wrapDispatchAsCadCommand(foreign);
  EXPECT_EQ(command->Execute(), 7);
  const std::vector<std::string> order{"ClearResults", "Execute", "ClearParameters"};
  EXPECT_EQ(callNames(foreign.get()), order);

  // By name, a script runs the same sequence and receives Execute's answer.
  api().clearCalls();
  // The lower-case name still finds the method, and the foreign object receives the same spellings
  // as from the C++ call.
  const CallS byName = callByName(command.get(), "execute");
  int value = 0;
  EXPECT_EQ(byName.status, 0u);
  EXPECT_EQ(byName.result.getInt(value), 0);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(callNames(foreign.get()), order);
}

TEST_F(Commands, FailingStepStopsTheSequence) {
  korvScriptClassH cls = foreignClass("Test.Command");
  api().addFailure(cls, "ClearResults", korvSCRIPT_CALL, 0, 1, "Catalogue", "cannot clear", 3);
  // Execute has an answer here, so its absence from the record shows that the sequence stopped
  // after ClearResults, not that the member was missing.
  answer(cls, "Execute", 0, mzComVariantC(7));
  const mzIDispatchC foreign = newObject(cls);
  ProxyPtrT<cadCommandC> command = wrapDispatchAsCadCommand(foreign);
  const ExceptionParts p = failureOf([&] { command->Execute(); });
  EXPECT_EQ(p.description, u"cannot clear");
  EXPECT_EQ(callNames(foreign.get()), std::vector<std::string>{"ClearResults"});

  // An Execute answer that is no integer stops before ClearParameters.
  korvScriptClassH text = foreignClass("Test.Command2");
  answer(text, "ClearResults", 0, mzComVariantC(0));
  answer(text, "Execute", 0, mzComVariantC("done"));
  // Held in a variable because the forwarder in the next statement is a temporary, and the
  // object's call record is read after it is gone.
  const mzIDispatchC second = newObject(text);
  EXPECT_EQ(failureOf([&] { wrapDispatchAsCadCommand(second)->Execute(); }).source, u"Typeconversion");
  EXPECT_EQ(callNames(second.get()), (std::vector<std::string>{"ClearResults", "Execute"}));
}

TEST_F(Commands, CloneNeedsAnObjectAndOptionsMayBeEmpty) {
  korvScriptClassH cls = foreignClass("Test.Command");
  const mzIDispatchC copy = newObject(foreignClass("Test.Copy"));
  answer(cls, "MergeOptions", 1, mzComVariantC(1));
  const mzIDispatchC good = newObject(cls);
  answer(cls, "Clone", 0, mzComVariantC(copy.get()));
  // Test.Copy has no GetObjectType, which makes the general object wrap throw. Clone wraps its
  // answer directly as a command, so this object is accepted.
  ProxyPtrT<cadCommandC> cloned = wrapDispatchAsCadCommand(newObject(cls))->Clone();
  ASSERT_TRUE(cloned);
  EXPECT_EQ(cloned->getDispatch().get(), copy.get());

  korvScriptClassH empty = foreignClass("Test.NoClone");
  // An empty answer is an error for Clone, unlike the manager's GetCommand, which turns it into a
  // null handle.
  answer(empty, "Clone", 0, mzComVariantC());
  const ExceptionParts p = failureOf([&] { wrapDispatchAsCadCommand(newObject(empty))->Clone(); });
  EXPECT_EQ(p.description, u"Error convert return value in method 'Clone'");

  ProxyPtrT<cadCommandC> command = wrapDispatchAsCadCommand(good);
  EXPECT_EQ(callByName(command.get(), "MergeOptions", {mzComVariantC(5)}).status, 0u) << "no object: an empty handle";
  EXPECT_EQ(callByName(command.get(), "MergeOptions", {mzComVariantC(copy.get())}).status, 0u);
  // Index 1 is the second MergeOptions call. Clone ran on another object of the class, so this
  // record holds only the two merges: first the 5, then copy.
  EXPECT_EQ(heldObject(argumentsAt(good.get(), 1)[0]), copy.get());
}

class CommandManager : public CadProxyTest {
 protected:
  void SetUp() override {
    // The base set-up resets the script api, so it has to run before the classes and answers are
    // defined.
    CadProxyTest::SetUp();
    managerClass = foreignClass("Test.CommandManager");
    answer(managerClass, "RegisterCommand", 2, mzComVariantC(1));
    mzComVariantArrayC names;
    // The integer in the middle is no string. It must come back as an empty string in its own
    // place, so the list keeps three entries and "c" stays at index 2.
    names.append(mzComVariantC("a")).append(mzComVariantC(1)).append(mzComVariantC("c"));
    answer(managerClass, "GetRegisteredCommandNames", 1, mzComVariantC(names));
    manager = newObject(managerClass);
    forwarder = wrapDispatchAsCadCommandManager(manager);
    root = newObject(foreignClass("Test.Root"));
    command = newObject(foreignClass("Test.Command"));
  }
  korvScriptClassH managerClass = nullptr;
  // The manager's call record shows what the forwarder really sent; root and command have no
  // members and serve only as identities.
  mzIDispatchC manager, root, command;
  ProxyPtrT<cadCommandManagerC> forwarder;
};

TEST_F(CommandManager, ScriptObjectsAreWrappedAndSentAsThemselves) {
  const CallS call = callByName(forwarder.get(), "RegisterCommand", {mzComVariantC(root.get()), mzComVariantC(command.get())});
  EXPECT_EQ(call.status, 0u);
  mzComVariantArrayC sent = argumentsAt(manager.get(), 0);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(heldObject(sent[0]), root.get());
  EXPECT_EQ(heldObject(sent[1]), command.get());
  EXPECT_EQ(callCount(root.get()) + callCount(command.get()), 0u) << "wrapped without a type question";

  const pageMemC<mzComStringC> names = forwarder->GetRegisteredCommandNames(wrapDispatchAsCadScriptingRoot(root));
  ASSERT_EQ(names.count(), 3);
  EXPECT_EQ(names[0].toStdWString(), u"a");
  EXPECT_TRUE(names[1].isEmpty());
  EXPECT_EQ(names[2].toStdWString(), u"c");
  // A null root travels as an empty variant.
  forwarder->GetRegisteredCommandNames({});
  // Index 2 because RegisterCommand was call 0 and the request with a real root was call 1.
  EXPECT_TRUE(argumentsAt(manager.get(), 2)[0].isNull());
}

TEST_F(CommandManager, GetCommandGivesNullForNoneAndTheNativeObjectItself) {
  mzComObjPtrT<cadCommandVBST<cadCommandC>> native(new cadCommandVBST<cadCommandC>(command));
  addFunction(managerClass, "GetCommand", korvSCRIPT_CALL, 2, [&](korvScriptCallS& call) -> uint32_t {
    // The name is the second argument; the root travels first, even when it is null.
    mzComStringC name;
    (*call.arguments)[1].getString(name);
    *call.result = name == mzComStringC("known") ? mzComVariantC(static_cast<mzIDispatch*>(native.get())) : mzComVariantC();
    return 0;
  });
  const mzIDispatchC withHandler = newObject(managerClass);
  ProxyPtrT<cadCommandManagerC> m = wrapDispatchAsCadCommandManager(withHandler);
  EXPECT_FALSE(m->GetCommand({}, mzComStringC("unknown")));
  // The answer is already an object of this library, so the same pointer comes back instead of a
  // second forwarder around it.
  EXPECT_EQ(m->GetCommand({}, mzComStringC("known")).get(), native.get());
  const CallS none = callByName(m.get(), "GetCommand", {mzComVariantC(), mzComVariantC("unknown")});
  EXPECT_EQ(none.status, 0u);
  EXPECT_TRUE(none.result.isNull());
}

}  // namespace
}  // namespace cadproxy_test
