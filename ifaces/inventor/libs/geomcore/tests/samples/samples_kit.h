#pragma once
// The catalogue samples converted through the conversion entry into a host of the test process:
// a request dictionary as the catalogue fills it, the saved documents read back and held against
// the sample's expectations file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "KorvCadComm/korvcadcomm.h"
#include "KorvCadComm/tests/commtest.h"
#include "KorvCore/loader/proxyobj.h"
#include "ifaces/inventor/libs/geomcore/build3d.h"
#include "ifaces/inventor/libs/geomcore/invtools.h"
#include "platform/inventor/testing/host_fixture.h"
#include "samples/expectations.h"
#include "samples/samplecheck.h"

namespace samplesKit {

namespace fs = std::filesystem;

inline fs::path samplesDir() { return fs::path(KORV_SAMPLES_DIR); }
inline std::string sampleFile(const std::string& name) { return (samplesDir() / (name + ".meta")).string(); }

inline korvSamples::sampleExpectS expectationsOf(const std::string& name) {
  std::string error;
  const auto e = korvSamples::readExpectations((samplesDir() / (name + ".expect")).string(), &error);
  if (!e) ADD_FAILURE() << error;
  return e ? *e : korvSamples::sampleExpectS{};
}

// The outcome of one conversion: Start's result, "errormessage", or the exception that left it.
struct outcomeS {
  int result = -1;
  std::string errorMessage;
  bool threw = false;
  std::string thrown;
};

// The host, the engine and the request of one conversion. One at a time per process.
class conversionC {
 public:
  explicit conversionC(hostOptionsS options = {}) {
    setenv("BRELLIX", KORV_TEST_BRELLIX_DIR, 1);
    setenv("BRELLIX_NOSTARTENV", "1", 1);
    if (options.callLogCapacity < (1u << 20)) options.callLogCapacity = 1u << 20;
    m_fx = std::make_unique<hostFixtureC>(options);
  }
  hostFixtureC& fx() { return *m_fx; }

  // Converts the meta file `source` with `command` ("META3DV2", "META2DV2") offline, into the
  // fixture's target folder.
  outcomeS convert(const std::string& source, const char* command = "META3DV2") {
    m_dict = mzIDispatchC::createObject("scripting.dictionary");
    add("command", mzComVariantC(command));
    add("source", mzComVariantC(source.c_str()));
    add("target", mzComVariantC(m_fx->targetDir().string().c_str()));
    add("mode", mzComVariantC("offline"));
    outcomeS o;
    try {
      invCreation3dS ctrl;
      metaTreePtrT node = nullptr;
      mzComVariantC args{mzComPtrT<mzIUnknown>(m_dict)};
      o.result = BuildStarter::Start(args, ctrl, node);
    } catch (const proxyExecuteExceptionC& e) {
      o.threw = true;
      o.thrown = e.description.toStdString();
    } catch (const _com_error& e) {
      o.threw = true;
      o.thrown = "COM error " + std::to_string(e.Error());
    } catch (const std::exception& e) {
      o.threw = true;
      o.thrown = e.what();
    }
    o.errorMessage = entryText("errormessage");
    return o;
  }

 private:
  void add(const char* key, const mzComVariantC& value) {
    mzComVariantArrayC a;
    a.append(mzComVariantC(key));
    a.append(value);
    mzComVariantC ignored;
    mzComCallByName(m_dict, mzComStringC("Add"), a, ignored);
  }
  std::string entryText(const char* key) const {
    mzComVariantArrayC a;
    a.append(mzComVariantC(key));
    mzComVariantC exists;
    mzComCallByName(m_dict, mzComStringC("Exists"), a, exists);
    bool has = false;
    if (exists.toBool(has) != 0 || !has) return "";
    mzComVariantC value;
    mzComCallByName(m_dict, mzComStringC("Item"), a, value);
    mzComStringC text;
    if (value.toString(text) != 0) return "";
    return text.toStdString();
  }

  std::unique_ptr<hostFixtureC> m_fx;
  mzIDispatchC m_dict;
};

// Every expectation of `e` against the document saved as `file`; the saved summary shown with
// the differences.
inline void checkDocument(const korvSamples::documentExpectS& e, const fs::path& file) {
  const std::vector<std::string> wrong = korvSamples::mismatchesOf(e, file);
  std::string lines;
  for (const std::string& w : wrong) lines += "\n  " + w;
  EXPECT_TRUE(wrong.empty()) << korvSamples::summaryOf(file) << lines;
}

// Cuts the negative member of the sample's assembly into the saved part `target`, at the member's
// placement (the target's occurrence sits at the origin), as a placement does, and saves the part
// as `result`.
inline void cutNegativeMember(conversionC& c, const std::string& sample, const korvSamples::cutS& cut) {
  SCOPED_TRACE("cut into " + cut.target);
  m3dDocumentC document(metaObjectC::loadFromFile(mzComStringC(sampleFile(sample).c_str()), 0).getNode(), 1);
  ASSERT_TRUE(document.getNode());
  pageMemC<negMemberS> members;
  ASSERT_EQ(getNegativeMembers(m3dAsmC(document.getNode(), 0), members), 1);
  const inventor::ApplicationPtr app = c.fx().application();
  inventor::DocumentPtr part = app.Documents().Open(c.fx().target(cut.target).u16string(), true);
  invCreation3dS ctx = invCreation3dS::createForLocal(120);
  ctx.application = app;
  const metaTreePtrT partNode = metaObjectC(members[0].document.getNode(), 0).findChild(mzComStringC("PART"));
  ASSERT_EQ(buildNegativ3d(ctx, m3dPartC(partNode, 0), part, members[0].matrix), 1);
  part.SaveAs(c.fx().target(cut.result).u16string(), false);
  part.Close(true);
}

// Converts the sample, makes its cuts and holds every document it names against its expectations.
inline void convertAndCheck(const std::string& sample, const char* command = "META3DV2") {
  SCOPED_TRACE(sample);
  conversionC c;
  const korvSamples::sampleExpectS expect = expectationsOf(sample);
  ASSERT_FALSE(expect.documents.empty());
  // A drawing is inserted into the active drawing document, which the user saves.
  const bool drawing = std::string(command) == "META2DV2";
  if (drawing) c.fx().application().Documents().Add(12292, u"", true);
  const outcomeS o = c.convert(sampleFile(sample), command);
  ASSERT_FALSE(o.threw) << o.thrown;
  ASSERT_EQ(o.result, 1) << o.errorMessage;
  if (drawing)
    inventor::DocumentPtr(c.fx().application().ActiveDocument())
        .SaveAs(c.fx().target(expect.documents[0].file).u16string(), false);
  for (const korvSamples::cutS& cut : expect.cuts) cutNegativeMember(c, sample, cut);
  for (const auto& d : expect.documents) checkDocument(d, c.fx().target(d.file));
}

}  // namespace samplesKit
