// Framework exceptions: chains, appending to them and their text. Texts are engine strings, served
// by the build's install tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "KorvCore/loader/mzexception.h"

namespace {

class MzException : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 0); }
};

mzComPtrT<mzIException> make(const char* source, const char* description, mzComPtrT<mzIException> inner = {}) {
  mzComPtrT<mzIException> out;
  mzComNewException(out, source, description, inner);
  return out;
}

std::u16string chainText(const mzComPtrT<mzIException>& e) { return mzComExceptionText(e, "|").toStdWString(); }

// The sources of a chain's links, walking at most 8 links (a chain with a loop shows as 8 and more).
std::u16string sources(mzComPtrT<mzIException> e) {
  std::u16string out;
  for (int i = 0; e && i < 8; ++i) {
    mzComStringC source;
    e->getSource(source);
    out += source.toStdWString();
    mzComPtrT<mzIException> next;
    e->getInner(next);
    e = std::move(next);
  }
  return out;
}

int32_t countOf(mzIUnknown* object) {
  object->addRef();
  return object->release();
}

// An object that is no exception.
class PlainObjectC : public mzComBaseC {};

TEST_F(MzException, ChainText) {
  mzComStringC out("untouched");
  EXPECT_EQ(mzComExceptionChainText({}, out, "\n"), 1);
  EXPECT_EQ(out.toStdWString(), u"untouched");
  EXPECT_EQ(mzComExceptionText({}, "\n").toStdWString(), u"");

  const mzComPtrT<mzIException> two = make("S1", "D1", make("S2", "D2"));
  EXPECT_EQ(mzComExceptionChainText(two, out, "\n"), 0);
  EXPECT_EQ(out.toStdWString(), u"\nS1\nD1\nS2\nD2");

  EXPECT_EQ(mzComExceptionText(make("", "Empty Object"), "\n").toStdWString(), u"\n\nEmpty Object");
}

TEST_F(MzException, FieldsAndIdentity) {
  const mzComPtrT<mzIException> inner = make("Invoke", "Call on NULL object");
  const mzComPtrT<mzIException> e = make("Dispatch Call", "Empty Object", inner);
  mzComStringC text;
  int32_t code = 0;
  mzComPtrT<mzIException> got;
  EXPECT_EQ(e->getSource(text), 0);
  EXPECT_EQ(text.toStdWString(), u"Dispatch Call");
  EXPECT_EQ(e->getDescription(text), 0);
  EXPECT_EQ(text.toStdWString(), u"Empty Object");
  EXPECT_EQ(e->getCode(code), 0);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(e->getInner(got), 0);
  EXPECT_EQ(got.get(), inner.get());
  EXPECT_EQ(inner->getInner(got), 0);
  EXPECT_TRUE(got.isNull());

  mzComPtrT<mzIException> coded(static_cast<mzIException*>(mzComExceptionObjC::create(7, "Typeconversion", "x")));
  coded->getCode(code);
  EXPECT_EQ(code, 7);

  // Query answers the two interfaces of the object and nothing else.
  EXPECT_EQ(mzComPtrT<mzIUnknown>(e.get()).get(), static_cast<mzIUnknown*>(e.get()));
  mzComPtrT<mzIDispatch> dispatch(e);
  EXPECT_TRUE(dispatch.isNull());
}

TEST_F(MzException, AppendInnerAddsAtTheEndOfTheChain) {
  const mzComPtrT<mzIException> a = make("A", "a");
  EXPECT_EQ(a->appendInner(make("B", "b").get()), 0);
  EXPECT_EQ(a->appendInner(make("C", "c").get()), 0);
  EXPECT_EQ(chainText(a), u"|A|a|B|b|C|c");

  // Null and objects that are no exception leave the chain as it is.
  mzComObjPtrT<PlainObjectC> plain(new PlainObjectC);
  EXPECT_EQ(a->appendInner(plain.get()), 0);
  EXPECT_EQ(a->appendInner(nullptr), 0);
  EXPECT_EQ(chainText(a), u"|A|a|B|b|C|c");
  EXPECT_EQ(countOf(plain.get()), 1);
}

TEST_F(MzException, AppendInnerRefusesWhatWouldCloseALoop) {
  struct Case {
    const char* name;
    int appended;  // 0 the head itself, 1 and 2 its links, 3 a new exception whose inner is the head
  } cases[] = {{"itself", 0}, {"its inner", 1}, {"its last link", 2}, {"a chain into it", 3}};
  for (const Case& c : cases) {
    const mzComPtrT<mzIException> last = make("C", "c");
    const mzComPtrT<mzIException> middle = make("B", "b", last);
    const mzComPtrT<mzIException> head = make("A", "a", middle);
    const mzComPtrT<mzIException> links[] = {head, middle, last, make("X", "x", head)};
    EXPECT_EQ(head->appendInner(links[c.appended].get()), 1) << c.name;
    ASSERT_EQ(sources(head), u"ABC") << c.name;
  }
}

TEST_F(MzException, ChainIsFreedLinkByLink) {
  mzComPtrT<mzIException> inner = make("B", "b");
  mzComPtrT<mzIException> outer = make("A", "a", inner);
  EXPECT_EQ(countOf(inner.get()), 2);
  EXPECT_EQ(countOf(outer.get()), 1);
  EXPECT_EQ(outer.release(), 0);
  EXPECT_EQ(countOf(inner.get()), 1);
}

}  // namespace
