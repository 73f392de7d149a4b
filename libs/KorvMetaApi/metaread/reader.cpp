#include "KorvMetaApi/metaread/reader.h"

#include "KorvCore/loader/mzlog.h"
#include "KorvMetaApi/metaread/metawalk.h"

namespace {

// The unit name the reader's trace entries carry.
constexpr const char* kReaderSource = "libs/KorvMetaApi/metaread/reader";

// The traced form of a walk operation: when the unit admits trace frames and this is the outer
// call, the operation runs again (through the virtual table) inside a frame, and an exception
// leaving it is logged as "Exception in <name>" before it passes on.
#define META_READER_TRACED(shortName, selfCall)                                                   \
  if (mzComLogAdmits(&mzComLogLevel, mzLOG_TRACE) && mzComTraceToggle())                          \
  return mzComTraceCall(&mzComLogLevel, mzLOG_TRACE, kReaderSource, __PRETTY_FUNCTION__, __LINE__, \
                        (shortName), [&]() { selfCall; })

// "ExeNode Start Name '<name>' at location <n>" and its "End" twin, at level 10000; the location is
// read from the node only when the entry is admitted.
void writeDispatch(const char* what, const mzComStringC& name, metaTreePtrT node, int32_t line) {
  mzComStringC text(what);
  text.append(name).append("' at location ").append(mzComStringC::number(metaReaderC::getNodeLocation(node), 10));
  mzComLogWrite(&mzComLogLevel, mzLOG_PROGRESS, kReaderSource, "void metaReaderC::exeNode(metaTreePtrT,void*,int)",
                line, text);
}

inline void logDispatch(const char* what, const mzComStringC& name, metaTreePtrT node, int32_t line) {
  if (mzComLogAdmits(&mzComLogLevel, mzLOG_PROGRESS)) writeDispatch(what, name, node, line);
}

}  // namespace

// ---- metaApiErrorC -----------------------------------------------------------------------------

metaApiErrorC::metaApiErrorC(const mzComStringC& message) : std::runtime_error(message.toByteString()) {}

metaApiErrorC::metaApiErrorC(const char* message) : std::runtime_error(message ? message : "") {}

// ---- metaReaderC -------------------------------------------------------------------------------

metaReaderC::metaReaderC() = default;

metaReaderC::metaReaderC(int ownsHandlers) : m_ownsHandlers(ownsHandlers) {}

metaReaderC::~metaReaderC() {
  if (m_ownsHandlers) {
    for (int32_t i = 0; i < m_handlers.count(); ++i) {
      delete m_handlers[i];
      m_handlers[i] = nullptr;
    }
  }
  m_handlers.clear();
}

void metaReaderC::registerHandler(metaComC* handler) {
  m_handlers.add(handler);
  m_byToken.clear();
  m_byTokenUsed = 0;
}

namespace {

// Open addressing over a power-of-two table; the slot a token probes from.
inline size_t tokenHome(uint32_t token, size_t size) { return (token * 2654435761u) & (size - 1); }

template <class Slot>
void placeSlot(std::vector<Slot>& table, const Slot& slot) {
  size_t i = tokenHome(slot.token, table.size());
  while (table[i].token) i = (i + 1) & (table.size() - 1);
  table[i] = slot;
}

}  // namespace

metaComC* metaReaderC::lookUpToken(metaTreePtrT node, uint32_t token) {
  metaComC* handler = findHandler(metaTreeReadName(node));
  if (2 * (m_byTokenUsed + 1) > m_byToken.size()) {
    std::vector<TokenSlot> old(m_byToken.empty() ? 32 : 2 * m_byToken.size(), TokenSlot{0, nullptr});
    old.swap(m_byToken);
    for (const TokenSlot& slot : old) {
      if (slot.token) placeSlot(m_byToken, slot);
    }
  }
  placeSlot(m_byToken, TokenSlot{token, handler});
  ++m_byTokenUsed;
  return handler;
}

metaComC* metaReaderC::findHandler(const mzComStringC& name) const {
  for (int32_t i = 0; i < m_handlers.count(); ++i) {
    metaComC* handler = m_handlers[i];
    if (handler && handler->getKey() == name) return handler;
  }
  return nullptr;
}

metaComC* metaReaderC::getHandler(int32_t index) const noexcept {
  metaComC* const* slot = m_handlers.at(index);
  return slot ? *slot : nullptr;
}

uint32_t metaReaderC::getNodeLocation(metaTreePtrT node) { return metaTreeGetLocation(node); }

void metaReaderC::checkLocation(metaTreePtrT node) {
  const uint32_t location = getNodeLocation(node);
  if (location != m_lastLocation) {
    m_lastLocation = location;
    locationChanged(location);
  }
}

void metaReaderC::locationChanged(uint32_t) {}

void metaReaderC::execute(metaTreePtrT root, void* data) {
  META_READER_TRACED("execute(root,data)", this->execute(root, data));
  runSiblings(root, data);
}

void metaReaderC::runSiblings(metaTreePtrT node, void* data) {
  if (!node) throw metaApiErrorC("Run to empty Node");
  do {
    exeNode(node, data, 0);
    node = metaTreeGetNextSibling(node);
  } while (node);
}

inline metaComC* metaReaderC::handlerForToken(metaTreePtrT node, uint32_t token) {
  if (!m_byToken.empty()) {
    const size_t mask = m_byToken.size() - 1;
    for (size_t i = tokenHome(token, m_byToken.size());; i = (i + 1) & mask) {
      const TokenSlot& slot = m_byToken[i];
      if (slot.token == token) return slot.handler;
      if (slot.token == 0) break;
    }
  }
  return lookUpToken(node, token);
}

void metaReaderC::exeNode(metaTreePtrT node, void* data, int forceClass) {
  META_READER_TRACED("exeNode(node,data,forceClass)", this->exeNode(node, data, forceClass));
  if (!node) throw metaApiErrorC("Exe to a NULL node");
  const iKorvMetaWalkApi* walk = getMetaTreeWalkApi();
  if (!walk) {
    dispatchByName(node, data, forceClass);
    return;
  }
  // One call reads the location, the name token and the first child.
  mzMetaNodeInfoS info{};
  walk->nodeInfo(node, &info);
  if (info.location != m_lastLocation) {
    m_lastLocation = info.location;
    locationChanged(info.location);
  }
  if (!info.nameToken) throw metaApiErrorC("non name token");
  metaComC* handler = handlerForToken(node, info.nameToken);
  if (!handler) {
    if (forceClass) {
      mzComStringC text("unknown commando:");
      text.append(metaTreeReadName(node));
      throw metaApiErrorC(text);
    }
    return;
  }
  // The handler's key is the node's name: it was found by it.
  logDispatch("ExeNode Start Name '", handler->getKey(), node, __LINE__);
  handler->execute(this, info.firstChild, data);
  logDispatch("ExeNode End Name '", handler->getKey(), node, __LINE__);
}

void metaReaderC::dispatchByName(metaTreePtrT node, void* data, int forceClass) {
  checkLocation(node);
  if (!metaTreeHasName(node)) throw metaApiErrorC("non name token");

  const mzComStringC name = metaTreeReadName(node);
  metaComC* handler = findHandler(name);
  if (!handler) {
    if (forceClass) {
      mzComStringC text("unknown commando:");
      text.append(name);
      throw metaApiErrorC(text);
    }
    return;
  }
  logDispatch("ExeNode Start Name '", name, node, __LINE__);
  handler->execute(this, metaTreeGetFirstChild(node), data);
  logDispatch("ExeNode End Name '", name, node, __LINE__);
}
