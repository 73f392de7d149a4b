// Identities of faces and edges: names through the history of each shape-building operation.
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>

#include <algorithm>

#include "platform/inventor/geom/occtkernel.h"

// Gives faces and edges numeric keys that stand for names, so that they can be found again after
// an operation has rebuilt the shape. A name seen before returns its old key and keeps its first
// creator. hostNameResultFaces carries the operands' keys over through the operation's history,
// then names the faces still at 0, so the order of these two steps matters. hostIndexBody takes
// the keys in the order of TopExp::MapShapes and derives the edge keys from them.
uint32_t hostNamesC::intern(const std::string& name, hostIdT creator) {
  const auto [it, added] = m_byName.emplace(name, m_next);
  if (added) {
    m_creator[m_next] = creator;
    ++m_next;
  }
  return it->second;
}

hostIdT hostNamesC::creator(uint32_t key) const {
  const auto it = m_creator.find(key);
  return it == m_creator.end() ? 0 : it->second;
}

// The first key wins: when faces of two operands end up as one, the later key is ignored. A face
// that is not in the result has index 0 and is skipped. Map indices start at 1, the keys at 0.
void hostResultFacesS::assign(const TopoDS_Shape& face, uint32_t key) {
  const int i = faces.FindIndex(face);
  if (i > 0 && keys[static_cast<size_t>(i - 1)] == 0) keys[static_cast<size_t>(i - 1)] = key;
}

hostResultFacesS hostNameKeptFaces(BRepBuilderAPI_MakeShape& operation, const TopoDS_Shape& result,
                                   const std::vector<hostNamedFacesS>& operands, hostNamesC& names) {
  hostResultFacesS r;
  TopExp::MapShapes(result, TopAbs_FACE, r.faces);
  r.keys.assign(static_cast<size_t>(r.faces.Extent()), 0);
  for (const hostNamedFacesS& operand : operands) {
    for (int i = 1; i <= operand.faces->Extent(); ++i) {
      const TopoDS_Shape& face = operand.faces->FindKey(i);
      const uint32_t key = (*operand.keys)[static_cast<size_t>(i - 1)];
      if (operation.IsDeleted(face)) continue;
      const TopTools_ListOfShape& modified = operation.Modified(face);
      if (modified.IsEmpty()) {
        r.assign(face, key);  // kept as it was
        continue;
      }
      // The first piece of a split face keeps its key and the others get derived names: key 7 in
      // three pieces gives 7, "7/1" and "7/2", all with the creator of 7.
      int piece = 0;
      for (const TopoDS_Shape& m : modified) {
        if (m.ShapeType() != TopAbs_FACE) continue;
        r.assign(m, piece == 0 ? key : names.intern(std::to_string(key) + "/" + std::to_string(piece), names.creator(key)));
        ++piece;
      }
    }
  }
  return r;
}

void hostNameNewFaces(std::vector<uint32_t>& keys, hostNamesC& names, hostIdT feature) {
  // The number is the face's place among all faces, not among the new ones: for feature 4, an
  // unnamed third face becomes "f4.new3".
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == 0) keys[i] = names.intern("f" + std::to_string(feature) + ".new" + std::to_string(i + 1), feature);
}

std::vector<uint32_t> hostNameResultFaces(BRepBuilderAPI_MakeShape& operation, const TopoDS_Shape& result,
                                          const std::vector<hostNamedFacesS>& operands, hostNamesC& names,
                                          hostIdT feature) {
  hostResultFacesS r = hostNameKeptFaces(operation, result, operands, names);
  hostNameNewFaces(r.keys, names, feature);
  return std::move(r.keys);
}

std::shared_ptr<const hostBodyIndexS> hostIndexBody(const TopoDS_Shape& body, const std::vector<uint32_t>& faceKeys,
                                                    hostNamesC& names) {
  auto index = std::make_shared<hostBodyIndexS>();
  hostBodyIndexS& x = *index;
  x.shape = body;
  TopExp::MapShapes(body, TopAbs_FACE, x.faces);
  TopExp::MapShapes(body, TopAbs_EDGE, x.edges);
  x.faceKeys = faceKeys;
  // Faces beyond the end of a short key list get 0.
  x.faceKeys.resize(static_cast<size_t>(x.faces.Extent()), 0);
  for (int i = 1; i <= x.faces.Extent(); ++i) x.faceByKey[x.faceKeys[static_cast<size_t>(i - 1)]] = i;

  // Holds the solid's number counted from 1; 0 marks a face that belongs to no solid.
  x.faceSolid.assign(static_cast<size_t>(x.faces.Extent()), 0);
  for (TopExp_Explorer ex(body, TopAbs_SOLID); ex.More(); ex.Next()) {
    x.solids.push_back(ex.Current());
    for (TopExp_Explorer f(ex.Current(), TopAbs_FACE); f.More(); f.Next()) {
      const int i = x.faces.FindIndex(f.Current());
      if (i > 0) x.faceSolid[static_cast<size_t>(i - 1)] = static_cast<int>(x.solids.size());
    }
  }

  x.faceEdges.resize(static_cast<size_t>(x.faces.Extent()));
  x.edgeFaces.resize(static_cast<size_t>(x.edges.Extent()));
  for (int i = 1; i <= x.faces.Extent(); ++i) {
    for (TopExp_Explorer e(x.faces(i), TopAbs_EDGE); e.More(); e.Next()) {
      const int j = x.edges.FindIndex(e.Current());
      if (j <= 0) continue;
      auto& fe = x.faceEdges[static_cast<size_t>(i - 1)];
      // A seam edge turns up twice in its face, and the search keeps it to one entry in each list.
      if (std::find(fe.begin(), fe.end(), j) == fe.end()) fe.push_back(j);
      auto& ef = x.edgeFaces[static_cast<size_t>(j - 1)];
      if (std::find(ef.begin(), ef.end(), i) == ef.end()) ef.push_back(i);
    }
  }
  // An edge is named by the keys of its faces; edges between the same faces by their order.
  std::unordered_map<std::string, int> seen;
  x.edgeKeys.resize(static_cast<size_t>(x.edges.Extent()), 0);
  for (int j = 1; j <= x.edges.Extent(); ++j) {
    std::vector<uint32_t> around;
    for (int i : x.edgeFaces[static_cast<size_t>(j - 1)]) around.push_back(x.faceKeys[static_cast<size_t>(i - 1)]);
    // Sorting makes the name independent of the order in which the faces were visited. Two edges
    // between faces 5 and 3 become "e3.5.#1" and "e3.5.#2".
    std::sort(around.begin(), around.end());
    std::string name = "e";
    for (uint32_t k : around) name += std::to_string(k) + ".";
    name += "#" + std::to_string(++seen[name]);
    // Keys are handed out in rising order, so the last one belongs to the face named most
    // recently, and the edge is credited to that face's feature.
    const hostIdT creator = around.empty() ? 0 : names.creator(around.back());
    x.edgeKeys[static_cast<size_t>(j - 1)] = names.intern(name, creator);
    x.edgeByKey[x.edgeKeys[static_cast<size_t>(j - 1)]] = j;
  }
  return index;
}
