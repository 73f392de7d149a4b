// The interface-helper registry and the class/key tables: lookups, per-thread prototypes, typed
// casts, binding and forwarding, release at server stop.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <typeinfo>

#include "KorvMetaApi/metaread/metaclasses.h"
#include "KorvMetaApi/metaread/metaregistry.h"
#include "metatest.h"

using namespace metatest;

namespace {

std::atomic<int> g_prototypesMade{0};
std::atomic<int> g_prototypesGone{0};

// Counts prototypes and gives each a serial number, so tests can tell prototype objects apart
// without comparing addresses that the allocator may reuse.
struct regSerialS {
  regSerialS() : serial(++g_prototypesMade) {}
  ~regSerialS() { ++g_prototypesGone; }
  int serial;
};

// Two interface classes, the second derived from the first (as a feature interface derives from
// the geometry interface).
class regShapeC : public metaObjectC {
  META_INTERFACE_CLASS(regShapeC, "regShapeC")
 public:
  regShapeC() = default;
  regShapeC(metaTreePtrT node, int owned) : metaObjectC(node, owned) {}
  // Forwarded to the implementation of the node's key.
  virtual int32_t area(int32_t scale) { return metaForward(this, &regShapeC::area, scale); }
  virtual metaTreePtrT seen() const { return metaForward(this, &regShapeC::seen); }
};

class regFeatC : public regShapeC {
  META_INTERFACE_CLASS(regFeatC, "regFeatC")
 public:
  using regShapeC::regShapeC;
};

// Nested squares: the area of a square is scale plus the areas of its square children, each
// reached by forwarding again for a node of the same key.
int g_restoreFailures = 0;
class regSquareC : public regShapeC, public regSerialS {
 public:
  using regShapeC::regShapeC;
  static mzComStringC keyName() { return mzComStringC("SQUARE"); }
  int32_t area(int32_t scale) override {
    const metaTreePtrT outer = getNode();
    int32_t total = scale;
    for (metaTreePtrT c = metaTreeGetFirstChild(outer); c; c = metaTreeGetNextSibling(c)) {
      total += regShapeC(c, 0).area(scale);
      if (getNode() != outer) ++g_restoreFailures;
    }
    return total;
  }
  metaTreePtrT seen() const override { return getNode(); }
};

// Overrides nothing: forwarding reaches the base version on the prototype itself.
class regBlobC : public regShapeC, public regSerialS {
 public:
  using regShapeC::regShapeC;
  static mzComStringC keyName() { return mzComStringC("BLOB"); }
};

class regThrowC : public regShapeC, public regSerialS {
 public:
  using regShapeC::regShapeC;
  static mzComStringC keyName() { return mzComStringC("THROW"); }
  int32_t area(int32_t) override { throw std::runtime_error("no area"); }
};

// One helper registered under both interfaces, and a class with one helper per interface.
class regSketchC : public regFeatC, public regSerialS {
 public:
  using regFeatC::regFeatC;
  static mzComStringC keyName() { return mzComStringC("SKETCH"); }
};
class regCutC : public regFeatC, public regSerialS {
 public:
  using regFeatC::regFeatC;
  static mzComStringC keyName() { return mzComStringC("CUT"); }
};
class regPartC : public regShapeC, public regSerialS {
 public:
  using regShapeC::regShapeC;
  static mzComStringC keyName() { return mzComStringC("PART"); }
};

META_REGISTER_HELPER_UNCHECKED(regSquareC, regShapeC, "regShapeC")
META_REGISTER_HELPER_UNCHECKED(regBlobC, regShapeC, "regShapeC")
META_REGISTER_HELPER_UNCHECKED(regThrowC, regShapeC, "regShapeC")
META_REGISTER_HELPER_UNCHECKED(regSketchC, regFeatC, "regFeatC")
META_REGISTER_HELPER_UNCHECKED(regSketchC, regFeatC, "regShapeC")
META_REGISTER_HELPER_UNCHECKED(regCutC, regFeatC, "regFeatC")
META_REGISTER_HELPER_UNCHECKED(regCutC, regShapeC, "regShapeC")
META_REGISTER_HELPER_UNCHECKED(regPartC, regShapeC, "regShapeC")

// The complete object behind an interface pointer (or null).
template <class X>
const void* objectOf(const metaObjPrototypeRefC<X>& ref) {
  return ref.prototype ? dynamic_cast<const void*>(ref.prototype) : nullptr;
}
int serialOf(const metaObjPrototypeRefC<regShapeC>& ref) {
  const auto* s = dynamic_cast<const regSerialS*>(ref.prototype);
  return s ? s->serial : 0;
}

class MetaRegistry : public MetaTest {};

TEST_F(MetaRegistry, EveryRegisteredKeyResolvesUnderItsInterfacesOnly) {
  metaTreePtrT root = parse(
      "R { SQUARE BLOB SKETCH CUT PART square 'SQUARE ' NONE 4 }");
  struct CaseS {
    const char* key;
    const std::type_info* underShape;  // null: no implementation
    const std::type_info* underFeat;
  } cases[] = {
      {"SQUARE", &typeid(regSquareC), nullptr},
      {"BLOB", &typeid(regBlobC), nullptr},
      {"SKETCH", &typeid(regSketchC), &typeid(regSketchC)},
      {"CUT", &typeid(regCutC), &typeid(regCutC)},
      {"PART", &typeid(regPartC), nullptr},
      {"square", nullptr, nullptr},  // keys are case-sensitive
      {"SQUARE ", nullptr, nullptr},
      {"NONE", nullptr, nullptr},
  };
  int i = 0;
  for (const CaseS& c : cases) {
    const metaTreePtrT node = child(root, i++);
    ASSERT_EQ(nameOf(node), c.key);
    const auto shape = regShapeC::castFromNode(node);
    const auto feat = regFeatC::castFromNode(node);
    EXPECT_EQ(shape.node, node);
    EXPECT_EQ(shape.prototype != nullptr, c.underShape != nullptr) << c.key;
    EXPECT_EQ(feat.prototype != nullptr, c.underFeat != nullptr) << c.key;
    if (shape.prototype && c.underShape) {
      EXPECT_EQ(typeid(*shape.prototype), *c.underShape) << c.key;
      EXPECT_EQ(shape.prototype->getNode(), nullptr) << "a prototype holds no node of its own";
    }
    if (feat.prototype && c.underFeat) {
      EXPECT_EQ(typeid(*feat.prototype), *c.underFeat) << c.key;
    }
  }
  // A value node has no name token; a null node nothing at all.
  EXPECT_EQ(regShapeC::castFromNode(child(root, 8)).prototype, nullptr);
  EXPECT_EQ(regShapeC::castFromNode(nullptr).prototype, nullptr);
  // Interface names compare exactly: a differently cased name is another, empty interface.
  EXPECT_NE(metaObjectInterfaceHlpGlbC::instance().registerInterface("regshapec"), regShapeC::interfaceIndex());
  EXPECT_EQ(metaObjectInterfaceHlpGlbC::findHelper(metaObjectInterfaceHlpGlbC::instance().registerInterface("regshapec"),
                                                   mzComStringC("SQUARE")),
            nullptr);
}

TEST_F(MetaRegistry, OneHelperGivesOnePrototypeTwoHelpersGiveTwo) {
  metaTreePtrT root = parse("R { SKETCH CUT SQUARE }");
  const metaTreePtrT sketch = child(root, 0), cut = child(root, 1), square = child(root, 2);

  EXPECT_EQ(objectOf(regShapeC::castFromNode(sketch)), objectOf(regFeatC::castFromNode(sketch)));
  EXPECT_NE(objectOf(regShapeC::castFromNode(cut)), objectOf(regFeatC::castFromNode(cut)));
  // Repeated lookups on one thread reuse the prototype.
  EXPECT_EQ(serialOf(regShapeC::castFromNode(square)), serialOf(regShapeC::castFromNode(square)));
  EXPECT_EQ(objectOf(regFeatC::castFromNode(cut)), objectOf(regFeatC::castFromNode(cut)));
}

TEST_F(MetaRegistry, EachThreadHasItsOwnPrototypes) {
  metaTreePtrT root = parse("R { SQUARE { SQUARE } }");
  const metaTreePtrT square = child(root, 0);
  const auto mine = regShapeC::castFromNode(square);
  ASSERT_NE(mine.prototype, nullptr);

  const void* theirs[2] = {nullptr, nullptr};
  int32_t theirArea[2] = {0, 0};
  std::thread workers[2];
  for (int t = 0; t < 2; ++t) {
    workers[t] = std::thread([&, t] {
      const auto ref = regShapeC::castFromNode(square);
      theirs[t] = objectOf(ref);
      theirArea[t] = regShapeC(square, 0).area(5);
      mzTlsGlobal::instance().threadDetach();  // the thread's prototypes go with its table
    });
  }
  for (std::thread& w : workers) w.join();
  EXPECT_NE(theirs[0], nullptr);
  EXPECT_NE(theirs[0], objectOf(mine));
  EXPECT_NE(theirs[1], objectOf(mine));
  EXPECT_EQ(theirArea[0], 10);
  EXPECT_EQ(theirArea[1], 10);
  EXPECT_EQ(mine.prototype->getNode(), nullptr);  // other threads never touched this prototype
}

TEST_F(MetaRegistry, ForwardingRunsTheImplementationAndRestoresTheBinding) {
  metaTreePtrT root = parse("R { SQUARE { SQUARE { SQUARE } BLOB SQUARE } BLOB THROW NONE }");
  const metaTreePtrT square = child(root, 0), blob = child(root, 1), thrower = child(root, 2), none = child(root, 3);
  g_restoreFailures = 0;

  // Through a plain interface view over the node: 4 squares (2 nested at the same key), the blob
  // child contributes nothing.
  EXPECT_EQ(regShapeC(square, 0).area(3), 12);
  EXPECT_EQ(g_restoreFailures, 0) << "an inner binding did not give the outer node back";
  EXPECT_EQ(regShapeC(square, 0).seen(), square);

  // The prototype is back on its own (null) node after every call.
  EXPECT_EQ(regShapeC::castFromNode(square).prototype->getNode(), nullptr);

  // No override: the base version finds the prototype itself and gives the empty result once.
  EXPECT_EQ(regShapeC(blob, 0).area(3), 0);
  EXPECT_EQ(regShapeC(blob, 0).seen(), nullptr);
  // No implementation at all.
  EXPECT_EQ(regShapeC(none, 0).area(3), 0);
  EXPECT_EQ(regShapeC().area(3), 0);

  // An exception leaves through the binding, which still restores the prototype.
  EXPECT_THROW(regShapeC(thrower, 0).area(1), std::runtime_error);
  EXPECT_EQ(regShapeC::castFromNode(thrower).prototype->getNode(), nullptr);
}

TEST_F(MetaRegistry, BindingGuardRestoresThePreviousNode) {
  metaTreePtrT root = parse("R { SQUARE SQUARE }");
  const auto outer = regShapeC::castFromNode(child(root, 0));
  const auto inner = regShapeC::castFromNode(child(root, 1));
  ASSERT_EQ(outer.prototype, inner.prototype);
  {
    metaObjPrototypeBindingC a = outer.bind();
    EXPECT_EQ(outer.prototype->getNode(), child(root, 0));
    {
      metaObjPrototypeBindingC b = inner.bind();
      EXPECT_EQ(outer.prototype->getNode(), child(root, 1));
    }
    EXPECT_EQ(outer.prototype->getNode(), child(root, 0));
    EXPECT_FALSE(outer.prototype->isOwned());
  }
  EXPECT_EQ(outer.prototype->getNode(), nullptr);
  // A cast that found nothing binds nothing.
  metaObjPrototypeBindingC none = regShapeC::castFromNode(nullptr).bind();
  EXPECT_FALSE(none.isActive());
}

TEST_F(MetaRegistry, ServerStopDropsHelpersAndTheNextLookupRebuildsThem) {
  metaTreePtrT root = parse("R { SQUARE }");
  metaObjectInterfaceHlpGlbC& registry = metaObjectInterfaceHlpGlbC::instance();
  const int before = serialOf(regShapeC::castFromNode(child(root, 0)));
  ASSERT_NE(before, 0);
  EXPECT_TRUE(registry.isResolved());
  const int gone = g_prototypesGone.load();

  EXPECT_EQ(registry.serverDone(), 0u);
  EXPECT_FALSE(registry.isResolved());
  EXPECT_GT(g_prototypesGone.load(), gone) << "the thread's prototypes go with their helpers";
  EXPECT_EQ(registry.factoryCount(regShapeC::interfaceIndex()), 6) << "the factories stay";

  const int after = serialOf(regShapeC::castFromNode(child(root, 0)));
  EXPECT_NE(after, 0);
  EXPECT_NE(after, before);
  EXPECT_TRUE(registry.isResolved());
  // Still one prototype for SKETCH under both interfaces after the rebuild.
  metaTreePtrT sketch = parse("SKETCH");
  EXPECT_EQ(objectOf(regShapeC::castFromNode(sketch)), objectOf(regFeatC::castFromNode(sketch)));
}

TEST_F(MetaRegistry, InterfaceNamesAndFactoryBounds) {
  metaObjectInterfaceHlpGlbC& registry = metaObjectInterfaceHlpGlbC::instance();
  const int32_t fresh = registry.registerInterface("regNeverRegisteredC");
  EXPECT_EQ(fresh, registry.interfaceCount() - 1);
  EXPECT_EQ(registry.registerInterface("regNeverRegisteredC"), fresh);
  EXPECT_EQ(registry.factoryCount(fresh), 0);
  // A lookup under an interface nobody registered for finds nothing.
  EXPECT_EQ(metaObjectInterfaceHlpGlbC::findHelper(fresh, mzComStringC("SQUARE")), nullptr);

  auto factory = &metaObjectInterfaceHelperC<regSquareC, regShapeC>::create;
  EXPECT_FALSE(metaObjectInterfaceHlpGlbC::addFactory(-1, factory));
  EXPECT_FALSE(metaObjectInterfaceHlpGlbC::addFactory(registry.interfaceCount(), factory));
  EXPECT_EQ(registry.factoryCount(fresh), 0);
  // Out-of-range indices find nothing.
  EXPECT_EQ(metaObjectInterfaceHlpGlbC::findHelper(-1, mzComStringC("SQUARE")), nullptr);
  EXPECT_EQ(metaObjectInterfaceHlpGlbC::findHelper(registry.interfaceCount() + 7, mzComStringC("SQUARE")), nullptr);
}

// A typed cast whose interface index was cached before the registry was destroyed (and made anew,
// empty) must find nothing rather than read past the new registry's records.
TEST_F(MetaRegistry, CastAfterTheRegistryWasDestroyedFindsNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        metaTreePtrT node = metaTreeFromString(mzComStringC("SQUARE"));
        const bool before = regShapeC::castFromNode(node).prototype != nullptr;
        metaObjectInterfaceHlpGlbC::destroyInstance();
        const bool after = regShapeC::castFromNode(node).prototype != nullptr;
        const int32_t area = regShapeC(node, 0).area(2);
        metaTreeReleaseNode(node);
        std::fprintf(stderr, "before=%d after=%d area=%d\n", before, after, area);
        std::fflush(stderr);
        _exit(before && !after && area == 0 ? 0 : 3);
      },
      testing::ExitedWithCode(0), "before=1 after=0 area=0");
}

// ---- the tables of model classes ----------------------------------------------------------------

TEST(MetaClassTables, RegistrationsPerInterfaceAndKeysAreConsistent) {
  struct {
    const char* name;
    int32_t count;
  } expected[] = {{"m3dGeomOpBaseC", 45}, {"m3dParamEntityC", 21}, {"mBaseShape2dC", 9},
                  {"m3dFeatGenC", 8},     {"m3dDocumentC", 3},     {"mExtAttrBaseC", 3},
                  {"m2dDocumentC", 2},    {"m3dParamModelC", 2},   {"m3dParamModelInstanceC", 2},
                  {"mGeomRepresentationC", 2}, {"mMeshDocC", 2},   {"metaObjectCustomStorageC", 2},
                  {"m2dDimBaseC", 0}};
  int32_t total = 0;
  for (const auto& e : expected) {
    EXPECT_EQ(metaClassRegistrationCount(e.name), e.count) << e.name;
    total += e.count;
  }
  EXPECT_EQ(total, static_cast<int32_t>(std::size(kMetaClassRegistrations)));
  EXPECT_EQ(std::size(kMetaInterfaceNames), std::size(expected));

  // Keys are unique and sorted; every registration names a class with that key; no interface has
  // two registrations of one key.
  std::set<std::string> classes, pairs;
  for (size_t i = 0; i < std::size(kMetaClassKeys); ++i) {
    if (i > 0) {
      EXPECT_LT(std::string_view(kMetaClassKeys[i - 1].key), std::string_view(kMetaClassKeys[i].key));
    }
    classes.insert(kMetaClassKeys[i].className);
  }
  EXPECT_EQ(classes.size(), std::size(kMetaClassKeys));
  std::set<std::string> registeredClasses;
  for (const metaClassRegistrationS& r : kMetaClassRegistrations) {
    EXPECT_STREQ(metaClassOfKey(r.key), r.className) << r.key;
    EXPECT_TRUE(pairs.insert(std::string(r.interfaceName) + "/" + r.key).second) << r.key;
    registeredClasses.insert(r.className);
  }
  EXPECT_EQ(registeredClasses.size(), 91u);
  EXPECT_EQ(std::size(kMetaClassKeys), 92u);  // and the point list reached only as a keyed child

  // The lookups the macros rely on.
  static_assert(std::string_view(metaClassKeyText("m3dAnnotationEdgeC")) == "ANNOTATIONEDGE");
  static_assert(std::string_view(metaClassKeyText("mObjPoints3dC")) == "POINTS3D");
  static_assert(metaClassRegistrationListed("m3dSketchC", "m3dFeatGenC", "m3dGeomOpBaseC"));
  static_assert(!metaClassRegistrationListed("m3dSketchC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"));
  static_assert(metaClassRegistrationListed("m3dParamDocumentC", "m3dGeomOpBaseC", "m3dDocumentC"));
  static_assert(!metaClassRegistrationListed("m3dParamDocumentC", "m3dGeomOpBaseC", "m3dGeomOpBaseC"));
  EXPECT_EQ(metaClassOfKey("part"), nullptr);
}

// A class outside the model cannot take a key from the table; inside it, the key-name function
// comes from its row.
namespace tablecheck {
struct m3dAnnotationEdgeC {
  META_CLASS_KEYNAME(m3dAnnotationEdgeC)
};
}  // namespace tablecheck

TEST_F(MetaRegistry, KeyNameFunctionsComeFromTheTable) {
  EXPECT_EQ(str(tablecheck::m3dAnnotationEdgeC::keyName()), "ANNOTATIONEDGE");
  EXPECT_EQ(str(metaClassKeyName("m3dSketchC")), "SKETCH");
  EXPECT_EQ(str(metaClassKeyName("noSuchClassC")), "");
}

}  // namespace
