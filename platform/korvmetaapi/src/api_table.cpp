// The operation table handed out by "getIMetaTreeApi", and its use of the engine's string and
// variant services. The engine library is found beside this library at first use.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "korvcore/string_service.h"
#include "korvcore/string_units.h"
#include "korvcore/variant_service.h"
#include "korvmetaapi/tree_api.h"
#include "korvmetaapi/tree_walk_api.h"
#include "engine_text.h"
#include "tree_core.h"

using korvtree::Node;

namespace {

// Pointers to the engine's function tables. Each one stays null when the library or its export is
// not found, so users test the pointer they need; a missing units table only makes
// writeIntoEngineString take its slower path through temporary strings.
struct EngineServices {
  const mzStringServiceS* str = nullptr;
  const mzVariantServiceS* var = nullptr;
  const mzStringUnitsServiceS* units = nullptr;  // optional: writing into strings in place
};

// Declared ahead because bindEngine registers them as hooks, while their bodies go through
// engine(), which is defined after bindEngine.
void* copyOpaque(void* handle);
void releaseOpaque(void* handle);

// Finds the engine in three steps: ask the loader which file holds this code, swap the file name
// for the engine's, then look up each service by name. Every early return hands back the tables
// still null, so a missing engine shows up as failing operations and not as a crash at load time.
EngineServices bindEngine() {
  EngineServices e;
  Dl_info info{};
  // The address of an exported function of this library serves to ask for the library's own path;
  // the current directory of the process plays no part unless that path has no directory.
  if (!dladdr(reinterpret_cast<void*>(&getIMetaTreeApi), &info) || !info.dli_fname) return e;
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  // For example "/opt/app/libtree.so" gives "/opt/app/KorvCore.so", and a bare "libtree.so" gives
  // "./KorvCore.so".
  path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/KorvCore.so";
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return e;  // kept loaded for the life of the process
  // A getter receives the address of the field and fills it in; when the symbol is absent the
  // field keeps its null.
  if (auto fn = reinterpret_cast<mzGetStringServiceFn>(dlsym(module, "getStringService"))) fn(&e.str);
  if (auto fn = reinterpret_cast<mzGetVariantServiceFn>(dlsym(module, "getVariantService"))) fn(&e.var);
  if (auto fn = reinterpret_cast<mzGetStringUnitsServiceFn>(dlsym(module, "getStringUnitsService"))) fn(&e.units);
  // The hooks use the variant table without testing it, so they may be registered only once that
  // table is known to be there.
  if (e.var) korvtree::setOpaqueHooks({&copyOpaque, &releaseOpaque});
  return e;
}

// The function-local static makes the binding run once, on first use, with other threads waiting
// until it is done. A failed binding is kept as well: the engine is not looked for again later in
// the process.
const EngineServices& engine() {
  static const EngineServices services = bindEngine();
  return services;
}

// Duplicates a variant that a node holds in engine form, so that two nodes do not share one
// handle. The result is a new handle with its own release.
void* copyOpaque(void* handle) {
  mzVariantH copy = nullptr;
  engine().var->createCopy(static_cast<mzVariantH>(handle), &copy);
  return copy;
}

void releaseOpaque(void* handle) {
  auto h = static_cast<mzVariantH>(handle);
  // The service takes the address of a handle, so it gets that of a local copy; the caller's own
  // pointer is not changed and must not be used afterwards.
  engine().var->release(&h);
}

// A node handle is the node's address itself, with no table or check between them. Null maps to
// null in both directions, and a handle is good only as long as its node lives.
inline Node* N(mzMetaNodeH h) { return reinterpret_cast<Node*>(h); }
inline mzMetaNodeH H(Node* n) { return reinterpret_cast<mzMetaNodeH>(n); }

// Reads the handle stored at the start of the caller's string object. A null object and an object
// with a null handle both come back as null, so callers that tell them apart must test the pointer
// too.
inline mzStringHandle handleOf(const mzComStringC* s) {
  return s ? *reinterpret_cast<const mzStringHandle*>(s) : nullptr;
}

// Appends, because the service may deliver one text in several calls; returning 0 tells it to go
// on.
int32_t collectUnits(void* receiver, const char16_t* data, int32_t count) {
  static_cast<std::u16string*>(receiver)->append(data, static_cast<size_t>(count));
  return 0;
}

// The text of an engine string as UTF-8; false when the string service is missing.
bool readText(const mzComStringC* s, std::string& utf8) {
  utf8.clear();
  mzStringHandle h = handleOf(s);
  // An object with a null handle counts as the empty string and succeeds even without the engine;
  // only a null object is a failure.
  if (!h) return s != nullptr;
  const mzStringServiceS* svc = engine().str;
  if (!svc) return false;
  std::u16string units;
  mzWCharSinkS sink{&units, &collectUnits};
  if (svc->toWideString(h, &sink) != MZ_STRING_OK) return false;
  korvtree::utf16ToUtf8(units, utf8);
  return true;
}

// Calls `use` with the UTF-16 units of an engine string; false when the string service is missing
// or fails. The service hands text over in pieces (every text below 2^30 units in one): a text
// that arrives in one piece is used where it lies, during the hand-over; a longer one is gathered.
template <class F>
bool withUnits(const mzComStringC* s, F&& use) {
  mzStringHandle h = handleOf(s);
  if (!h) {
    if (!s) return false;
    // A null handle is an empty text, so the callback still runs once, with an empty view.
    use(std::u16string_view());
    return true;
  }
  const mzStringServiceS* svc = engine().str;
  int32_t total = 0;
  // The full length is needed before the hand-over: comparing it with the size of the first piece
  // is how the receiver knows that it has the whole text.
  if (!svc || svc->length(h, &total) != MZ_STRING_OK) return false;
  struct Receiver {
    F* use;
    int32_t total;
    bool used = false;
    std::u16string gathered;
    // Holds an exception thrown by the callback or by the gathering, so that it does not unwind
    // through the engine's own frames.
    std::exception_ptr error;
  } r;
  r.use = &use;
  r.total = total;
  mzWCharSinkS sink{&r, [](void* receiver, const char16_t* data, int32_t count) -> int32_t {
                      auto* rc = static_cast<Receiver*>(receiver);
                      try {
                        // With a total of 5, a first piece of 5 units is used in place. Pieces of
                        // 3 and 2 both fail the test, are gathered, and reach the callback after
                        // the hand-over. The test for an empty gathering buffer keeps a late piece
                        // from passing as the whole text.
                        if (!rc->used && rc->gathered.empty() && count == rc->total) {
                          rc->used = true;
                          (*rc->use)(std::u16string_view(data, static_cast<size_t>(count)));
                        } else {
                          rc->gathered.append(data, static_cast<size_t>(count));
                        }
                        return 0;
                      } catch (...) {
                        rc->error = std::current_exception();
                        // A nonzero result reports the failure to the service; the exception
                        // itself travels in the receiver.
                        return 1;
                      }
                    }};
  const int32_t rc = svc->toWideString(h, &sink);
  // Comes before the test of the result code, since otherwise the exception would be lost behind a
  // plain false.
  if (r.error) std::rethrow_exception(r.error);
  if (rc != MZ_STRING_OK) return false;
  // Covers gathered text, and also an empty text for which the service made no call at all. The
  // flag keeps the callback from running twice.
  if (!r.used) use(std::u16string_view(r.gathered));
  return true;
}

// Assigns text to the caller's string object (creating one into a null handle); appends instead
// when `append` is set.
bool writeUnits(mzComStringC* out, const char16_t* units, size_t count, bool append = false) {
  const mzStringServiceS* svc = engine().str;
  // The service counts units in 32 bits, so a larger count is refused here before the cast below
  // could cut it.
  if (!out || !svc || count > INT32_MAX) return false;
  auto* slot = reinterpret_cast<mzStringHandle*>(out);
  mzStringHandle fresh = nullptr;
  if (svc->createFromUnits(units, static_cast<int32_t>(count), &fresh) != MZ_STRING_OK) return false;
  // With a null handle the new string itself becomes the caller's, and must not be released here.
  // Appending to a null handle therefore gives the same result as assigning.
  if (!*slot) {
    *slot = fresh;
    return true;
  }
  int32_t rc = append ? svc->append(*slot, fresh) : svc->assign(*slot, fresh);
  // The temporary string is released whether or not the assignment worked.
  svc->release(&fresh);
  return rc == MZ_STRING_OK;
}

// Converts the tree's UTF-8 to the UTF-16 units the engine takes, then follows the rules of
// writeUnits for null handles and appending.
bool writeText(mzComStringC* out, std::string_view utf8, bool append = false) {
  std::u16string units;
  korvtree::utf8ToUtf16(utf8, units);
  return writeUnits(out, units.data(), units.size(), append);
}

// Engine variant to the node's own form.
bool toVariantValue(const mzComVariantC* in, korvtree::VariantValue& v) {
  const mzVariantServiceS* svc = engine().var;
  if (!svc) return false;
  mzVariantH h = in ? *reinterpret_cast<const mzVariantH*>(in) : nullptr;
  // A null object or null handle keeps this type and is read as an empty variant, so no getter
  // below is called with a null handle.
  uint32_t type = mzVT_EMPTY;
  if (h) svc->typeCode(h, &type);
  using korvtree::VarKind;
  switch (type) {
    case mzVT_EMPTY: v.kind = VarKind::Empty; return true;
    case mzVT_NULL: v.kind = VarKind::Null; return true;
    case mzVT_BOOL: v.kind = VarKind::Bool; return svc->getBool(h, &v.b) == 0;
    case mzVT_INT: {
      // The service writes 32 bits while the node's field holds 64, so the value passes through a
      // local of the right width.
      int32_t i = 0;
      v.kind = VarKind::Int;
      bool ok = svc->getInt(h, &i) == 0;
      v.i = i;
      return ok;
    }
    case mzVT_INT64: v.kind = VarKind::Int64; return svc->getInt64(h, &v.i) == 0;
    case mzVT_DOUBLE: v.kind = VarKind::Double; return svc->getDouble(h, &v.d) == 0;
    case mzVT_STRING: {
      // The address of this local handle stands in for a string object; the service puts a string
      // into it, which is then owned here.
      mzStringHandle sh = nullptr;
      auto* str = reinterpret_cast<mzComStringC*>(&sh);
      bool ok = svc->getString(h, str) == 0 && readText(str, v.s);
      // Released even when reading the text failed, as the handle may already be filled by then.
      if (sh && engine().str) engine().str->release(&sh);
      v.kind = VarKind::String;
      return ok;
    }
    // Types without a form of their own in the node are kept as an engine variant. The copy makes
    // the node independent of the caller's variant, and the hooks set in bindEngine copy and
    // release it from then on.
    default: {
      mzVariantH copy = nullptr;
      if (svc->createCopy(h, &copy) != 0) return false;
      v.kind = VarKind::Opaque;
      v.opaque = copy;
      return true;
    }
  }
}

// The node's variant into the caller's variant object.
bool fromVariantValue(const korvtree::VariantValue& v, mzComVariantC* out) {
  const mzVariantServiceS* svc = engine().var;
  if (!svc || !out) return false;
  auto* slot = reinterpret_cast<mzVariantH*>(out);
  // A null slot gets a fresh variant that belongs to the caller, also when a later step fails.
  if (!*slot && svc->createEmpty(slot) != 0) return false;
  mzVariantH h = *slot;
  using korvtree::VarKind;
  switch (v.kind) {
    case VarKind::Empty: return svc->clear(h) == 0;
    case VarKind::Null: return svc->assignNull(h) == 0;
    case VarKind::Bool: return svc->assignBool(h, v.b) == 0;
    // The narrowing loses nothing for values that came in through toVariantValue, which fills this
    // kind from a 32-bit integer.
    case VarKind::Int: return svc->assignInt(h, static_cast<int32_t>(v.i)) == 0;
    case VarKind::Int64: return svc->assignInt64(h, v.i) == 0;
    case VarKind::Double: return svc->assignDouble(h, v.d) == 0;
    case VarKind::String: {
      mzStringHandle sh = nullptr;
      auto* str = reinterpret_cast<mzComStringC*>(&sh);
      bool ok = writeText(str, v.s) && svc->assignString(h, str) == 0;
      // A handle exists here only if writeText found the string service, so the service needs no
      // second test.
      if (sh) engine().str->release(&sh);
      return ok;
    }
    case VarKind::Opaque:
      // An opaque value without a handle is written as an empty variant.
      return v.opaque ? svc->assignCopy(h, static_cast<mzVariantH>(v.opaque)) == 0 : svc->clear(h) == 0;
  }
  return false;
}

constexpr int32_t OK = MZ_TREE_OK;
constexpr int32_t FAILED = MZ_TREE_FAILED;

// Stores the value even when the operation failed, so the caller's variable is defined either way:
// opReadNumber on a string node writes 0.0 and returns FAILED. A null target is itself a failure.
template <typename T>
int32_t put(T* out, T value, bool ok = true) {
  if (!out) return FAILED;
  *out = value;
  return ok ? OK : FAILED;
}

// A null node is stored and reported as failure. Walking with opNext therefore ends with a null
// handle and FAILED at the last sibling, which is the normal end and not an error.
int32_t putNode(mzMetaNodeH* out, Node* n) { return put(out, H(n), n != nullptr); }

// A successful load clears the message, so getMetaTreeLastError does not return text left over
// from an earlier attempt.
void noteLoad(Node* root, const korvtree::ParseError& error) {
  korvtree::setLastLoadError(root ? std::string() : error.text());
}

// ---- operations -------------------------------------------------------------------------------
int32_t opChangeCounter(uint32_t* out) { return put(out, korvtree::changeCounter()); }

int32_t opLoadFile(const mzComStringC* path, mzMetaNodeH* out) {
  std::string p;
  // An unreadable path and an empty one are treated alike; the message is set by hand because no
  // parser ran to supply one.
  if (!readText(path, p) || p.empty()) {
    korvtree::setLastLoadError("no file name");
    return putNode(out, nullptr);
  }
  korvtree::ParseError error;
  Node* root = korvtree::loadFile(p, &error);
  noteLoad(root, error);
  return putNode(out, root);
}

// Fills positions 8 and 10: stores a null node and fails, without looking at the other arguments.
int32_t opUnsupported4(void*, int32_t, void*, void*, mzMetaNodeH* out) { return putNode(out, nullptr); }

int32_t opFromText(const mzComStringC* text, mzMetaNodeH* out) {
  korvtree::ParseError error;
  Node* root = nullptr;
  // The text is parsed while the engine still holds it, so the units must not be kept after the
  // callback returns.
  if (!withUnits(text, [&](std::u16string_view units) { root = korvtree::parseText(units, &error); })) {
    // The callback may have built a tree before the service reported its failure; that tree would
    // otherwise have no owner.
    korvtree::releaseNode(root);
    korvtree::setLastLoadError("the text cannot be read");
    return putNode(out, nullptr);
  }
  noteLoad(root, error);
  return putNode(out, root);
}

int32_t opSaveFile(mzMetaNodeH root, const mzComStringC* path, int32_t, int32_t, int32_t* out) {
  std::string p;
  // The tests run from left to right, so nothing is written to disk without a tree and a path that
  // is not empty.
  bool ok = root && readText(path, p) && !p.empty() && korvtree::saveFile(p, N(root));
  return put(out, ok ? 1 : 0, ok);
}

// The text form of a tree into the caller's string: the string is emptied and the text appended
// in pieces as it is written, so the caller's storage is reused and no copy of the whole text is
// made on the way. On failure the string is left empty.
int32_t writeTreeText(mzMetaNodeH node, int32_t layout, mzComStringC* out) {
  // Only a null target stops here. A null node goes on to writeIntoEngineString, which still
  // empties the string before it reports failure.
  if (!out) return FAILED;
  const bool ok = korvtree::writeIntoEngineString(N(node), korvtree::WriteOptions{layout != 0},
                                                  reinterpret_cast<mzStringHandle*>(out), engine().str, engine().units);
  return ok ? OK : FAILED;
}

// Gives the same text as opTreeText; the two differ in the order of their parameters, and both
// ignore the last integer.
int32_t opNodeText(mzMetaNodeH node, int32_t layout, int32_t, mzComStringC* out) {
  return writeTreeText(node, layout, out);
}

int32_t opTreeText(mzMetaNodeH root, mzComStringC* out, int32_t layout, int32_t) {
  return writeTreeText(root, layout, out);
}

int32_t opAppendNodeText(mzMetaNodeH node, mzComStringC* text) {
  if (!node) return FAILED;
  std::string s;
  korvtree::appendNodeText(s, N(node));
  // The node's text is added behind what the caller's string already holds, unlike the tree text
  // operations, which empty it first.
  return writeText(text, s, true) ? OK : FAILED;
}

int64_t opUnsupported64(mzMetaNodeH, void*, int32_t) { return 0; }

int32_t opCopyShallow(mzMetaNodeH node, mzMetaNodeH* out) { return putNode(out, korvtree::copyShallow(N(node))); }

int32_t opNewKeyNode(const mzComStringC* text, mzMetaNodeH* out) {
  std::string key;
  if (!readText(text, key)) return putNode(out, nullptr);
  return putNode(out, korvtree::newNamed(key));
}

int32_t opNewIntNode(int32_t value, mzMetaNodeH* out) { return putNode(out, korvtree::newNumber(value)); }
int32_t opNewNumberNode(double value, mzMetaNodeH* out) { return putNode(out, korvtree::newNumber(value)); }

int32_t opNewStringNode(const mzComStringC* text, mzMetaNodeH* out) {
  std::string s;
  if (!readText(text, s)) return putNode(out, nullptr);
  return putNode(out, korvtree::newString(s));
}

int32_t opNewValueNode(mzMetaNodeH* out) { return putNode(out, korvtree::newNode()); }

// Frees through the node's address, so the handle must not be used again after this call.
int32_t opRelease(mzMetaNodeH node) {
  if (!node) return FAILED;
  korvtree::releaseNode(N(node));
  return OK;
}

int32_t opHasName(mzMetaNodeH node, uint8_t* out) { return put<uint8_t>(out, korvtree::hasName(N(node)), node); }

int32_t opHoldsString(mzMetaNodeH node, uint8_t* out) {
  return put<uint8_t>(out, node && N(node)->kind == korvtree::Kind::String, node);
}
int32_t opHoldsNumber(mzMetaNodeH node, uint8_t* out) {
  return put<uint8_t>(out, node && N(node)->kind == korvtree::Kind::Number, node);
}
int32_t opHoldsVariant(mzMetaNodeH node, uint8_t* out) {
  return put<uint8_t>(out, node && N(node)->kind == korvtree::Kind::Variant, node);
}

int32_t opReadName(mzMetaNodeH node, mzComStringC* out) {
  // A missing node is looked up as the nameless key, so the caller's string is overwritten in that
  // case too; the result code tells whether there was a name.
  const std::u16string& text = korvtree::keyText16(node ? N(node)->name : korvtree::kNoName);
  bool ok = writeUnits(out, text.data(), text.size());
  return korvtree::hasName(N(node)) && ok ? OK : FAILED;
}

int32_t opReadString(mzMetaNodeH node, mzComStringC* out) {
  // The string is written whatever the node holds; the kind test below decides only the result
  // code.
  bool ok = writeText(out, korvtree::stringValue(N(node)));
  return node && N(node)->kind == korvtree::Kind::String && ok ? OK : FAILED;
}

int32_t opReadNumber(mzMetaNodeH node, double* out) {
  // The kind decides which member of the value is meaningful, so the number is read only after
  // this test.
  bool isNumber = node && N(node)->kind == korvtree::Kind::Number;
  return put(out, isNumber ? N(node)->v.num : 0.0, isNumber);
}

int32_t opLocation(mzMetaNodeH node, uint32_t* out) { return put(out, node ? N(node)->location : 0u, node); }

int32_t opSetName(mzMetaNodeH node, const mzComStringC* text) {
  std::string key;
  // The text is read in full before the node is touched, so a failed read leaves the old name in
  // place. opSetString and opSetVariant keep the same order.
  if (!node || !readText(text, key)) return FAILED;
  korvtree::setName(N(node), key);
  return OK;
}

int32_t opSetInt(mzMetaNodeH node, int32_t value) {
  if (!node) return FAILED;
  korvtree::setNumber(N(node), value);
  return OK;
}

int32_t opSetNumber(mzMetaNodeH node, double value) {
  if (!node) return FAILED;
  korvtree::setNumber(N(node), value);
  return OK;
}

int32_t opSetString(mzMetaNodeH node, const mzComStringC* text) {
  std::string s;
  if (!node || !readText(text, s)) return FAILED;
  korvtree::setString(N(node), s);
  return OK;
}

int32_t opTakeContent(mzMetaNodeH target, mzMetaNodeH source) {
  if (!target || !source) return FAILED;
  korvtree::takeContent(N(target), N(source));
  return OK;
}

int32_t opFindMatching(mzMetaNodeH tmpl, mzMetaNodeH start, int32_t mode, mzMetaNodeH* out) {
  return putNode(out, korvtree::findMatching(N(tmpl), N(start), mode));
}

// The outcome goes into the output variable; the return code says only whether it could be stored,
// whatever the comparison found.
int32_t opCompareNodes(mzMetaNodeH a, mzMetaNodeH b, int32_t mode, int32_t* out) {
  return put(out, korvtree::compareNodes(N(a), N(b), mode));
}

int32_t opSortKey(mzMetaNodeH node, uint64_t* out) { return put<uint64_t>(out, node ? N(node)->sortKey : 0, node); }

int32_t opCopyChain(mzMetaNodeH node, mzMetaNodeH* out) { return putNode(out, korvtree::copyChain(N(node))); }
int32_t opCopyNode(mzMetaNodeH node, mzMetaNodeH* out) { return putNode(out, korvtree::copyNode(N(node))); }
int32_t opParent(mzMetaNodeH node, mzMetaNodeH* out) { return putNode(out, node ? N(node)->parent : nullptr); }
int32_t opNext(mzMetaNodeH node, mzMetaNodeH* out) { return putNode(out, node ? N(node)->next : nullptr); }
int32_t opPrevious(mzMetaNodeH node, mzMetaNodeH* out) { return putNode(out, korvtree::previousSibling(N(node))); }
int32_t opFirstChild(mzMetaNodeH node, mzMetaNodeH* out) { return putNode(out, node ? N(node)->first : nullptr); }
int32_t opFirstSibling(mzMetaNodeH node, mzMetaNodeH* out) { return putNode(out, korvtree::firstSibling(N(node))); }

// Nodes that differ still return OK, with 0 stored; callers must look at the stored value and not
// at the return code.
int32_t opNodesEqual(mzMetaNodeH a, mzMetaNodeH b, int32_t mode, int32_t* out) {
  return put<int32_t>(out, korvtree::nodesEqual(N(a), N(b), mode) ? 1 : 0);
}

int32_t opDetach(mzMetaNodeH node, mzMetaNodeH* out) { return putNode(out, korvtree::detach(N(node))); }
int32_t opChainLength(mzMetaNodeH node, int32_t* out) { return put(out, korvtree::chainLength(N(node))); }

int32_t opDeleteChildren(mzMetaNodeH node) {
  if (!node) return FAILED;
  korvtree::deleteChildren(N(node));
  return OK;
}

// Here and in the linking operations below, the node to be placed comes first and its parent or
// reference node second.
int32_t opInsertFirstChild(mzMetaNodeH node, mzMetaNodeH parent) {
  return korvtree::insertFirstChild(N(node), N(parent)) ? OK : FAILED;
}
int32_t opLinkAfter(mzMetaNodeH node, mzMetaNodeH ref) { return korvtree::linkAfter(N(node), N(ref)) ? OK : FAILED; }
int32_t opInsertBefore(mzMetaNodeH node, mzMetaNodeH ref) {
  return korvtree::insertBefore(N(node), N(ref)) ? OK : FAILED;
}
int32_t opAppend(mzMetaNodeH node, mzMetaNodeH parent) {
  return korvtree::appendChain(N(node), N(parent)) ? OK : FAILED;
}

int32_t opStepSiblings(mzMetaNodeH node, int32_t count, mzMetaNodeH* out) {
  return putNode(out, korvtree::stepSiblings(N(node), count));
}

int32_t opCreateChildAt(mzMetaNodeH parent, const mzComStringC* key, int32_t position, mzMetaNodeH* out) {
  std::string k;
  if (!parent || !readText(key, k)) return putNode(out, nullptr);
  return putNode(out, korvtree::createChildAt(N(parent), k, position));
}

int32_t opUnsupportedU64(mzMetaNodeH, uint64_t, mzMetaNodeH* out) { return putNode(out, nullptr); }
int32_t opUnsupportedI32(mzMetaNodeH, int32_t, mzMetaNodeH* out) { return putNode(out, nullptr); }
int32_t opUnsupportedF64(mzMetaNodeH, double, mzMetaNodeH* out) { return putNode(out, nullptr); }

int32_t opReadVariant(mzMetaNodeH node, mzComVariantC* out) {
  // The kind is tested before the variant pointer is followed. On this failure the caller's
  // variant is left as it was, whereas the other readers overwrite their output.
  if (!node || N(node)->kind != korvtree::Kind::Variant) return FAILED;
  return fromVariantValue(*N(node)->v.var, out) ? OK : FAILED;
}

int32_t opSetVariant(mzMetaNodeH node, const mzComVariantC* value) {
  if (!node) return FAILED;
  korvtree::VariantValue v;
  if (!toVariantValue(value, v)) return FAILED;
  // The value is moved so that an opaque handle passes to the node and is not duplicated once
  // more.
  korvtree::setVariant(N(node), std::move(v));
  return OK;
}

int32_t opIdentity(mzMetaNodeH node, uint32_t* out) { return put(out, node ? N(node)->id : 0u, node); }

// Callers find an operation by its position, so inserting or removing an entry shifts all that
// follow. Unused positions stay null to keep the count right and must not be called. Two functions
// appear twice: opNewKeyNode at 18 and 65, opLinkAfter at 61 and 62.
const iKorvMetaApi kTable = {
    nullptr, nullptr, nullptr,                     // 0-2
    &opChangeCounter,                              // 3
    nullptr, nullptr, nullptr,                     // 4-6
    &opLoadFile, &opUnsupported4, &opFromText, &opUnsupported4,  // 7-10
    &opSaveFile, &opNodeText, &opTreeText, &opAppendNodeText,    // 11-14
    &opUnsupported64, &opUnsupported64,            // 15-16
    &opCopyShallow, &opNewKeyNode, &opNewIntNode, &opNewNumberNode, &opNewStringNode,
    &opNewValueNode,                               // 17-22
    &opRelease, &opHasName, &opHoldsString, &opHoldsNumber, &opReadName, &opReadString,
    &opReadNumber,                                 // 23-29
    nullptr,                                       // 30
    &opLocation, &opSetName, &opSetInt, &opSetNumber, &opSetString,  // 31-35
    nullptr,                                       // 36
    &opTakeContent, &opFindMatching, &opCompareNodes,  // 37-39
    nullptr, nullptr,                              // 40-41
    &opSortKey,                                    // 42
    nullptr, nullptr,                              // 43-44
    &opCopyChain, &opCopyNode, &opParent,          // 45-47
    nullptr,                                       // 48
    &opNext, &opPrevious, &opFirstChild, &opFirstSibling,  // 49-52
    nullptr,                                       // 53
    &opNodesEqual, &opDetach,                      // 54-55
    nullptr,                                       // 56
    &opChainLength,                                // 57
    nullptr,                                       // 58
    &opDeleteChildren, &opInsertFirstChild, &opLinkAfter, &opLinkAfter, &opInsertBefore,
    &opAppend, &opNewKeyNode, &opStepSiblings, &opCreateChildAt,  // 59-67
    nullptr,                                       // 68
    &opUnsupportedU64, &opUnsupportedI32, &opUnsupportedF64, &opUnsupportedU64,  // 69-72
    &opHoldsVariant, &opReadVariant, &opSetVariant, &opIdentity,  // 73-76
};

// ---- walk interface ---------------------------------------------------------------------------
int32_t walkNodeInfo(mzMetaNodeH node, mzMetaNodeInfoS* out) {
  if (!out) return FAILED;
  if (!node) {
    *out = mzMetaNodeInfoS{};
    return FAILED;
  }
  // Links, name token and kind leave as the node stores them, so names can be compared by number
  // without reading any text.
  const Node* n = N(node);
  *out = mzMetaNodeInfoS{H(n->first), H(n->next), n->name, n->location, static_cast<int32_t>(n->kind), 0};
  return OK;
}

int32_t walkNodeText(mzMetaNodeH node, char* buffer, int32_t capacity, int32_t* length) {
  if (!length) return FAILED;
  *length = 0;
  if (!node) return FAILED;
  // One buffer per thread, reused from call to call to save allocations. The text may lie in it,
  // so it has to be copied out before the next call on the same thread.
  thread_local std::string scratch;
  const std::string_view text = korvtree::nodeText(N(node), scratch);
  if (text.size() > INT32_MAX) return FAILED;
  *length = static_cast<int32_t>(text.size());
  // For a text of 10 bytes and a capacity of 4, 4 bytes are copied and the length is 10. No
  // terminator is added, and the cut can fall inside a UTF-8 character. A null buffer just asks
  // for the length.
  if (buffer && capacity > 0) std::memcpy(buffer, text.data(), std::min(text.size(), static_cast<size_t>(capacity)));
  return OK;
}

// walkNodeInfo casts the internal kind straight to the public value; renumbering either side stops
// the build here instead of giving walkers wrong kinds.
static_assert(MZ_META_VALUE_NUMBER == static_cast<int32_t>(korvtree::Kind::Number) &&
                  MZ_META_VALUE_STRING == static_cast<int32_t>(korvtree::Kind::String) &&
                  MZ_META_VALUE_KEY == static_cast<int32_t>(korvtree::Kind::KeyToken) &&
                  MZ_META_VALUE_VARIANT == static_cast<int32_t>(korvtree::Kind::Variant),
              "value kinds cross as they are");

const iKorvMetaWalkApi kWalkTable = {&walkNodeInfo, &walkNodeText};

}  // namespace

// The table is a constant of the library: callers share it and do not free it.
KORV_TREE_EXPORT void getIMetaTreeWalkApi(const iKorvMetaWalkApi** slot) {
  if (slot) *slot = &kWalkTable;
}

// Handing out the table does not load the engine; that waits for the first operation that needs a
// service. bindEngine also uses this function's address to locate the library.
KORV_TREE_EXPORT void getIMetaTreeApi(const iKorvMetaApi** slot) {
  if (slot) *slot = &kTable;
}

KORV_TREE_EXPORT int32_t getMetaTreeLastError(char* buffer, int32_t capacity) {
  const std::string& text = korvtree::lastLoadError();
  if (buffer && capacity > 0) {
    // One byte is kept for the terminator: a message of 20 bytes and a capacity of 8 give 7 bytes
    // and a zero. The result is still 20, so a caller needs a capacity of 21 to get it all.
    size_t n = text.size() < static_cast<size_t>(capacity - 1) ? text.size() : static_cast<size_t>(capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int32_t>(text.size());
}

KORV_TREE_EXPORT void getMetaTreeStats(mzMetaTreeStatsS* out) {
  if (!out) return;
  korvtree::Stats s = korvtree::stats();
  *out = mzMetaTreeStatsS{s.liveNodes, s.poolBytes, s.heapBytes, s.siblingSteps};
}
