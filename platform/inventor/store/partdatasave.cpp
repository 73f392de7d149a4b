// The <partData> element of the save form: writer and reader.
#include "platform/inventor/store/partdatasave.h"

#include <cstdio>
#include <pugixml.hpp>
#include <sstream>

#include "platform/inventor/store/vectext.h"

namespace {

// Turns a part model's assets, coordinate systems, iMates and annotations into XML text, and
// parses such text into plain records. On the way out, hostPartDataXml replaces internal ids by
// names, looking them up in the model as it walks the lists. On the way in, hostParsePartData
// needs no model: the names stay strings, and linking them to objects is left to the caller. The
// element and attribute names are the contract between the two functions, so a change on one side
// needs the same change on the other.
const char* entityName(hostEntityRefS::kindE k) {
  switch (k) {
    case hostEntityRefS::kindE::face: return "face";
    case hostEntityRefS::kindE::edge: return "edge";
    case hostEntityRefS::kindE::workPlane: return "workPlane";
    case hostEntityRefS::kindE::workAxis: return "workAxis";
    case hostEntityRefS::kindE::workPoint: return "workPoint";
    case hostEntityRefS::kindE::point: return "point";
    case hostEntityRefS::kindE::none: break;
  }
  return "none";
}

// An id with no work feature behind it gives an empty name, so the caller still writes its
// attribute, only without text.
std::string workName(const hostPartModelC& m, hostIdT id) {
  const hostWorkFeatureS* w = m.workFeature(id);
  return w ? w->name : std::string();
}

// Which attributes appear depends on the entity's kind: a face with key 7 is written as
// entity="face" key="7", a work plane with its name in ref, and a bare point with its coordinates.
// The `at` position is added for whichever kind has one.
void writeIntent(const hostPartModelC& m, pugi::xml_node parent, const hostIntentS& intent) {
  pugi::xml_node n = parent.append_child("intent");
  const hostEntityRefS& e = intent.entity;
  n.append_attribute("entity") = entityName(e.kind);
  if (e.kind == hostEntityRefS::kindE::face || e.kind == hostEntityRefS::kindE::edge) n.append_attribute("key") = e.key;
  if (e.work) n.append_attribute("ref") = workName(m, e.work).c_str();
  if (e.kind == hostEntityRefS::kindE::point) n.append_attribute("point") = hostVec3Text(e.point).c_str();
  if (intent.at) n.append_attribute("at") = hostVec3Text(*intent.at).c_str();
}

// Filled by position, so the order here must follow the fields of intentS: entity, ref, key. An
// absent attribute gives an empty string or key 0.
hostSavedPartDataS::intentS readIntent(pugi::xml_node n) {
  return {n.attribute("entity").as_string(), n.attribute("ref").as_string(), n.attribute("key").as_uint()};
}

}  // namespace

// Linear search; with duplicate names the first asset wins. The pointer goes into `assets` and
// dies when that vector is changed or destroyed.
const hostSavedPartDataS::assetS* hostSavedPartDataS::asset(const std::string& name) const {
  for (const assetS& a : assets)
    if (a.name == name) return &a;
  return nullptr;
}

std::string hostPartDataXml(const hostPartModelC& m, const std::function<bool(uint32_t)>& faceExists) {
  const hostPartDataS& d = m.data();
  // An id that matches no asset becomes an empty name, so a part without a material is written
  // with material="".
  auto assetName = [&](hostIdT id) {
    const hostAssetS* a = d.asset(id);
    return a ? a->name : std::string();
  };
  pugi::xml_document xml;
  pugi::xml_node root = xml.append_child("partData");
  root.append_attribute("material") = assetName(d.material).c_str();
  root.append_attribute("appearance") = assetName(d.appearance).c_str();
  for (const hostAssetS& a : d.assets) {
    pugi::xml_node n = root.append_child("asset");
    // Whatever is not a material is written as an appearance; density and the linked appearance
    // name go with materials only.
    const bool material = a.kind == kHostAssetMaterial;
    n.append_attribute("kind") = material ? "material" : "appearance";
    n.append_attribute("name") = a.name.c_str();
    n.append_attribute("displayName") = a.displayName.c_str();
    n.append_attribute("category") = a.category.c_str();
    if (material) {
      n.append_attribute("density") = hostShortestNumber(a.density).c_str();
      n.append_attribute("appearance") = a.appearance.c_str();
    }
    for (const hostAssetValueS& v : a.values) {
      pugi::xml_node e = n.append_child(v.isColor ? "color" : "float");
      e.append_attribute("name") = v.name.c_str();
      if (v.isColor) {
        // The channels are joined as whole numbers with single spaces, for example "255 0 0", the
        // form the reader scans with "%d %d %d".
        e.append_attribute("rgb") =
            (std::to_string(v.color.red) + " " + std::to_string(v.color.green) + " " + std::to_string(v.color.blue)).c_str();
        e.append_attribute("opacity") = hostShortestNumber(v.color.opacity).c_str();
      } else {
        e.append_attribute("value") = hostShortestNumber(v.number).c_str();
      }
    }
  }
  for (const hostUcsS& u : d.ucs) {
    pugi::xml_node n = root.append_child("ucs");
    n.append_attribute("name") = u.name.c_str();
    n.append_attribute("visible") = u.visible;
    std::string values, names;
    // Builds two parallel lists with one entry for each of the six parameters. A parameter that
    // cannot be evaluated counts as 0, and a missing one is named "?": an empty name would vanish
    // when the reader splits the list at blanks, and the later names would move up a place.
    for (int i = 0; i < 6; ++i) {
      const auto v = m.parameterValue(u.parameters[i]);
      const hostParameterS* p = m.parameter(u.parameters[i]);
      values += (i ? " " : "") + hostShortestNumber(v ? v.value : 0.0);
      names += (i ? " " : "") + (p ? p->name : std::string("?"));
    }
    n.append_attribute("values") = values.c_str();
    n.append_attribute("parameters") = names.c_str();
  }
  for (const hostImateS& i : d.imates) {
    pugi::xml_node n = root.append_child("imate");
    n.append_attribute("name") = i.name.c_str();
    n.append_attribute("kind") = i.kind == hostImateKindE::mate ? "mate" : "insert";
    n.append_attribute("entity") = entityName(i.entity.kind);
    n.append_attribute("key") = i.entity.key;
    n.append_attribute("offset") = hostShortestNumber(i.offset).c_str();
    n.append_attribute("aligned") = i.aligned;
    if (i.point) n.append_attribute("point") = hostVec3Text(*i.point).c_str();
    if (!i.occurrence.empty()) n.append_attribute("occurrence") = i.occurrence.c_str();
  }
  for (const hostModelDimensionS& dim : d.dimensions) {
    pugi::xml_node n = root.append_child("dimension");
    n.append_attribute("name") = dim.name.c_str();
    n.append_attribute("type") = dim.type;
    n.append_attribute("hideValue") = dim.hideValue;
    n.append_attribute("text") = dim.text.c_str();
    n.append_attribute("plane") = workName(m, dim.plane).c_str();
    n.append_attribute("textPoint") = hostVec3Text(dim.textPoint).c_str();
    for (const hostIntentS& i : dim.intents) writeIntent(m, n, i);
  }
  for (const hostLeaderNoteS& note : d.leaderNotes) {
    pugi::xml_node n = root.append_child("leaderNote");
    n.append_attribute("name") = note.name.c_str();
    n.append_attribute("text") = note.text.c_str();
    n.append_attribute("plane") = workName(m, note.plane).c_str();
    for (const hostIntentS& i : note.points) writeIntent(m, n, i);
  }
  for (const auto& [key, asset] : d.faceAppearances) {
    // An empty `faceExists` means no filter, and each recorded face appearance is written.
    if (faceExists && !faceExists(key)) continue;
    pugi::xml_node n = root.append_child("faceAppearance");
    n.append_attribute("key") = key;
    n.append_attribute("asset") = assetName(asset).c_str();
  }
  for (const auto& [feature, asset] : d.featureAppearances) {
    const hostFeatureS* f = m.feature(feature);
    if (!f) continue;  // deleted since
    pugi::xml_node n = root.append_child("featureAppearance");
    n.append_attribute("feature") = f->name.c_str();
    n.append_attribute("asset") = assetName(asset).c_str();
  }
  // Prints the element alone, without an XML declaration or indentation, so the text can be put
  // into a larger document.
  std::ostringstream out;
  xml.document_element().print(out, "", pugi::format_raw);
  return out.str();
}

// Gives nothing for empty text, malformed XML or another root element. Past these checks nothing
// fails: an absent attribute takes the default given at its read.
std::optional<hostSavedPartDataS> hostParsePartData(const std::string& text) {
  if (text.empty()) return std::nullopt;
  pugi::xml_document xml;
  if (!xml.load_string(text.c_str())) return std::nullopt;
  pugi::xml_node root = xml.child("partData");
  if (!root) return std::nullopt;
  hostSavedPartDataS d;
  d.material = root.attribute("material").as_string();
  d.appearance = root.attribute("appearance").as_string();
  for (pugi::xml_node n : root.children("asset")) {
    hostSavedPartDataS::assetS a;
    a.kind = n.attribute("kind").as_string();
    a.name = n.attribute("name").as_string();
    a.displayName = n.attribute("displayName").as_string();
    a.category = n.attribute("category").as_string();
    a.appearance = n.attribute("appearance").as_string();
    a.density = n.attribute("density").as_double();
    for (pugi::xml_node c : n.children("color")) {
      hostColorS col;
      // sscanf stops at the first channel it cannot read and leaves that one and those after it
      // unchanged.
      std::sscanf(c.attribute("rgb").as_string(), "%d %d %d", &col.red, &col.green, &col.blue);
      col.opacity = c.attribute("opacity").as_double(1.0);
      // Of the colours only this one is kept; if it occurs twice, the last one counts. The other
      // colours in the element are parsed and dropped.
      if (std::string_view(c.attribute("name").as_string()) == "generic_diffuse") a.diffuse = col;
    }
    for (pugi::xml_node f : n.children("float"))
      if (std::string_view(f.attribute("name").as_string()) == "generic_transparency") a.transparency = f.attribute("value").as_double();
    d.assets.push_back(std::move(a));
  }
  for (pugi::xml_node n : root.children("ucs")) {
    hostSavedPartDataS::ucsS u;
    u.name = n.attribute("name").as_string();
    u.visible = n.attribute("visible").as_bool(true);
    std::istringstream values(n.attribute("values").as_string());
    // A short list leaves the rest at 0: with "1 2 3" the fourth read fails and stores 0, and the
    // later reads do nothing, so those values keep their initial 0.
    for (double& v : u.values) values >> v;
    std::istringstream names(n.attribute("parameters").as_string());
    // Splits at blanks and takes as many names as there are; the count is not checked against the
    // six values.
    for (std::string p; names >> p;) u.parameters.push_back(p);
    d.ucs.push_back(std::move(u));
  }
  // Filled by position in the field order of imateS, so a field added there in the middle shifts
  // the values here. An iMate without the aligned attribute counts as aligned.
  for (pugi::xml_node n : root.children("imate"))
    d.imates.push_back({n.attribute("name").as_string(), n.attribute("kind").as_string(), n.attribute("entity").as_string(),
                        n.attribute("key").as_uint(), n.attribute("offset").as_double(), n.attribute("aligned").as_bool(true),
                        n.attribute("occurrence").as_string()});
  for (pugi::xml_node n : root.children("dimension")) {
    hostSavedPartDataS::dimensionS dim;
    dim.name = n.attribute("name").as_string();
    dim.text = n.attribute("text").as_string();
    dim.plane = n.attribute("plane").as_string();
    dim.type = n.attribute("type").as_int();
    dim.hideValue = n.attribute("hideValue").as_bool();
    dim.textPoint = hostVec3FromText(n.attribute("textPoint").as_string());
    // The order of the intent elements is kept, as it was in the model's list.
    for (pugi::xml_node i : n.children("intent")) dim.intents.push_back(readIntent(i));
    d.dimensions.push_back(std::move(dim));
  }
  for (pugi::xml_node n : root.children("leaderNote")) {
    hostSavedPartDataS::noteS note;
    note.name = n.attribute("name").as_string();
    note.text = n.attribute("text").as_string();
    note.plane = n.attribute("plane").as_string();
    for (pugi::xml_node i : n.children("intent")) note.points.push_back(readIntent(i));
    d.leaderNotes.push_back(std::move(note));
  }
  // Keyed by face, so if a key occurs twice the later element replaces the earlier one.
  for (pugi::xml_node n : root.children("faceAppearance"))
    d.faceAppearances[n.attribute("key").as_uint()] = n.attribute("asset").as_string();
  for (pugi::xml_node n : root.children("featureAppearance"))
    d.featureAppearances[n.attribute("feature").as_string()] = n.attribute("asset").as_string();
  return d;
}
