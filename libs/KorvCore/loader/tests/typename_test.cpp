// Component class names of types: the run-time type name reduced to the bare class name, or to
// the template name with a bare last argument, computed once per type.
#include <gtest/gtest.h>

#include <string>

#include "KorvCore/loader/mzengine.h"
#include "engine_fixture.h"

using namespace engine_fixture;

// Checks how run-time type names are shortened, first on literal strings and then on real types
// looked up through the engine. The empty types exist just for their names, so renaming one or
// moving it to another namespace changes the expected texts. The engine test also reads the lookup
// cache's counter, which ties its result to the number of distinct types named before that point.
struct PlainStruct {};
class PlainClass {};
namespace korvOuter {
namespace korvInner {
class NestedClass {};
struct NestedStruct {};
}  // namespace korvInner
template <class T>
class Holder {};
template <class A, class B>
struct Pair {};
}  // namespace korvOuter

namespace {

TEST(ComTypeName, ReducesRunTimeTypeNames) {
  struct CaseS {
    const char* runTimeName;
    const char* className;
  };
  // The template's own namespace survives when an argument is qualified but goes when none is:
  // Holder of NestedClass keeps korvOuter, while Holder<int> loses it.
  const CaseS cases[] = {
      {"class PlainClass", "PlainClass"},
      {"struct PlainStruct", "PlainStruct"},
      {"class korvOuter::korvInner::NestedClass", "NestedClass"},
      {"class korvOuter::Holder<class korvOuter::korvInner::NestedClass>", "korvOuter::Holder<NestedClass>"},
      {"class Holder<class A::B const *>", "Holder<B*>"},
      // Only the last argument is kept when it is qualified.
      {"struct korvOuter::Pair<int, class korvOuter::korvInner::NestedClass>", "korvOuter::Pair<NestedClass>"},
      {"struct korvOuter::Pair<class korvOuter::korvInner::NestedClass, int>", "korvOuter::Pair<NestedClass,int>"},
      {"class korvOuter::Holder<int>", "Holder<int>"},
      {"int", "int"},
      {"", ""},
  };
  for (const CaseS& c : cases) EXPECT_EQ(mzComClassNameOfTypeName(c.runTimeName), c.className) << c.runTimeName;
}

TEST(ComTypeName, NamesTypesOnceEach) {
  runWithEngine([] {
    CHILD_CHECK(mzComTypeName<PlainStruct>().toStdString() == "PlainStruct");
    CHILD_CHECK(mzComTypeName<PlainClass>().toStdString() == "PlainClass");
    CHILD_CHECK(mzComTypeName<korvOuter::korvInner::NestedClass>().toStdString() == "NestedClass");
    CHILD_CHECK(mzComTypeName<korvOuter::korvInner::NestedStruct>().toStdString() == "NestedStruct");
    CHILD_CHECK(mzComTypeName<korvOuter::Holder<korvOuter::korvInner::NestedClass>>().toStdString() ==
                "korvOuter::Holder<NestedClass>");
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    CHILD_CHECK((mzComTypeName<korvOuter::Pair<int, korvOuter::korvInner::NestedStruct>>().toStdString() ==
                 "korvOuter::Pair<NestedStruct>"));
    const int32_t computed = mzComTypeLookupCache::instance().computed();
    // Six distinct types were named above, so a type added there changes this number. The two
    // repeats below, one through typeid, must leave it at 6.
    CHILD_CHECK(computed == 6);
    CHILD_CHECK(mzComTypeName<korvOuter::korvInner::NestedClass>().toStdString() == "NestedClass");
    CHILD_CHECK(mzComTypeName(typeid(PlainClass)).toStdString() == "PlainClass");
    CHILD_CHECK(mzComTypeLookupCache::instance().computed() == computed);
  });
}

}  // namespace
