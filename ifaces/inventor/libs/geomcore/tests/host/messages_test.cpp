// The host's error report read through the engine's XML component.
#include <gtest/gtest.h>

#include <string>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/korvcadcommui.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "ifaces/inventor/libs/geomcore/tests/host/tools_env.h"
#include "platform/inventor/testing/host_fixture.h"

namespace {

std::string messages(const char* xml) { return messagesFromXmlText(mzComStringC(xml)).toStdString(); }

TEST(HostErrorMessages, EveryTagsMessageDepthFirstParentsFirst) {
  // The second child of a child (C2) and the later children of a grandchild (D2) count too.
  EXPECT_EQ(messages("<Report Message=\"A\">"
                     "<Item Message=\"B\"><Sub Message=\"C1\"><Leaf Message=\"D1\"/><Leaf Message=\"D2\"/></Sub>"
                     "<Sub Message=\"C2\"/></Item>"
                     "<Item Message=\"E\"/></Report>"),
            "A\nB\nC1\nD1\nD2\nC2\nE\n");
  // An empty or missing message adds nothing, not even a line feed; entities are resolved.
  EXPECT_EQ(messages("<Report><Item Message=\"\"><Sub Message=\"x &lt; 1 &amp; y\"/></Item><Item Other=\"z\"/></Report>"),
            "x < 1 & y\n");
  EXPECT_EQ(messages("<Report Message=\"only\"/>"), "only\n");
}

TEST(HostErrorMessages, EachTagIteratesItsOwnChildrenByName) {
  const mzIDispatchC file = createXmlFile();
  ASSERT_TRUE(file);
  EXPECT_EQ(xmlReadFromString(file, mzComStringC("<R><A Message=\"a1\"><X/></A><B/><A Message=\"a2\"/></R>")), 1);
  const mzIDispatchC root = xmlData(file);
  const mzIDispatchC first = xmlStartTagIteration(root, mzComStringC("A"));
  ASSERT_TRUE(first);
  EXPECT_TRUE(xmlStartTagIteration(first, mzComStringC("")));  // the child's own iteration
  EXPECT_FALSE(xmlIterateTags(first));
  const mzIDispatchC second = xmlIterateTags(root);  // the root's goes on past B
  ASSERT_TRUE(second);
  EXPECT_EQ(collectMessages(second).toStdString(), "a2\n");
  EXPECT_FALSE(xmlIterateTags(root));
  EXPECT_FALSE(xmlGetAttribute(second, mzComStringC("message")));  // attribute names are exact
}

TEST(HostErrorMessages, ANonDocumentGivesNoMessages) {
  for (const char* bad : {"", "not xml", "<Report Message=\"A\">", "<a Message=\"A\"></b>", "<a/><b/>",
                          "<a Message=\"&bogus;\"/>"})
    EXPECT_EQ(messages(bad), "") << bad;
}

TEST(HostErrorMessages, ADeepReportIsWalkedWithoutRecursion) {
  // 20,000 nested tags, each with its level as message.
  constexpr int kDepth = 20000;
  std::string xml, expected;
  for (int i = 0; i < kDepth; ++i) {
    xml += "<T Message=\"" + std::to_string(i) + "\">";
    expected += std::to_string(i) + "\n";
  }
  for (int i = 0; i < kDepth; ++i) xml += "</T>";
  EXPECT_EQ(messages(xml.c_str()), expected);
}

TEST(HostErrorMessages, TheHostsReportOrTheFallbackText) {
  hostFixtureC fx;
  inventor::ErrorManagerPtr report = fx.application().ErrorManager();
  report.putLastMessage(u"<Errors><Error Message=\"Sketch 1 is open\"/><Error Message=\"Extrusion 2 failed\"/></Errors>");
  EXPECT_EQ(hostErrorMessages(report).toStdString(), "Sketch 1 is open\nExtrusion 2 failed\n");
  report.putLastMessage(u"<Errors/>");
  const mzComStringC fallback = hostErrorMessages(report);
  EXPECT_FALSE(fallback.isEmpty()) << "no translation service";
  EXPECT_EQ(fallback, KorvCadComm::translateResourceText(mzComStringC("Msg_3dExport_001"), KorvCadComm::getContextName()));
}

}  // namespace
