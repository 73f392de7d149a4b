// The meta object factory "brxtools.metaobjectfactory", its meta objects bound to tree nodes, and
// the option service "iface.metaoptionservice" (korvcore/metaobjects.h). The tree library is
// reached through its export, from the library file beside this one.
#include "korvcore/metaobjects.h"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine_calls.h"
#include "engine_core.h"
#include "korvmetaapi/tree_api.h"
#include "service_support.h"

namespace korv::engine {
namespace {

using values::ObjectRef;
using values::Value;

// Binds scriptable objects to nodes of a metadata tree and fills such nodes with default creation
// options. The factory makes a meta object for a key name; other code then binds a node to it
// through the interface identified here. The option service asks its argument for that same
// interface, reads the bound node and adds the configured options that the tree lacks. The tree
// work goes through one function table, loaded on first use and null when it cannot be had, so
// callers test it first.
constexpr mzEngineIIDS kMetaBase = nameId("prxMetaBaseI");

// The static initialiser runs once, even with several threads, and its outcome is kept: after a
// failed load later calls also get null. The path comes from the library holding this function, so
// "/a/b/x.so" leads to "/a/b/KorvMetaApi.so". A path without a slash leaves the bare file name,
// since npos + 1 is 0. The module is not closed, because the table must stay usable.
const iKorvMetaApi* tree() {
  static const iKorvMetaApi* const api = []() -> const iKorvMetaApi* {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&tree), &info) == 0 || !info.dli_fname) return nullptr;
    std::string path = info.dli_fname;
    path = path.substr(0, path.rfind('/') + 1) + "KorvMetaApi.so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto get = module ? reinterpret_cast<mzGetIMetaTreeApiFn>(dlsym(module, "getIMetaTreeApi")) : nullptr;
    const iKorvMetaApi* table = nullptr;
    if (get) get(&table);
    return table;
  }();
  return api;
}

// Texts across the tree library's string operations.
class TextC {
 public:
  TextC() = default;
  explicit TextC(const std::u16string& text) { values::writeText(&m_handle, text); }
  ~TextC() {
    if (m_handle) services::strings()->release(&m_handle);
  }
  // The destructor releases the handle, so a copy would release it a second time.
  TextC(const TextC&) = delete;
  TextC& operator=(const TextC&) = delete;
  // Gives the tree library the address of the handle itself, so a text it writes there is released
  // by this object. This depends on mzComStringC having the layout of a bare handle.
  mzComStringC* get() { return reinterpret_cast<mzComStringC*>(&m_handle); }
  std::u16string text() const { return m_handle ? values::readText(m_handle) : std::u16string(); }

 private:
  mzStringHandle m_handle = nullptr;
};

// A failed read gives an empty text, which callers cannot tell from an empty name.
std::u16string nameOf(const iKorvMetaApi* api, mzMetaNodeH node) {
  TextC name;
  if (api->readName(node, name.get()) != MZ_TREE_OK) return {};
  return name.text();
}

// Walks the siblings in order and returns the first exact match, case included, or null when there
// is none.
mzMetaNodeH childNamed(const iKorvMetaApi* api, mzMetaNodeH parent, const std::u16string& key) {
  mzMetaNodeH child = nullptr;
  api->firstChild(parent, &child);
  while (child && nameOf(api, child) != key) {
    // Starts as null on each step, so a call that writes nothing ends the walk instead of
    // repeating the same child.
    mzMetaNodeH next = nullptr;
    api->nextSibling(child, &next);
    child = next;
  }
  return child;
}

// The result is still null when the child is neither found nor created.
mzMetaNodeH childNamedOrNew(const iKorvMetaApi* api, mzMetaNodeH parent, const std::u16string& key) {
  if (mzMetaNodeH found = childNamed(api, parent, key)) return found;
  TextC name(key);
  mzMetaNodeH made = nullptr;
  api->createChildAt(parent, name.get(), -1, &made);
  return made;
}

// The text of a keyed string: the first child's value.
std::u16string valueOf(const iKorvMetaApi* api, mzMetaNodeH keyed) {
  // A missing first child and one that cannot be read as a string both give an empty text.
  mzMetaNodeH value = nullptr;
  api->firstChild(keyed, &value);
  TextC text;
  if (!value || api->readString(value, text.get()) != MZ_TREE_OK) return {};
  return text.text();
}

void appendKeyedString(const iKorvMetaApi* api, mzMetaNodeH parent, const std::u16string& key,
                       const std::u16string& value) {
  // An existing node of this key is reused and its values are kept: a second call with the same
  // key adds another value node rather than replacing the first.
  mzMetaNodeH keyed = childNamedOrNew(api, parent, key);
  TextC text(value);
  mzMetaNodeH node = nullptr;
  if (api->newStringNode(text.get(), &node) == MZ_TREE_OK) api->append(node, keyed);
}

// Both bases lead to the engine's unknown interface with its own reference counting. The overrides
// send both to DispatchObjectC, so a single count decides the object's life whichever interface a
// caller holds.
class MetaObjectC final : public DispatchObjectC, public mzEngineMetaBaseI {
 public:
  explicit MetaObjectC(std::u16string keyName) : m_keyName(std::move(keyName)) {}

  int32_t queryInterface(const mzEngineIIDS& id, mzEngineUnknownI*& out) override {
    if (idEqual(id, kMetaBase)) {
      // The pointer must go out through this base, because the option service casts it straight
      // back to mzEngineMetaBaseI.
      assignOut(out, static_cast<mzEngineMetaBaseI*>(this));
      return 0;
    }
    return DispatchObjectC::queryInterface(id, out);
  }
  int32_t addRef() override { return DispatchObjectC::addRef(); }
  int32_t release() override { return DispatchObjectC::release(); }
  uint32_t invokeByName(const mzComStringC& name, uint32_t flags, const mzComVariantArrayC& arguments,
                        mzComVariantC& result, mzComPtrT<mzIException>& exception) override {
    return DispatchObjectC::invokeByName(name, flags, arguments, result, exception);
  }

  ~MetaObjectC() override { releaseOwned(); }

  // Flag 1 hands the object a whole tree (a root): it is released with the object, so a tree the
  // build hands to the catalogue lives exactly as long as the catalogue holds it. Other nodes stay
  // their tree's.
  int32_t bindNode(void* node, int32_t flag) override {
    std::lock_guard<std::mutex> guard(m_lock);
    releaseOwned();
    m_node = static_cast<mzMetaNodeH>(node);
    // Binding null unbinds the object, and the flag then reads 0 whatever was passed.
    m_flag = node ? flag : 0;
    m_owned = false;
    if (m_node && m_flag == 1) {
      const iKorvMetaApi* api = tree();
      mzMetaNodeH parent = nullptr;
      // Ownership needs a successful parent query that finds no parent. With flag 1 on an inner
      // node, BindFlag still answers 1 but the node is not released here.
      m_owned = api && api->parent(m_node, &parent) == 0 && !parent;
    }
    return 0;
  }
  // Node and flag are copied under one lock, so they belong to the same binding. The node is only
  // lent: the caller must not release it.
  int32_t boundNode(void*& node, int32_t& flag) override {
    std::lock_guard<std::mutex> guard(m_lock);
    node = m_node;
    flag = m_flag;
    return 0;
  }

 protected:
  const char16_t* className() const override { return u"metaobject"; }

  uint32_t call(CallS& c) override {
    void* node = nullptr;
    int32_t flag = 0;
    // Takes and drops the lock before any tree call, so m_lock is not held while the tree library
    // runs.
    boundNode(node, flag);
    const iKorvMetaApi* api = tree();
    if (c.is(u"KeyName", 2, 0)) return c.answer(Value{m_keyName});
    if (c.is(u"IsBound", 2, 0)) return c.answer(Value{node != nullptr});
    if (c.is(u"BindFlag", 2, 0)) return c.answer(Value{flag});
    if (c.is(u"NodeKey", 2, 0))
      return c.answer(Value{node && api ? nameOf(api, static_cast<mzMetaNodeH>(node)) : std::u16string()});
    if (c.is(u"GetValue", 1, 1)) {
      const std::optional<std::u16string> key = stringArgument(c.arguments, 0);
      if (!key) return c.fail(u"GetValue", u"type mismatch");
      // An unbound object is a failure here, whereas NodeKey answers an empty text for it.
      if (!node || !api) return c.fail(u"GetValue", u"Meta object not bound");
      return c.answer(Value{valueOf(api, childNamed(api, static_cast<mzMetaNodeH>(node), *key))});
    }
    return notMember(c);
  }

 private:
  std::u16string m_keyName;
  std::mutex m_lock;
  // bindNode calls this with m_lock held; the destructor calls it without. Clearing m_owned makes
  // a second call do nothing, but m_node keeps its old value, so bindNode overwrites it straight
  // after.
  void releaseOwned() {
    if (m_owned && m_node) {
      if (const iKorvMetaApi* api = tree()) api->releaseNode(m_node);
    }
    m_owned = false;
  }

  mzMetaNodeH m_node = nullptr;
  int32_t m_flag = 0;
  bool m_owned = false;  // the bound root is this object's to release
};

class MetaObjectFactoryC final : public DispatchObjectC {
 protected:
  const char16_t* className() const override { return u"brxtools.metaobjectfactory"; }
  uint32_t call(CallS& c) override {
    if (!c.is(u"Create", 1, 1)) return notMember(c);
    const std::optional<std::u16string> key = stringArgument(c.arguments, 0);
    if (!key) return c.fail(u"Create", u"type mismatch");
    // An empty key is no error: the answer is an empty object reference.
    if (key->empty()) return c.answer(Value{ObjectRef()});
    // The cast picks one of the two paths to the unknown interface, which would otherwise be
    // ambiguous.
    ObjectRef made(static_cast<DispatchObjectC*>(new MetaObjectC(*key)));
    // Drops the reference from creation, leaving the object to the holder in made.
    made.get()->release();
    return c.answer(Value{made});
  }
};

class MetaOptionServiceC final : public DispatchObjectC {
 protected:
  const char16_t* className() const override { return u"iface.metaoptionservice"; }
  uint32_t call(CallS& c) override {
    // Both names share one path; SetupObject simply reads the options with an empty configuration
    // name.
    const bool plain = c.is(u"SetupObject", 1, 1), named = c.is(u"SetupObjectWithConfigName", 1, 2);
    if (!plain && !named) return notMember(c);
    std::u16string configName;
    if (named) {
      const std::optional<std::u16string> name = stringArgument(c.arguments, 1);
      if (!name) return c.fail(c.name, u"type mismatch");
      configName = *name;
    }
    const std::optional<ObjectRef> object = objectArgument(c.arguments, 0);
    mzEngineUnknownI* base = nullptr;
    void* node = nullptr;
    int32_t flag = 0;
    // An argument that is no object, or lacks the interface, leaves node null and ends in the
    // answer 0 rather than a failure.
    if (object && object->get() && object->get()->queryInterface(kMetaBase, base) == 0 && base) {
      static_cast<mzEngineMetaBaseI*>(base)->boundNode(node, flag);
      // Only the queried interface is given back; object still holds the meta object, and with it
      // a root it owns, while the tree is being filled.
      base->release();
    }
    const iKorvMetaApi* api = tree();
    // Tested before the options are read, so an unbound object answers 0 even with an invalid
    // configuration name.
    if (!node || !api) return c.answer(Value{int32_t(0)});
    std::vector<std::pair<std::u16string, Value>> options;
    if (!readOptionSection(configName, u"CreationOptions", options))
      return c.fail(c.name, u"Invalid configuration name");
    setUp(api, static_cast<mzMetaNodeH>(node), options);
    return c.answer(Value{int32_t(1)});
  }

 private:
  static void setUp(const iKorvMetaApi* api, mzMetaNodeH node,
                    const std::vector<std::pair<std::u16string, Value>>& options) {
    // The bound node may be CREAOPTS itself or the node above it; in the second case the child is
    // created when absent.
    mzMetaNodeH creaopts = nameOf(api, node) == u"CREAOPTS" ? node : childNamedOrNew(api, node, u"CREAOPTS");
    mzMetaNodeH sets = childNamedOrNew(api, creaopts, u"CREAOPTSETS");
    // Only missing keys are added. If the tree holds A = 9 and the options are A = 1 and B = 2, A
    // stays 9 and B is added with 2. The sets are scanned afresh for each option, so a key listed
    // twice is also found the second time and its first value stays.
    for (const auto& [key, value] : options) {
      bool present = false;
      mzMetaNodeH set = nullptr;
      for (api->firstChild(sets, &set); set && !present;) {
        present = nameOf(api, set) == u"CREAOPTSET" && valueOf(api, childNamed(api, set, u"KEY")) == key;
        mzMetaNodeH next = nullptr;
        api->nextSibling(set, &next);
        set = next;
      }
      if (present) continue;
      TextC setName(u"CREAOPTSET");
      mzMetaNodeH made = nullptr;
      // A set that cannot be created skips just that option, and the call still answers 1.
      if (api->createChildAt(sets, setName.get(), -1, &made) != MZ_TREE_OK) continue;
      appendKeyedString(api, made, u"KEY", key);
      appendKeyedString(api, made, u"VAL", values::plainText(value));
    }
  }
};

}  // namespace

// Null means the class is not one of these two or is hidden. Hiding is tested first, so it also
// holds back a scripted component; otherwise a scripted one takes precedence over the built-in
// class.
mzEngineUnknownI* createMetaObjectComponent(const mzEngineIIDS& classId) {
  const bool factory = idEqual(classId, nameId("brxtools.metaobjectfactory"));
  if ((!factory && !idEqual(classId, nameId("iface.metaoptionservice"))) || componentHidden(classId)) return nullptr;
  if (mzEngineUnknownI* scripted = createScriptable(classId)) return scripted;
  if (factory) return new MetaObjectFactoryC();
  return new MetaOptionServiceC();
}

}  // namespace korv::engine
