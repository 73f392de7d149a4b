/*
 * Renders a small description of a part family as the brace-delimited text of a PDOC tree and runs
 * the parametric builder on it within the host fixture. A test fills docS, then build() sets the
 * pool folder, renders the text, parses it into m_tree and hands the root to build3d. The sections
 * refer to one another by zero-based position, so text() has to count entries in the order it
 * writes them. A test that needs the part while it is still open passes a function, which is
 * reached through a script callback during the build.
 */
#pragma once
// Parametric documents for the parametric builder's tests: variants (model instances) of one part
// model, its features with a value vector and a position per variant (a variant may lack a
// feature), and its attributes, written as the catalogue writes them (equal positions share one
// location entry).
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "KorvCadComm/tests/commtest.h"
#include "KorvCadWin/scriptingproxy.h"
#include "ifaces/inventor/libs/geomcore/buildParametric.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"
#include "platform/inventor/testing/part_kit.h"

namespace paramKit {

// Serves as a map key and compares exactly, so positions that differ by a rounding error get
// separate location entries.
struct posS {
  double x = 0, y = 0, z = 0;
  bool operator<(const posS& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
};

// text() indexes values by variant without a bounds check, so it needs an entry per variant, with
// nullopt for a missing one. The numbers inside an entry follow the order of elements.
struct featureS {
  std::string name, type;
  std::vector<std::string> elements;                     // double element names
  std::vector<std::optional<std::vector<double>>> values;  // per variant; none: the variant lacks it
  std::vector<posS> positions;                           // per variant; one entry: the same for all
};

struct attributeS {
  std::string name;
  std::vector<std::string> values;  // per variant
};

// Lengths are given in the document's own unit and text() does not convert them; unitBase is 1 for
// millimetres and 25.4 for inches.
struct docS {
  std::vector<std::string> variants{"A", "B", "C"};
  std::vector<featureS> features;
  std::vector<attributeS> attributes;
  double unitBase = 1.0;
  std::string selected = "B";
  std::string fileName = "block.ipt";
  std::string pool;

  std::string text() const {
    std::ostringstream o;
    // One pass over the features fills these sections side by side; they are joined at the end
    // because PMODELIS, written before PFEATS, already needs the instance numbers.
    std::ostringstream descs, vecs, locs, featis, feats;
    std::map<posS, int> locIndex;
    std::vector<std::vector<int>> variantFeatis(variants.size());
    // Numbers feature instances across all features. With variants A, B, C and a second feature
    // missing in B, the first feature gets 0, 1, 2 and the second 3, 4, so C refers to 2 and 4.
    int nextFeati = 0;
    for (size_t f = 0; f < features.size(); ++f) {
      const featureS& ft = features[f];
      descs << "PFEATVECDESC { TYPE { \"V" << f << "\" } PFEATELDESCSD { ";
      for (const auto& e : ft.elements)
        descs << "PFEATVECDDESC { NAME { \"" << e << "\" } SCALEINV { "
              << (e == "Negative" || e == "SegmentAngle" ? 1 : 0) << " } } ";
      descs << "} } ";
      feats << "PFEAT { NAME { \"" << ft.name << "\" } TYPE { \"" << ft.type << "\" } PMODELREF { 0 } PFEATIREFS { ";
      for (size_t v = 0; v < variants.size(); ++v) {
        // A missing variant uses up no number and adds no location, which keeps the references
        // dense.
        if (!ft.values[v]) continue;
        const posS p = ft.positions.size() == 1 ? ft.positions[0] : ft.positions[v];
        // Locations are numbered by first use: positions p, q, p give the references 0, 1, 0 and
        // two PLOC entries.
        if (!locIndex.count(p)) {
          const int at = static_cast<int>(locIndex.size());
          locIndex[p] = at;
          locs << "PLOC { TYPE { 2 } PLOCVALS { " << p.x << " " << p.y << " " << p.z << " } } ";
        }
        vecs << "PFEATVEC { TYPE { \"V" << f << "\" } PDELS { ";
        for (double d : *ft.values[v]) vecs << d << " ";
        vecs << "} } ";
        // The instance number doubles as the vector reference, because one PFEATVEC and one PFEATI
        // are written per pass.
        featis << "PFEATI { PFEATUREREF { " << f << " } PLOCATIONREF { " << locIndex[p] << " } PFEATUREVECTORREF { "
               << nextFeati << " } } ";
        feats << nextFeati << " ";
        variantFeatis[v].push_back(nextFeati++);
      }
      feats << "} } ";
    }
    o << "PDOC { CREAOPTS { CREAOPTSETS { CREAOPTSET { KEY { \"FileName\" } VAL { \"" << fileName
      << "\" } } CREAOPTSET { KEY { \"poolPath\" } VAL { \"" << pool << "\" } } } } ";
    o << "PMODELS { PPART { NAME { \"Block\" } PMODELIREFS { ";
    for (size_t v = 0; v < variants.size(); ++v) o << v << " ";
    o << "} PFEATREFS { ";
    for (size_t f = 0; f < features.size(); ++f) o << f << " ";
    o << "} PATTRREFS { ";
    for (size_t a = 0; a < attributes.size(); ++a) o << a << " ";
    o << "} } } PMODELIS { ";
    for (size_t v = 0; v < variants.size(); ++v) {
      o << "PPARTI { NAME { \"" << variants[v] << "\" } PMODELREF { 0 } PFEATIREFS { ";
      for (int i : variantFeatis[v]) o << i << " ";
      o << "} PATTRIREFS { ";
      // Attribute instances are numbered attribute by attribute: with three variants, attribute 1
      // of the third variant is 1 * 3 + 2 = 5. The PATTRIS loops below must keep this nesting.
      for (size_t a = 0; a < attributes.size(); ++a) o << a * variants.size() + v << " ";
      o << "} } ";
    }
    o << "} PFEATS { " << feats.str() << "} PFEATIS { " << featis.str() << "} PFEATVECDESCS { " << descs.str()
      << "} PFEATVECS { " << vecs.str() << "} PLOCS { " << locs.str() << "} PATTRS { ";
    for (size_t a = 0; a < attributes.size(); ++a) {
      o << "PATTR { NAME { \"" << attributes[a].name << "\" } PMODELREF { 0 } PATTRIREFS { ";
      for (size_t v = 0; v < variants.size(); ++v) o << a * variants.size() + v << " ";
      o << "} } ";
    }
    o << "} PATTRIS { ";
    for (size_t a = 0; a < attributes.size(); ++a)
      for (size_t v = 0; v < variants.size(); ++v)
        o << "PATTRI { PATTRIBUTEREF { " << a << " } VALUE { \"" << attributes[a].values[v] << "\" } } ";
    o << "} PDOCPREFS { UNITBASE { 1 } DESIGNUNITBASE { " << unitBase << " } ROOTMODEL { \"Block\" } SELECTEDINSTANCE { \""
      << selected << "\" } } }";
    return o.str();
  }
};

// The engine (for the option service and the callbacks) and a host.
class ParametricTest : public hostTools::buildTestC {
 protected:
  using whileOpenF = std::function<void(inventor::PartDocumentPtr&)>;
  // Builds the document into the target folder; the builder's result. `whileOpen`, when given, is
  // handed the built part after its save and before the build closes it (as a "DocAfterSave"
  // script reaches it through its system object).
  int build(docS doc, whileOpenF whileOpen = {}) {
    // Replaces whatever pool the test has set; doc is a copy, so the caller's document stays as it
    // was.
    doc.pool = m_fx->targetDir().string();
    std::string text = doc.text();
    if (whileOpen) {
      // text() writes the creation options first, so the first match is the right place and the
      // callback becomes the first option.
      const std::string at = "CREAOPTSETS { ";
      text.insert(text.find(at) + at.size(), "CREAOPTSET { KEY { \"DocAfterSave\" } VAL { \"Inspect\" } } ");
      // The registered handler reads this member when it is called, so a later build on the same
      // fixture can bring its own function.
      m_whileOpen = std::move(whileOpen);
      inspectAfterSave();
    }
    m_tree = std::make_unique<hostTools::treeC>(text);
    return InvParametric::InvParametricBuilder().build3d(m_tree->node(), m_context);
  }

  std::unique_ptr<hostTools::treeC> m_tree;

 private:
  void inspectAfterSave() {
    // The exchange class is defined once per fixture; further builds just exchange m_whileOpen.
    if (m_inspecting) return;
    m_inspecting = true;
    using namespace script_fixture;
    korvScriptClassH exchange = api().defineClass("iface.xchgservice");
    api().setCreatable(exchange, korvSCRIPT_SHARED_INSTANCE);
    addFunction(exchange, "ExecuteCallback", korvSCRIPT_CALL, 2, [this](korvScriptCallS& call) -> uint32_t {
      // The second callback argument is a collection, whose item "sysobj" is the proxy that leads
      // to the document.
      mzComVariantArrayC key;
      key.append(mzComVariantC("sysobj"));
      mzComVariantC value;
      mzComCallByName(mzComVariantGetDispatch((*call.arguments)[1]), mzComStringC("Item"), key, value);
      IDispatch* document = nullptr;
      if (!KorvCadWin::resolveScriptingProxy(mzComVariantGetDispatch(value), document) || !document) {
        ADD_FAILURE() << "no document after the save";
        return 0;
      }
      inventor::PartDocumentPtr part{inventor::DocumentPtr(document)};
      // The smart pointer holds its own reference by now, so the one received with the raw pointer
      // is given back.
      document->Release();
      // A host error becomes a test failure here instead of travelling through the script call,
      // and the 0 returned afterwards lets the build go on to close the document.
      try {
        m_whileOpen(part);
      } catch (const _com_error& e) {
        ADD_FAILURE() << "host error " << std::hex << e.Error();
      }
      return 0;
    });
  }

  whileOpenF m_whileOpen;
  bool m_inspecting = false;
};

// A null BSTR becomes an empty string; passing the length keeps embedded zero characters.
inline std::u16string str(const _bstr_t& b) { return b.GetBSTR() ? std::u16string(b.GetBSTR(), b.length()) : u""; }

}  // namespace paramKit
