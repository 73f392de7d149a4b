#pragma once
// The tree reader: walks a chain of sibling nodes and hands each node to the handler registered
// for its name.
//
// A build creates a reader, registers one handler (metaComC) per node key, calls execute on the
// root of the document and destroys the reader. The reader itself never descends: it runs one
// sibling chain and dispatches each node; depth comes from the handlers, which call exeNode or
// execute on the same reader for the nodes below them. Both walk operations dispatch through the
// virtual table, so a derived reader that overrides exeNode sees every node, also those reached
// from handlers.
//
// A node without a handler is skipped, unless the caller forces the class, which makes it an
// error. Walk errors are thrown as metaApiErrorC; exceptions from handlers pass through unchanged
// and stop the walk at the failing node.
//
// Handler lookup is a linear scan in registration order (a build registers a handful of
// handlers); a key registered twice is accepted, and only its first handler is ever called.
// The walk remembers the outcome of each lookup under the name token the tree interns for the
// name, so every distinct name is looked up once per registration state; handler keys are fixed
// once registered. A reader is used by one thread at a time.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacom.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "KorvMetaApi/metaread/pagemem.h"

// The exception of the meta layer: one message, held as a byte string.
class metaApiErrorC : public std::runtime_error {
 public:
  explicit metaApiErrorC(const mzComStringC& message);
  explicit metaApiErrorC(const char* message);
};

class metaReaderC {
 public:
  // Empty handler list; the reader owns (and deletes) its handlers.
  metaReaderC();
  // As above; the handlers are deleted at destruction only when `ownsHandlers` is non-zero.
  explicit metaReaderC(int ownsHandlers);
  virtual ~metaReaderC();
  metaReaderC(const metaReaderC&) = delete;
  metaReaderC& operator=(const metaReaderC&) = delete;

  // Runs `root` and every following sibling of it. Throws "Run to empty Node" for a null root.
  virtual void execute(metaTreePtrT root, void* data);
  // Dispatches one node to its handler, which receives the node's first child. Throws
  // "Exe to a NULL node", "non name token", and "unknown commando:<name>" when no handler serves
  // the name and `forceClass` is non-zero (otherwise such a node is skipped).
  virtual void exeNode(metaTreePtrT node, void* data, int forceClass);
  // Called when the current node's location differs from the last one compared; does nothing here.
  virtual void locationChanged(uint32_t location);

  // Appends a handler (registration order is lookup order). A null handler is never found.
  void registerHandler(metaComC* handler);
  // The first registered handler whose key equals `name` (case-sensitive); null when none.
  metaComC* findHandler(const mzComStringC& name) const;
  int32_t getHandlerCount() const noexcept { return m_handlers.count(); }
  // The handler at a 0-based index; null outside 0 .. count - 1.
  metaComC* getHandler(int32_t index) const noexcept;

  // The node's location as the tree reports it.
  static uint32_t getNodeLocation(metaTreePtrT node);
  // Compares the node's location with the last one and calls locationChanged when it differs;
  // handlers call it for nodes they read themselves.
  void checkLocation(metaTreePtrT node);

  // The sibling loop of execute (without its trace frame).
  void runSiblings(metaTreePtrT node, void* data);

  uint32_t getLastLocation() const noexcept { return m_lastLocation; }
  bool ownsHandlers() const noexcept { return m_ownsHandlers != 0; }

  // Opaque data of a derived reader (the host build driver keeps its per-build data here); null
  // after construction, never read by the reader.
  void* userData = nullptr;

 private:
  // The handler for a node whose name has the token (null: none), through the lookup memory.
  metaComC* handlerForToken(metaTreePtrT node, uint32_t token);
  metaComC* lookUpToken(metaTreePtrT node, uint32_t token);  // a token not met yet
  // exeNode's steps from the location on, through the operation table alone.
  void dispatchByName(metaTreePtrT node, void* data, int forceClass);

  pageMemC<metaComC*> m_handlers;
  uint32_t m_lastLocation = 0;  // carries over between walks
  int32_t m_ownsHandlers = 1;

  // Lookup memory: name token -> handler (or null), open addressing; token 0 marks a free slot.
  // Dropped when a handler is registered.
  struct TokenSlot {
    uint32_t token;
    metaComC* handler;
  };
  std::vector<TokenSlot> m_byToken;
  uint32_t m_byTokenUsed = 0;
};
