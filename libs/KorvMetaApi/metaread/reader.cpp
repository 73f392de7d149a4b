#include "KorvMetaApi/metaread/reader.h"

#include "KorvCore/loader/mzlog.h"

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

// "ExeNode Start Name '<name>' at location <n>" and its "End" twin, at level 10000.
void logDispatch(const char* what, const mzComStringC& name, uint32_t location, int32_t line) {
  if (!mzComLogAdmits(&mzComLogLevel, mzLOG_PROGRESS)) return;
  mzComStringC text(what);
  text.append(name).append("' at location ").append(mzComStringC::number(location, 10));
  mzComLogWrite(&mzComLogLevel, mzLOG_PROGRESS, kReaderSource, "void metaReaderC::exeNode(metaTreePtrT,void*,int)",
                line, text);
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

void metaReaderC::registerHandler(metaComC* handler) { m_handlers.add(handler); }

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

void metaReaderC::exeNode(metaTreePtrT node, void* data, int forceClass) {
  META_READER_TRACED("exeNode(node,data,forceClass)", this->exeNode(node, data, forceClass));
  if (!node) throw metaApiErrorC("Exe to a NULL node");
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
  logDispatch("ExeNode Start Name '", name, getNodeLocation(node), __LINE__);
  handler->execute(this, metaTreeGetFirstChild(node), data);
  logDispatch("ExeNode End Name '", name, getNodeLocation(node), __LINE__);
}
