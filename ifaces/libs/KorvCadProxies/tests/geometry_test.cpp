// Geometry items, vertices, edges, faces and containers: the typed wraps that pick a forwarder by
// the foreign object's answers (with the exact calls made), lists with entries of unknown kind,
// vector and number answers, and what scripts receive.
#include <functional>
#include <utility>

#include "ifaces/libs/KorvCadProxies/tests/cadproxy_fixture.h"

namespace cadproxy_test {
namespace {

// The fixture builds foreign peers that know only the members listed for them, so a question left
// out of the list fails in the peer. The log of calls then shows which questions a wrap asked and
// in what order. Most tests clear that log after their preparation, so that only the calls under
// test are counted.
class Geometry : public CadProxyTest {
 protected:
  // A new foreign object answering each member (no arguments) with its value.
  static mzIDispatchC foreign(const std::vector<std::pair<const char*, mzComVariantC>>& answers) {
    static int made = 0;  // a class of its own for each object
    // Answers are stored per class, not per object, so two peers sharing a class would share their
    // answers too. The counter is static and runs on from test to test, so a class name does not
    // repeat within one run.
    korvScriptClassH cls = foreignClass(("Test.Geometry" + std::to_string(++made)).c_str());
    for (const auto& [member, value] : answers) answer(cls, member, 0, value);
    return newObject(cls);
  }
  // The names of all calls by name made so far, on any object, in order.
  static std::vector<std::string> allCalls() { return callNames(nullptr); }
};

mzComVariantC objectOf(const mzIDispatchC& d) { return mzComVariantC(d.get()); }
mzComVariantC arrayOf(const std::vector<mzComVariantC>& elements) {
  mzComVariantArrayC list;
  for (const mzComVariantC& e : elements) list.append(e);
  return mzComVariantC(list);
}
mzComVariantArrayC arrayResult(const CallS& call) {
  mzComVariantArrayC list;
  // A result that is no list is reported here, but the test goes on. Callers therefore assert the
  // size before they index into the list.
  EXPECT_EQ(call.result.getArray(list), 0);
  return list;
}

template <class X>
ProxyPtrT<cadObjectC> asObject(ProxyPtrT<X> p) {
  // The pointer to the common base is made from the raw pointer while the parameter p still holds
  // the object, so the object cannot go away between the two holders.
  return ProxyPtrT<cadObjectC>(p.get());
}

using WrapF = std::function<ProxyPtrT<cadObjectC>(const mzIDispatchC&)>;
// These wrappers bring wraps with different result types to one signature, so that a table row can
// name the wrap it tests.
const WrapF kItem = [](const mzIDispatchC& d) { return asObject(wrapDispatchAsGeometryItem(d)); };
const WrapF kEdge = [](const mzIDispatchC& d) { return asObject(wrapDispatchAsCadEdge(d)); };
const WrapF kFace = [](const mzIDispatchC& d) { return asObject(wrapDispatchAsCadFace(d)); };
const WrapF kGeometry = [](const mzIDispatchC& d) { return asObject(wrapDispatchAsCadGeometry(d)); };
// No conversion is needed here, since this wrap already returns the base pointer.
const WrapF kObject = [](const mzIDispatchC& d) { return wrapDispatchAsCadObject(d); };

TEST_F(Geometry, TypedWrapsChooseTheForwarderByTheObjectsAnswers) {
  struct RowS {
    const char* title;
    WrapF wrap;
    std::vector<std::pair<const char*, mzComVariantC>> answers;  // a question left out fails
    const char* wrappedAs;  // null: an empty pointer; "!": "Unknown Dispatch Type"
    // The complete log in order. A question too many, too few or in another place fails the row,
    // even when the right forwarder was chosen.
    std::vector<std::string> calls;
    // Set where an answer came but could not be read as the wanted type. The wrap then still falls
    // back or returns empty, and the conversion error stays behind in the last-error store.
    bool conversionErrorPending = false;
  };
  // A list does not read as a text, so it serves as the unreadable answer for item and face kinds.
  // For the geometry type, which is a number, the text "two" plays that part.
  const mzComVariantC list = arrayOf({mzComVariantC(1)});
  // Names are compared exactly, so other case or a trailing blank makes a kind unknown. What
  // follows depends on the wrap: an unknown item kind gives an empty pointer, an unknown edge or
  // face type the unknown forwarder, an unknown geometry type plain cadGeometryC, and an unknown
  // object type an exception. Questions chain: for "edge", GetGeometryItemType answers cadEdgeC,
  // so GetEdgeType is asked next and its cadArcEdgeC picks the class.
  const RowS rows[] = {
      {"vertex", kItem, {{"GetGeometryItemType", mzComVariantC("cadVertexC")}}, "cadVertexC", {"GetGeometryItemType"}},
      {"edge", kItem, {{"GetGeometryItemType", mzComVariantC("cadEdgeC")}, {"GetEdgeType", mzComVariantC("cadArcEdgeC")}},
       "cadArcEdgeC", {"GetGeometryItemType", "GetEdgeType"}},
      {"face without a face type", kItem, {{"GetGeometryItemType", mzComVariantC("cadFaceC")}}, "cadUnknownFaceC",
       {"GetGeometryItemType", "GetFaceType"}},
      {"item kind in other case", kItem, {{"GetGeometryItemType", mzComVariantC("CADEDGEC")}}, nullptr,
       {"GetGeometryItemType"}},
      {"item kind unknown", kItem, {{"GetGeometryItemType", mzComVariantC("cadSolidC")}}, nullptr, {"GetGeometryItemType"}},
      {"item question fails", kItem, {}, nullptr, {"GetGeometryItemType"}},
      {"item kind unreadable", kItem, {{"GetGeometryItemType", list}}, nullptr, {"GetGeometryItemType"}, true},

      {"line", kEdge, {{"GetEdgeType", mzComVariantC("cadLineEdgeC")}}, "cadLineEdgeC", {"GetEdgeType"}},
      {"arc", kEdge, {{"GetEdgeType", mzComVariantC("cadArcEdgeC")}}, "cadArcEdgeC", {"GetEdgeType"}},
      {"edge type empty", kEdge, {{"GetEdgeType", mzComVariantC("")}}, "cadUnknownEdgeC", {"GetEdgeType"}},
      {"edge type in other case", kEdge, {{"GetEdgeType", mzComVariantC("cadlineedgec")}}, "cadUnknownEdgeC",
       {"GetEdgeType"}},
      {"edge question fails", kEdge, {}, "cadUnknownEdgeC", {"GetEdgeType"}},

      {"plane", kFace, {{"GetFaceType", mzComVariantC("cadPlaneFaceC")}}, "cadPlaneFaceC", {"GetFaceType"}},
      {"cylinder", kFace, {{"GetFaceType", mzComVariantC("cadCylinderFaceC")}}, "cadCylinderFaceC", {"GetFaceType"}},
      {"cone", kFace, {{"GetFaceType", mzComVariantC("cadConeFaceC")}}, "cadConeFaceC", {"GetFaceType"}},
      {"face type with a trailing blank", kFace, {{"GetFaceType", mzComVariantC("cadConeFaceC ")}}, "cadUnknownFaceC",
       {"GetFaceType"}},
      {"face type a number", kFace, {{"GetFaceType", mzComVariantC(3)}}, "cadUnknownFaceC", {"GetFaceType"}},
      {"face type unreadable", kFace, {{"GetFaceType", list}}, "cadUnknownFaceC", {"GetFaceType"}, true},

      {"representation geometry", kGeometry, {{"GetGeometryType", mzComVariantC(1)}}, "cadModelRepresentationGeometryC",
       {"GetGeometryType"}},
      {"feature geometry", kGeometry, {{"GetGeometryType", mzComVariantC(2)}}, "cadFeatureDefinitionGeometryC",
       {"GetGeometryType"}},
      {"geometry type 0", kGeometry, {{"GetGeometryType", mzComVariantC(0)}}, "cadGeometryC", {"GetGeometryType"}},
      {"geometry type 3", kGeometry, {{"GetGeometryType", mzComVariantC(3)}}, "cadGeometryC", {"GetGeometryType"}},
      {"geometry question fails", kGeometry, {}, "cadGeometryC", {"GetGeometryType"}},
      {"geometry type unreadable", kGeometry, {{"GetGeometryType", mzComVariantC("two")}}, "cadGeometryC",
       {"GetGeometryType"}, true},

      {"object: an item", kObject,
       {{"GetObjectType", mzComVariantC("cadGeometryItemC")}, {"GetGeometryItemType", mzComVariantC("cadEdgeC")},
        {"GetEdgeType", mzComVariantC("cadLineEdgeC")}},
       "cadLineEdgeC", {"GetObjectType", "GetGeometryItemType", "GetEdgeType"}},
      {"object: an item of unknown kind", kObject,
       {{"GetObjectType", mzComVariantC("cadGeometryItemC")}, {"GetGeometryItemType", mzComVariantC("cadPointC")}},
       nullptr, {"GetObjectType", "GetGeometryItemType"}},
      {"object: a container", kObject,
       {{"GetObjectType", mzComVariantC("cadGeometryC")}, {"GetGeometryType", mzComVariantC(2)}},
       "cadFeatureDefinitionGeometryC", {"GetObjectType", "GetGeometryType"}},
      {"object: item type in other case", kObject, {{"GetObjectType", mzComVariantC("cadGeometryitemC")}}, "!",
       {"GetObjectType"}},
  };
  for (const RowS& row : rows) {
    SCOPED_TRACE(row.title);
    // The reset has to come before the peer is made, because the peer's class and answers are
    // registered for this row only afterwards.
    api().reset();
    // A conversion error left by an earlier row would otherwise pass for this row's own in the
    // check at the end of the loop.
    mzComLastErrorStore().get().release();
    const mzIDispatchC object = foreign(row.answers);
    ProxyPtrT<cadObjectC> wrapped;
    bool unknownType = false;
    // The exception becomes a flag, so the row's calls are still compared afterwards. An exception
    // with another text leaves the flag false and fails a row marked "!".
    try {
      wrapped = row.wrap(object);
    } catch (const cadExceptionC& e) {
      unknownType = e.text().toStdWString() == u"Unknown Dispatch Type";
    }
    // The null case must be tested first, since building a std::string from a null pointer in the
    // next branch is undefined.
    if (!row.wrappedAs) {
      EXPECT_FALSE(wrapped);
    } else if (std::string(row.wrappedAs) == "!") {
      EXPECT_TRUE(unknownType);
    } else {
      // This has to be an assertion, because the next lines use the pointer. When it fails it ends
      // the whole test, so the later rows do not run.
      ASSERT_TRUE(wrapped);
      EXPECT_STREQ(wrapped->getClassInfo()->className, row.wrappedAs);
      // The forwarder must hold the very peer it was given, not merely one that answers alike.
      EXPECT_EQ(wrapped->getDispatch().get(), object.get());
    }
    EXPECT_EQ(allCalls(), row.calls);
    if (row.conversionErrorPending) {
      EXPECT_EQ(pendingParts().source, u"Typeconversion");
    }
  }
  // The last row left its question in the log. From here on nothing may be asked: an empty handle,
  // an empty variant and the number 4 hold no object to put a question to, and each gives an empty
  // pointer.
  api().clearCalls();
  EXPECT_FALSE(wrapDispatchAsGeometryItem(mzIDispatchC()));
  EXPECT_FALSE(variantToCadGeometryItem(mzComVariantC()));
  EXPECT_FALSE(variantToCadEdge(mzComVariantC()));
  EXPECT_FALSE(variantToCadFace(mzComVariantC(4)));
  EXPECT_FALSE(variantToCadVertex(mzComVariantC()));
  EXPECT_EQ(callCount(), 0u);
}

TEST_F(Geometry, OwnObjectsComeBackAsThemselvesWithoutAQuestion) {
  // The edge has no GetGeometryItemType and the vertex answers nothing at all. If a wrap below
  // asked them instead of recognising its own forwarder, the item wraps would come back empty.
  const mzIDispatchC edgeObject = foreign({{"GetEdgeType", mzComVariantC("cadArcEdgeC")}});
  const mzIDispatchC vertexObject = foreign({});
  const mzIDispatchC geometryObject = foreign({{"GetGeometryType", mzComVariantC(2)}});
  ProxyPtrT<cadEdgeC> edge = wrapDispatchAsCadEdge(edgeObject);
  ProxyPtrT<cadVertexC> vertex = wrapDispatchAsCadVertex(vertexObject);
  ProxyPtrT<cadGeometryC> geometry = wrapDispatchAsCadGeometry(geometryObject);
  // Wrapping the edge and the container asked each for its type. Those calls must leave the log
  // before the count of zero at the end means anything.
  api().clearCalls();

  // The cast hands out the forwarder itself as a dispatch object, as a script would hold it.
  // Calling getDispatch() instead would give the foreign peer behind it, and that would be wrapped
  // anew.
  const mzIDispatchC mineEdge(static_cast<mzIDispatch*>(edge.get()));
  const mzIDispatchC mineVertex(static_cast<mzIDispatch*>(vertex.get()));
  const mzIDispatchC mineGeometry(static_cast<mzIDispatch*>(geometry.get()));
  EXPECT_EQ(wrapDispatchAsGeometryItem(mineEdge).get(), edge.get());
  EXPECT_EQ(wrapDispatchAsCadEdge(mineEdge).get(), edge.get());
  // This works because the edge answered cadArcEdgeC when first wrapped, so its forwarder already
  // is an arc edge.
  EXPECT_EQ(wrapDispatchAsCadArcEdge(mineEdge).get(), edge.get());
  // The to... casts do not build a forwarder: an arc edge asked for as a line edge or as a face
  // gives an empty pointer.
  EXPECT_FALSE(toCadLineEdge(mineEdge.get()));
  EXPECT_FALSE(toCadFace(mineEdge.get()));
  EXPECT_EQ(wrapDispatchAsGeometryItem(mineVertex).get(), vertex.get());
  EXPECT_EQ(variantToCadVertex(mzComVariantC(mineVertex.get())).get(), vertex.get());
  EXPECT_EQ(wrapDispatchAsCadObject(mineGeometry).get(), geometry.get());
  // The peer's type code 2 made this forwarder a cadFeatureDefinitionGeometryC, so the wrap for
  // that kind finds the same object again.
  EXPECT_EQ(variantToCadFeatureDefinitionGeometry(mzComVariantC(mineGeometry.get())).get(), geometry.get());
  EXPECT_EQ(callCount(), 0u);

  // A foreign vertex gets a new forwarder each time; the kind wraps of containers ask nothing.
  EXPECT_NE(wrapDispatchAsCadVertex(vertexObject).get(), vertex.get());
  // The peer is the vertex object, which knows no container member, and it still gets a container
  // forwarder. The caller's choice of wrap settles the class, and a wrong choice shows only when a
  // member is called.
  ProxyPtrT<cadFeatureDefinitionGeometryC> asked = variantToCadFeatureDefinitionGeometry(objectOf(vertexObject));
  ASSERT_TRUE(asked);
  EXPECT_EQ(callCount(), 0u);
}

TEST_F(Geometry, ListsKeepAnEmptyEntryForAnElementOfUnknownKind) {
  const mzIDispatchC edge = foreign({{"GetGeometryItemType", mzComVariantC("cadEdgeC")},
                                     {"GetEdgeType", mzComVariantC("cadLineEdgeC")}});
  const mzIDispatchC odd = foreign({{"GetGeometryItemType", mzComVariantC("cadSolidC")}});
  const mzIDispatchC face = foreign({{"GetGeometryItemType", mzComVariantC("cadFaceC")},
                                     {"GetFaceType", mzComVariantC("cadPlaneFaceC")}});
  // The four answers cover a list with an unknown kind in the middle, a list with an element that
  // is no object, an empty list and an answer that is no list at all.
  const mzIDispatchC container =
      foreign({{"GetItems", arrayOf({objectOf(edge), objectOf(odd), objectOf(face)})},
               {"GetEdges", arrayOf({objectOf(edge), mzComVariantC(5)})},
               {"GetFaces", arrayOf({})},
               {"GetVertices", mzComVariantC("none")}});
  // The forwarder is built directly instead of through the wrap, so no GetGeometryType is asked
  // and the log below starts with GetItems.
  mzComObjPtrT<cadGeometryVBST<cadGeometryC>> geometry(new cadGeometryVBST<cadGeometryC>(container));

  // Native callers.
  pageMemC<ProxyPtrT<cadGeometryItemC>> items = geometry->GetItems();
  ASSERT_EQ(items.count(), 3);
  EXPECT_STREQ(items[0]->getClassInfo()->className, "cadLineEdgeC");
  // The unknown kind keeps its place, so index 2 is still the face. Dropping the entry would shift
  // the positions against the peer's own list.
  EXPECT_FALSE(items[1]);
  EXPECT_STREQ(items[2]->getClassInfo()->className, "cadPlaneFaceC");
  // One call fetches the list, then the elements are typed in turn: the edge takes two questions,
  // the odd one stops after its first, and the face takes two, six calls in all.
  EXPECT_EQ(allCalls(), (std::vector<std::string>{"GetItems", "GetGeometryItemType", "GetEdgeType",
                                                   "GetGeometryItemType", "GetGeometryItemType", "GetFaceType"}));

  // Scripts: three values, the middle one empty, the others the peer's own objects.
  api().clearCalls();
  const mzComVariantArrayC forScript = arrayResult(callByName(geometry.get(), "GetItems"));
  ASSERT_EQ(forScript.size(), 3u);
  // A script gets the peer's object back and not the forwarder made for it on the way.
  EXPECT_EQ(heldObject(forScript[0]), edge.get());
  EXPECT_TRUE(forScript[1].isNull());
  EXPECT_EQ(heldObject(forScript[2]), face.get());
  // The count equals that of the native call: 1 + 2 + 1 + 2. The script's elements are typed as
  // well before they are handed back, which is how the element of unknown kind becomes an empty
  // value.
  EXPECT_EQ(allCalls().size(), 6u);

  // An element that holds no object gives an empty entry; an empty answer an empty list.
  pageMemC<ProxyPtrT<cadEdgeC>> edges = geometry->GetEdges();
  ASSERT_EQ(edges.count(), 2);
  EXPECT_TRUE(edges[0]);
  EXPECT_FALSE(edges[1]);
  EXPECT_EQ(geometry->GetFaces().count(), 0);
  EXPECT_EQ(arrayResult(callByName(geometry.get(), "GetFaces")).size(), 0u);

  // An answer that is no list fails with the conversion error.
  const ExceptionParts failure = failureOf([&] { geometry->GetVertices(); });
  EXPECT_EQ(failure.source, u"Typeconversion");
  EXPECT_EQ(failure.description, u"Error convert return value in method 'GetVertices'");
}

TEST_F(Geometry, EdgesAndFacesListEachOther) {
  const mzIDispatchC face = foreign({{"GetFaceType", mzComVariantC("cadCylinderFaceC")}});
  const mzIDispatchC vertex = foreign({});
  // The same face stands twice with an empty value between, to show that duplicates are kept and
  // that neither they nor the gap change the count of 3.
  const mzIDispatchC edgeObject = foreign({{"GetFaces", arrayOf({objectOf(face), mzComVariantC(), objectOf(face)})},
                                           {"GetVertices", arrayOf({objectOf(vertex), mzComVariantC()})}});
  // The peer has no GetEdgeType, and the wrap for line edges needs none, as its name fixes the
  // kind. The temporary pointer lives to the end of the statement, so edge has its own hold before
  // the temporary lets go.
  ProxyPtrT<cadEdgeC> edge = wrapDispatchAsCadLineEdge(edgeObject).get();
  api().clearCalls();

  pageMemC<ProxyPtrT<cadFaceC>> faces = edge->GetFaces();
  ASSERT_EQ(faces.count(), 3);
  EXPECT_STREQ(faces[0]->getClassInfo()->className, "cadCylinderFaceC");
  EXPECT_FALSE(faces[1]);
  const mzComVariantArrayC facesForScript = arrayResult(callByName(edge.get(), "GetFaces"));
  ASSERT_EQ(facesForScript.size(), 3u);
  EXPECT_TRUE(facesForScript[1].isNull());
  EXPECT_EQ(heldObject(facesForScript[2]), face.get());

  pageMemC<ProxyPtrT<cadVertexC>> vertices = edge->GetVertices();
  ASSERT_EQ(vertices.count(), 2);
  EXPECT_STREQ(vertices[0]->getClassInfo()->className, "cadVertexC");
  EXPECT_FALSE(vertices[1]);
  // Vertices are wrapped without a question; the face was asked its kind for each list.
  EXPECT_EQ(callNames(vertex.get()).size(), 0u);
  // Two lists were read, one natively and one by script, and each holds the face twice, which
  // makes 2 x 2 = 4 questions. Nothing is remembered from the first list, and the empty entry asks
  // nothing.
  EXPECT_EQ(callNames(face.get()), (std::vector<std::string>(4, "GetFaceType")));

  const mzIDispatchC faceObject = foreign({{"GetEdges", arrayOf({objectOf(edgeObject), mzComVariantC("e")})},
                                           {"GetMesh", arrayOf({mzComVariantC(1), mzComVariantC("m")})},
                                           {"GetGeometryItemType", mzComVariantC("cadFaceC")}});
  // The kind is again given by the wrap: the peer has no GetFaceType and is not asked for it.
  ProxyPtrT<cadFaceC> unknown = wrapDispatchAsCadUnknownFace(faceObject).get();
  pageMemC<ProxyPtrT<cadEdgeC>> edges = unknown->GetEdges();
  ASSERT_EQ(edges.count(), 2);
  EXPECT_STREQ(edges[0]->getClassInfo()->className, "cadUnknownEdgeC");  // it has no GetEdgeType
  EXPECT_FALSE(edges[1]);
  // The mesh passes through unchanged; the unknown face has the face's entries and no others.
  EXPECT_EQ(unknown->GetMesh().literalText().toStdString(), "{1,\"m\"}");
  EXPECT_EQ(unknown->GetGeometryItemType().toStdWString(), u"cadFaceC");
  EXPECT_EQ(callByName(unknown.get(), "GetMesh").status, 0u);
  // GetOrigin belongs to particular kinds such as the cone, so the unknown face has no entry for
  // it and the call ends with the status for a name not found.
  EXPECT_EQ(callByName(unknown.get(), "GetOrigin").status, 4u);
}

TEST_F(Geometry, VectorsAndNumbersOfEdgesAndFaces) {
  const vectorC3d<double> origin{10, 20, 30};
  // The answers mix a real vector with a number and an empty value in its place, and an integer 90
  // that has to arrive as the double 90.0.
  const mzIDispatchC arcObject = foreign({{"GetOrigin", vectorToVariant(origin)},
                                          {"GetAxis1", mzComVariantC(1)},
                                          {"GetAxis2", mzComVariantC()},
                                          {"GetAngle1", mzComVariantC("x")},
                                          {"GetAngle2", mzComVariantC(90)},
                                          {"GetRadius", mzComVariantC(2.5)}});
  ProxyPtrT<cadArcEdgeC> arc = wrapDispatchAsCadArcEdge(arcObject);

  // A vector that the peer took from a script comes back with its values, and goes to scripts as
  // the engine's object for it.
  EXPECT_EQ(arc->GetOrigin(), origin);
  const CallS forScript = callByName(arc.get(), "GetOrigin");
  EXPECT_EQ(forScript.status, 0u);
  EXPECT_NE(heldObject(forScript.result), nullptr);
  // The object given to the script must read back to the same three values, so nothing is lost on
  // the way out.
  EXPECT_EQ(vectorFromVariant(forScript.result), origin);
  // Answers that hold no vector give (0, 0, 0) without an error.
  EXPECT_EQ(arc->GetAxis1(), vectorC3d<double>{});
  EXPECT_EQ(arc->GetAxis2(), vectorC3d<double>{});
  EXPECT_DOUBLE_EQ(arc->GetAngle2(), 90.0);
  EXPECT_DOUBLE_EQ(arc->GetRadius(), 2.5);
  // A number that does not convert is the conversion error.
  const ExceptionParts angle = failureOf([&] { arc->GetAngle1(); });
  EXPECT_EQ(angle.source, u"Typeconversion");
  EXPECT_EQ(angle.description, u"Error convert return value in method 'GetAngle1'");

  // The direction is packed by the other vector function, so both packings are read back in this
  // test. The origin "1,2,3" looks like a vector but is a text, and it is not parsed.
  const mzIDispatchC coneObject = foreign({{"GetZDirection", vectorToNativeVariant({0, 0, 1})},
                                           {"GetOrigin", mzComVariantC("1,2,3")},
                                           {"GetOrientation", mzComVariantC(-1)},
                                           {"GetAngle", mzComVariantC("wide")}});
  ProxyPtrT<cadConeFaceC> cone = wrapDispatchAsCadConeFace(coneObject);
  EXPECT_EQ(cone->GetZDirection(), (vectorC3d<double>{0, 0, 1}));
  EXPECT_EQ(cone->GetOrigin(), vectorC3d<double>{});
  EXPECT_EQ(cone->GetOrientation(), -1);
  EXPECT_EQ(failureOf([&] { cone->GetAngle(); }).source, u"Typeconversion");
  // A missing member is the callee's failure.
  const ExceptionParts missing = failureOf([&] { cone->GetLength(); });
  EXPECT_TRUE(missing.present);
  EXPECT_NE(missing.source, u"Typeconversion");
}

TEST_F(Geometry, VertexForwardsItsCoordinatesAndItsType) {
  const mzIDispatchC object = foreign({{"GetX", mzComVariantC(1.5)},
                                       {"GetY", mzComVariantC(-2)},
                                       {"GetZ", mzComVariantC("x")},
                                       {"GetObjectType", mzComVariantC("cadGeometryItemC")},
                                       {"GetGeometryItemType", mzComVariantC("cadVertexC")}});
  ProxyPtrT<cadVertexC> vertex = wrapDispatchAsCadVertex(object);
  EXPECT_DOUBLE_EQ(vertex->GetX(), 1.5);
  EXPECT_DOUBLE_EQ(vertex->GetY(), -2.0);
  EXPECT_EQ(failureOf([&] { vertex->GetZ(); }).source, u"Typeconversion");
  double x = 0;
  // The entry is found in lower case, but the forwarder sends its own spelling: the fourth call in
  // the log below reads "GetX".
  EXPECT_EQ(callByName(vertex.get(), "getx").result.getDouble(x), 0);
  EXPECT_DOUBLE_EQ(x, 1.5);
  // Its object type and item type are asked, not answered by the forwarder.
  EXPECT_EQ(vertex->GetObjectType().toStdWString(), u"cadGeometryItemC");
  EXPECT_EQ(vertex->GetGeometryItemType().toStdWString(), u"cadVertexC");
  // GetZ is in the log although it threw, since the call reached the peer and only its answer
  // could not be converted. The two GetX are the native call and the script's.
  EXPECT_EQ(callNames(object.get()),
            (std::vector<std::string>{"GetX", "GetY", "GetZ", "GetX", "GetObjectType", "GetGeometryItemType"}));
}

TEST_F(Geometry, ContainersForwardTheirTypeAndTypeTheirOwner) {
  const mzIDispatchC document = foreign({{"GetObjectType", mzComVariantC("cadDocumentC")}});
  const mzIDispatchC stranger = foreign({{"GetObjectType", mzComVariantC("cadSomethingC")}});
  const mzIDispatchC object = foreign({{"GetGeometryType", mzComVariantC(1)},
                                       {"GetOwner", objectOf(document)},
                                       {"GetEdges", arrayOf({})}});
  ProxyPtrT<cadGeometryC> geometry = wrapDispatchAsCadGeometry(object);
  ASSERT_STREQ(geometry->getClassInfo()->className, "cadModelRepresentationGeometryC");
  // The owner is typed by its own GetObjectType, so a container may belong to an object of another
  // interface, here a document.
  ProxyPtrT<cadObjectC> owner = geometry->GetOwner();
  ASSERT_TRUE(owner);
  EXPECT_STREQ(owner->getClassInfo()->className, "cadDocumentC");
  EXPECT_EQ(heldObject(callByName(geometry.get(), "GetOwner").result), document.get());

  // The forwarder of a kind still asks the peer for the type code.
  const mzIDispatchC otherObject = foreign({{"GetGeometryType", mzComVariantC(7)},
                                            {"GetOwner", objectOf(stranger)},
                                            {"GetEdges", arrayOf({})}});
  // The wrap fixes the kind without looking at the peer's type code, so the two may disagree, as
  // the code 7 shows.
  ProxyPtrT<cadFeatureDefinitionGeometryC> feature = wrapDispatchAsCadFeatureDefinitionGeometry(otherObject);
  EXPECT_EQ(feature->GetGeometryType(), 7);
  int code = 0;
  EXPECT_EQ(callByName(feature.get(), "GetGeometryType").result.getInt(code), 0);
  EXPECT_EQ(code, 7);
  // A script's GetEdges on it reaches the container's entry, which sends "GetEdges".
  EXPECT_EQ(callByName(feature.get(), "GetEdges").status, 0u);
  // The first GetGeometryType is the native call and the second the script's. The wrap added none,
  // and the comparison stands before GetOwner, which would lengthen the log.
  EXPECT_EQ(callNames(otherObject.get()), (std::vector<std::string>{"GetGeometryType", "GetGeometryType", "GetEdges"}));
  // An owner of unknown type is refused.
  try {
    feature->GetOwner();
    ADD_FAILURE() << "no exception";
  } catch (const cadExceptionC& e) {
    EXPECT_EQ(e.text().toStdWString(), u"Unknown Dispatch Type");
  }
  // An empty answer is not an unknown type: there is no object to ask, so the owner is an empty
  // pointer and nothing is thrown.
  const mzIDispatchC orphan = foreign({{"GetOwner", mzComVariantC()}});
  EXPECT_FALSE(wrapDispatchAsCadFeatureDefinitionGeometry(orphan)->GetOwner());
}

TEST_F(Geometry, AssigningATypedPointerKeepsOneReferenceOfItsOwn) {
  const mzIDispatchC object = foreign({});
  // Both objects start with a count of 1, held by x and y themselves. A count of 2 therefore means
  // that the slot holds the object as well.
  mzComObjPtrT<cadVertexC> x(new cadVertexVBST<cadVertexC>(object));
  mzComObjPtrT<cadVertexC> y(new cadVertexVBST<cadVertexC>(object));
  struct StepS {
    cadVertexC* assigned;
    int32_t xCount, yCount;
  };
  // From an empty slot: X, X again, null, X, then Y in its place.
  const StepS steps[] = {{x.get(), 2, 1}, {x.get(), 2, 1}, {nullptr, 1, 1}, {x.get(), 2, 1}, {y.get(), 1, 2}};
  ProxyPtrT<cadVertexC> slot;
  for (const StepS& step : steps) {
    // The assignment returns the slot itself and not a copy, which would hold a reference of its
    // own and upset the counts below.
    EXPECT_EQ(&assignProxyPtr(slot, step.assigned), &slot);
    EXPECT_EQ(slot.get(), step.assigned);
    EXPECT_EQ(x->refCount(), step.xCount);
    EXPECT_EQ(y->refCount(), step.yCount);
  }
  // Clearing the slot gives back its one reference, so only y's own remains.
  slot = nullptr;
  EXPECT_EQ(y->refCount(), 1);
}

}  // namespace
}  // namespace cadproxy_test
