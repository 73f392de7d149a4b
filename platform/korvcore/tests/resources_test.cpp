// The resource and translation registries, reached as the engine object hands them out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "korvcore/resources.h"
#include "service_tables.h"

namespace {

// A bundle in the tree format, built from a list of folders and files.
class BundleBuilder {
 public:
  // An aggregate, so a bundle can be written as a nested list. Fields left out take their
  // defaults: {u"f", false, "x"} is a plain file with no extra flags.
  struct Node {
    std::u16string name;
    bool folder = false;
    std::string content{};        // files
    std::vector<Node> children{}; // folders
    uint16_t flags = 0;           // extra flags of a file
  };

  // Writes the three byte tables of a bundle from the nested list. Every node, folder or file,
  // takes 14 bytes in the tree table, so a node's index gives its position.
  explicit BundleBuilder(const std::vector<Node>& top) {
    // Breadth-first, so that the children of every folder are consecutive nodes after it.
    std::vector<const Node*> queue;
    // The queue holds pointers into this copy, which therefore has to live, unchanged, until the
    // loop ends.
    Node root{u"", true, "", top};
    queue.push_back(&root);
    std::vector<uint32_t> firstChild(1);
    // Index of the first node not yet given to a folder; the root is node 0. With two top folders,
    // the root writes 1 as its first child and next becomes 3, so the first of those folders
    // writes 3.
    uint32_t next = 1;
    // Walks by index because the loop appends to the queue, which may move its storage. The
    // reference n stays valid, as it refers to a node and not to a queue element.
    for (size_t i = 0; i < queue.size(); ++i) {
      const Node& n = *queue[i];
      put32(tree, name(n.name));
      if (n.folder) {
        put16(tree, 0x02);
        put32(tree, uint32_t(n.children.size()));
        put32(tree, next);
        next += uint32_t(n.children.size());
        for (const Node& c : n.children) queue.push_back(&c);
      } else {
        put16(tree, n.flags);
        put16(tree, 0);
        put16(tree, 1);
        // The offset is taken before the length is written, so it points at the four-byte length
        // that stands in front of the content.
        put32(tree, uint32_t(data.size()));
        put32(data, uint32_t(n.content.size()));
        data.insert(data.end(), n.content.begin(), n.content.end());
      }
    }
    // Taken last, because any further growth of the vectors could move their bytes and leave these
    // pointers dangling. The record is usable as long as its builder lives.
    record = {tree.data(), names.data(), data.data(), nullptr};
  }

  mzResourceBundleS record{};

 private:
  // High byte first: 0x0102 is stored as 01 02. Bits above the lower sixteen are dropped.
  static void put16(std::vector<uint8_t>& o, uint32_t v) {
    o.push_back(uint8_t(v >> 8));
    o.push_back(uint8_t(v));
  }
  static void put32(std::vector<uint8_t>& o, uint32_t v) {
    put16(o, v >> 16);
    put16(o, v & 0xFFFF);
  }
  // Appends a name entry and returns where it starts: two bytes of length in UTF-16 units, four
  // zero bytes, then the units. The root's empty name takes bytes 0 to 5, so the next name written
  // starts at offset 6.
  uint32_t name(const std::u16string& n) {
    const uint32_t offset = uint32_t(names.size());
    put16(names, uint32_t(n.size()));
    put32(names, 0);
    for (char16_t c : n) put16(names, c);
    return offset;
  }

  std::vector<uint8_t> tree, names, data;
};

using Node = BundleBuilder::Node;

// Binds the exports and starts each test with reset registries. The engine library stays loaded
// for the whole process, so without the reset a bundle or domain from one test would show up in
// the counts and lookups of the next.
class ResourceRegistries : public ::testing::Test {
 protected:
  void SetUp() override {
    const ServiceTables& t = ServiceTables::get();
    ASSERT_NE(t.module, nullptr);
    query = t.exported<decltype(query)>("korvResourceRegistriesQuery");
    count = t.exported<decltype(count)>("korvResourceBundleCount");
    find = t.exported<decltype(find)>("korvResourceFind");
    list = t.exported<decltype(list)>("korvResourceList");
    domainRegistered = t.exported<decltype(domainRegistered)>("korvTranslationDomainRegistered");
    auto reset = t.exported<void (*)()>("korvResourceRegistriesReset");
    ASSERT_TRUE(query && count && find && list && domainRegistered && reset);
    reset();
    mzEngineIIDS r{0, "mzIResourceRegistry"}, tr{0, "mzITranslationRegistry"};
    void* out = nullptr;
    ASSERT_EQ(query(&r, &out), 0);
    resources = static_cast<mzEngineResourceRegistryI*>(static_cast<mzEngineUnknownI*>(out));
    ASSERT_EQ(query(&tr, &out), 0);
    translations = static_cast<mzEngineTranslationRegistryI*>(static_cast<mzEngineUnknownI*>(out));
  }

  // Gives "<absent>" for a failed lookup, so that a missing file can be told from an empty one,
  // which reads as "". The text is built from the reported size and may hold NUL bytes.
  std::string content(const char16_t* path) {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (find(path, &bytes, &size) != 0) return "<absent>";
    return std::string(reinterpret_cast<const char*>(bytes), size);
  }
  std::vector<std::u16string> paths() {
    std::vector<std::u16string> out;
    // The callback is a plain function pointer, so the lambda captures nothing and receives the
    // vector through the context argument.
    list([](void* c, const char16_t* p) { static_cast<std::vector<std::u16string>*>(c)->push_back(p); }, &out);
    return out;
  }

  int32_t (*query)(const mzEngineIIDS*, void**) = nullptr;
  int32_t (*count)() = nullptr;
  int32_t (*find)(const char16_t*, const uint8_t**, uint32_t*) = nullptr;
  int32_t (*list)(void (*)(void*, const char16_t*), void*) = nullptr;
  int32_t (*domainRegistered)(const char16_t*) = nullptr;
  mzEngineResourceRegistryI* resources = nullptr;
  mzEngineTranslationRegistryI* translations = nullptr;
};

TEST_F(ResourceRegistries, QueryAnswersTheExactNamesOnly) {
  void* out = nullptr;
  for (const char* name : {"mzIresourceRegistry", "MZIRESOURCEREGISTRY", "mzIComEngine", ""}) {
    mzEngineIIDS id{0, {}};
    // Copies at most one character less than the array holds; the array was zeroed above, so the
    // name stays terminated even when cut.
    std::strncpy(id.data, name, sizeof id.data - 1);
    EXPECT_EQ(query(&id, &out), 1) << name;
  }
  mzEngineUnknownI* unknown = nullptr;
  EXPECT_EQ(resources->queryInterface(mzEngineIIDS{0, "mzIUnknown"}, unknown), 0);
  EXPECT_EQ(unknown, static_cast<mzEngineUnknownI*>(resources));
  // Each registry also answers for the other's interface, and the pointer must equal the one
  // obtained directly, not merely be non-null.
  EXPECT_EQ(translations->queryInterface(mzEngineIIDS{0, "mzIResourceRegistry"}, unknown), 0);
  EXPECT_EQ(unknown, static_cast<mzEngineUnknownI*>(resources));
}

TEST_F(ResourceRegistries, RegisteredBundleServesItsFiles) {
  BundleBuilder bundle({{u"translations", true, "", {{u"a_de.qm", false, "DE"}, {u"a_en.qm", false, "english"}}},
                        {u"icons", true, "", {{u"deep", true, "", {{u"x.png", false, "PNG"}}}}},
                        {u"z.bin", false, "zip", {}, 0x01},
                        {u"empty.txt", false, ""}});
  ASSERT_EQ(resources->registerBundle(&bundle.record), 0);
  // A second registration of the same record succeeds but adds nothing: the count stays 1, and
  // further down one unregister is enough while the next returns 1.
  EXPECT_EQ(resources->registerBundle(&bundle.record), 0);
  EXPECT_EQ(count(), 1);

  EXPECT_EQ(content(u":/translations/a_de.qm"), "DE");
  EXPECT_EQ(content(u"/translations/a_en.qm"), "english");
  EXPECT_EQ(content(u":/icons/deep/x.png"), "PNG");
  EXPECT_EQ(content(u":/empty.txt"), "");
  EXPECT_EQ(content(u":/z.bin"), "<absent>");  // compressed: not served
  EXPECT_EQ(content(u":/translations/A_DE.qm"), "<absent>");
  EXPECT_EQ(content(u":/translations"), "<absent>");
  std::vector<std::u16string> got = paths();
  // Sorted before comparing, so the test does not depend on the order in which the registry lists
  // its files.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::u16string>{u":/empty.txt", u":/icons/deep/x.png", u":/translations/a_de.qm",
                                               u":/translations/a_en.qm"}));

  EXPECT_EQ(resources->unregisterBundle(&bundle.record), 0);
  EXPECT_EQ(resources->unregisterBundle(&bundle.record), 1);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(content(u":/translations/a_de.qm"), "<absent>");
}

TEST_F(ResourceRegistries, LaterBundleWinsAndEachUnregistersAlone) {
  BundleBuilder first({{u"t.qm", false, "first"}, {u"only1", false, "1"}});
  BundleBuilder second({{u"t.qm", false, "second"}});
  ASSERT_EQ(resources->registerBundle(&first.record), 0);
  ASSERT_EQ(resources->registerBundle(&second.record), 0);
  EXPECT_EQ(content(u":/t.qm"), "second");
  // The first bundle was hidden for this path, not replaced. Taking the second one away makes
  // "first" visible again without a new registration.
  EXPECT_EQ(resources->unregisterBundle(&second.record), 0);
  EXPECT_EQ(content(u":/t.qm"), "first");
  EXPECT_EQ(content(u":/only1"), "1");
}

TEST_F(ResourceRegistries, UnusableRecordsAreRefused) {
  BundleBuilder good({{u"f", false, "x"}});
  // A complete 14-byte node whose flags, bytes 4 and 5, are zero. That makes the root a file and
  // not a folder, so the record is refused although all its tables are present.
  const uint8_t fileRoot[14] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  const mzResourceBundleS cases[] = {
      {nullptr, good.record.names, good.record.data, nullptr},
      {good.record.tree, nullptr, good.record.data, nullptr},
      {good.record.tree, good.record.names, nullptr, nullptr},
      {fileRoot, good.record.names, good.record.data, nullptr},
  };
  for (const mzResourceBundleS& c : cases) EXPECT_EQ(resources->registerBundle(&c), 1);
  EXPECT_EQ(resources->registerBundle(nullptr), 1);
  EXPECT_EQ(count(), 0);
}

// Domain names are matched with regard to case, a repeated registration succeeds, and an empty or
// null name is refused with 1.
TEST_F(ResourceRegistries, TranslationDomains) {
  Str domain("RadIriZirida_do");
  Str empty("");
  EXPECT_EQ(domainRegistered(u"RadIriZirida_do"), 0);
  EXPECT_EQ(translations->registerDomain(domain.cptr()), 0);
  EXPECT_EQ(translations->registerDomain(domain.cptr()), 0);
  EXPECT_EQ(domainRegistered(u"RadIriZirida_do"), 1);
  EXPECT_EQ(domainRegistered(u"radirizirida_do"), 0);
  EXPECT_EQ(translations->registerDomain(empty.cptr()), 1);
  EXPECT_EQ(translations->registerDomain(nullptr), 1);
}

}  // namespace
