#pragma once
// Core of the meta tree library: nodes, values, identities, the change counter, structural
// operations, matching, and the text and file forms. Independent of the engine; the operation
// table (api_table.cpp) converts engine strings and variants to and from these types.
//
// Strings are kept as UTF-8. Text that arrives as UTF-16 may hold unpaired surrogates; those are
// stored in the generalised form (the three-byte sequence of the surrogate code point) so that
// every UTF-16 string survives a round trip unchanged.
//
// Thread safety: every function may be called from any thread. Functions that touch one tree must
// not run concurrently with functions that change the same tree (the caller's rule, as for any
// container). Node allocation, key interning and the counters are shared and safe.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvtree {

enum class Kind : uint8_t { None = 0, Number = 1, String = 2, KeyToken = 3, Variant = 4 };

// Variant values held by nodes. Scalars are kept in our own form; other engine values (arrays,
// byte blocks, objects, native values) are kept as an engine copy through the hooks below.
enum class VarKind : uint8_t { Empty, Null, Bool, Int, Int64, Double, String, Opaque };

struct VariantValue {
  VarKind kind = VarKind::Empty;
  bool b = false;
  int64_t i = 0;      // Int and Int64
  double d = 0.0;
  std::string s;      // String (UTF-8)
  void* opaque = nullptr;  // Opaque: an engine value handle owned by this value
};

// Hooks for opaque variant payloads, set by the operation table once the engine is bound.
struct OpaqueHooks {
  void* (*copy)(void* handle) = nullptr;
  void (*release)(void* handle) = nullptr;
};
void setOpaqueHooks(const OpaqueHooks& hooks);

struct HeapString;

struct alignas(64) Node {
  Node* parent;
  Node* first;   // first child
  Node* next;    // next sibling, null at the end of a chain
  Node* prev;    // previous sibling; the head of a chain points at the chain's tail
  union {
    double num;
    char inl[8];
    HeapString* str;
    uint32_t token;
    VariantValue* var;
  } v;
  uint64_t sortKey;
  uint32_t id;
  uint32_t name;      // key token of the name, kNoName when the node has none
  uint32_t location;  // line of the node in the text it was read from, 0 when made in memory
  Kind kind;
  uint8_t inlineLen;  // 1 + length for strings stored in v.inl, 0 otherwise
  uint16_t spare;
};
static_assert(sizeof(Node) == 64, "one node is one cache line");  // 32-bit builds pad to it

constexpr uint32_t kNoName = 0;

// ---- keys -------------------------------------------------------------------------------------
// Key tokens are interned for the life of the process. Token ids start at 1.
uint32_t internKey(std::string_view utf8);
std::string_view keyText(uint32_t token);
// The same, and whether the key is an identifier ([A-Za-z_][A-Za-z0-9_.-]*, written without quotes).
std::string_view keyText(uint32_t token, bool* ident);
bool isIdentifier(std::string_view key);
const std::u16string& keyText16(uint32_t token);
// The token of the key's case-folded form; two keys match ignoring letter case when their folded
// tokens are equal. Folding maps A-Z and the Latin-1 capitals to their small letters.
uint32_t foldedKey(uint32_t token);
inline bool keysMatch(uint32_t a, uint32_t b) {
  return a == b || (a != kNoName && b != kNoName && foldedKey(a) == foldedKey(b));
}

// ---- counters ---------------------------------------------------------------------------------
uint32_t changeCounter();
void noteChange();

// ---- creation and release ---------------------------------------------------------------------
Node* newNode();                          // no name, no value
// Bulk builders (the parser) look the calling thread's storage up once; tree_pool.h has their
// inline node creation.
struct ThreadData;
ThreadData& threadData();
Node* newNode(ThreadData& td);
Node* newNamed(std::string_view key);
Node* newNumber(double value);
Node* newString(std::string_view utf8);
void releaseNode(Node* n);                // unlinks the node, then frees it with its subtree

// ---- content ----------------------------------------------------------------------------------
inline bool hasName(const Node* n) { return n && n->name != kNoName; }
std::string_view stringValue(const Node* n);  // empty unless the node holds a string
void setName(Node* n, std::string_view key);
void setNameToken(Node* n, uint32_t token);
void setNumber(Node* n, double value);
void setString(Node* n, std::string_view utf8);
void setKeyToken(Node* n, std::string_view key);
void setVariant(Node* n, VariantValue value);
void clearValue(Node* n);
// The same stores for nodes that no one else can see yet (the parser): the change counter stays.
void assignString(Node* n, std::string_view utf8);
void assignVariant(Node* n, VariantValue value);
void takeContent(Node* target, const Node* source);  // name and value; children untouched

// ---- navigation -------------------------------------------------------------------------------
inline bool isChainHead(const Node* n) { return n->prev->next != n; }
inline Node* previousSibling(const Node* n) { return n && !isChainHead(n) ? n->prev : nullptr; }
Node* firstSibling(Node* n);
int32_t chainLength(Node* n);
// n places further along the sibling chain; 0 gives the node itself, null past the end.
// Repeated calls from one start node continue from the last position asked (per thread).
Node* stepSiblings(Node* n, int32_t count);

// ---- structure (all return false and change nothing when the operation would break a tree:
// null arguments, a node placed under itself or one of its descendants) -------------------------
bool appendChain(Node* node, Node* parent);       // node and the free siblings after it, in order
bool insertFirstChild(Node* node, Node* parent);
bool linkAfter(Node* node, Node* ref);            // in ref's parent or free chain
bool insertBefore(Node* node, Node* ref);
Node* detach(Node* n);                            // unlinked from parent and chain, now free
void deleteChildren(Node* n);
Node* createChildAt(Node* parent, std::string_view key, int32_t position);

// ---- copies -----------------------------------------------------------------------------------
// Copies keep the name, value, sort key and location of their source; each copy has its own
// identity.
Node* copyShallow(const Node* n);
Node* copyNode(const Node* n);   // node with its subtree
Node* copyChain(const Node* n);  // node and its following siblings, each with its subtree

// ---- matching ---------------------------------------------------------------------------------
// mode 0: the nodes' own content only; any other mode: content and subtrees.
int32_t compareNodes(const Node* a, const Node* b, int32_t mode);
bool nodesEqual(const Node* a, const Node* b, int32_t mode);
bool matchesTemplate(const Node* tmpl, const Node* n, int32_t mode);
Node* findMatching(const Node* tmpl, Node* start, int32_t mode);

// ---- text and file forms ----------------------------------------------------------------------
struct ParseError {
  uint32_t line = 0;
  uint32_t column = 0;
  std::string message;
  std::string text() const;  // "line L, column C: message"
};

struct WriteOptions {
  bool pretty = true;  // one node a line with indentation; false writes one line
};

void appendNodeText(std::string& out, const Node* n);                    // the node alone
// The node alone, written into `scratch` (which keeps its size between uses); valid until the
// scratch is used again.
std::string_view nodeText(const Node* n, std::string& scratch);
void writeTree(std::string& out, const Node* root, WriteOptions opts);   // node and subtree
// Receives written text in pieces (whole nodes or lines, in order); false stops the writing.
struct TextSink {
  void* context;
  bool (*take)(void* context, std::string_view piece);
};
// The same text handed to the sink in pieces of about 32 KiB; false when the sink refused one.
bool writeTree(const Node* root, WriteOptions opts, const TextSink& sink);
Node* parseText(std::string_view utf8, ParseError* error);
// The same text form read from UTF-16 units in place (engine strings); the same results and errors.
Node* parseText(std::u16string_view utf16, ParseError* error);
// The same readings without the fast paths that take the common node forms: every text gives the
// same tree (with the same source lines) or the same error (tests and fuzzers compare the two).
Node* parseTextGeneral(std::string_view utf8, ParseError* error);
Node* parseTextGeneral(std::u16string_view utf16, ParseError* error);
std::string fileForm(const Node* root);
Node* parseFile(std::string_view bytes, ParseError* error);
bool saveFile(const std::string& path, const Node* root);
Node* loadFile(const std::string& path, ParseError* error);

// The calling thread's last load error (empty after a successful load).
const std::string& lastLoadError();
void setLastLoadError(std::string text);

// ---- statistics -------------------------------------------------------------------------------
struct Stats {
  uint64_t liveNodes;
  uint64_t poolBytes;      // bytes reserved by node pages
  uint64_t heapBytes;      // strings and variants stored outside the nodes
  uint64_t siblingSteps;   // next-sibling steps taken by stepSiblings on the calling thread
};
Stats stats();

// ---- text helpers -----------------------------------------------------------------------------
// UTF-16 to UTF-8; unpaired surrogates are kept in their generalised three-byte form.
void utf16ToUtf8(std::u16string_view in, std::string& out);
// UTF-8 (generalised form allowed) to UTF-16; invalid bytes become U+FFFD.
void utf8ToUtf16(std::string_view in, std::u16string& out);
// The same into `out`, which has room for in.size() units; returns the number of units written.
size_t utf8ToUtf16(std::string_view in, char16_t* out);

}  // namespace korvtree
