/*
 * Turns method calls on small handle-owning objects into calls through tables of function pointers
 * that the engine supplies. A call fetches its table anew, passes the handle and, where a result
 * is expected, an out value that starts as null, zero or empty, so a table that cannot be had
 * leaves that default as the answer. Path calls differ in two ways: they look first at a
 * process-wide replacement table, the only state shared here, and may then ask the chosen table
 * for its second version. Service results count as success only when 0, and a failed creation is
 * stored as a null handle.
 */
#include "KorvCore/loader/mzpath.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "KorvCore/loader/mziids.h"
#include "KorvCore/loader/mzservices.h"
#include "win/crtfile.h"
#include "win/environment.h"

namespace {

// ---- path service --------------------------------------------------------------------------------

std::atomic<const mzPathServiceS*> g_pathReplacement{nullptr};

// The replacement is read on each call and not remembered per object, so a swap also affects paths
// that already exist. Their handles then go to the new table, which is why replacements should be
// changed only while no path made through the old one is alive.
const mzPathServiceS* paths() {
  if (const mzPathServiceS* s = g_pathReplacement.load(std::memory_order_acquire)) return s;
  return getPathService();
}

// The second version of the service, asked for on every use; null when the service lacks it.
const mzPathService2S* pathsV2(const mzPathServiceS* s) {
  // The query entry itself may be absent from a table, so it is tested before use; a null table is
  // accepted too, which lets callers pass the result of paths() unchecked.
  if (!s || !s->serviceQuery) return nullptr;
  void* out = nullptr;
  const mzIIDS& id = IID_mzIPathService2();
  if (s->serviceQuery(reinterpret_cast<const mzEngineIIDS*>(&id), &out) != 0) return nullptr;
  return static_cast<const mzPathService2S*>(out);
}

// A failed create resets the handle to null even if the service had already written to it, so a
// non-null result is one the service reported as made.
mzPathH newPath(const mzPathServiceS* s, const mzComStringC& text) {
  mzPathH h = nullptr;
  if (s && s->create(&text, &h) != 0) h = nullptr;
  return h;
}

// The argument op selects a table entry, which is itself a function pointer, so one helper serves
// each text query. The service's result code is not looked at: a failure shows only as whatever
// text the service left, empty if it wrote none.
mzComStringC textOf(int32_t (*mzPathServiceS::*op)(mzPathH, mzComStringC*), mzPathH h) {
  mzComStringC out;
  if (const mzPathServiceS* s = paths()) (s->*op)(h, &out);
  return out;
}

bool byteOf(int32_t (*mzPathServiceS::*op)(mzPathH, uint8_t*), mzPathH h) {
  uint8_t out = 0;
  if (const mzPathServiceS* s = paths()) (s->*op)(h, &out);
  return out != 0;
}

// Unlike the text and byte helpers this one checks the result code, because the handle returned
// here becomes owned by a new path object.
mzPathH pathOf(int32_t (*mzPathServiceS::*op)(mzPathH, mzPathH*), mzPathH h) {
  mzPathH out = nullptr;
  if (const mzPathServiceS* s = paths()) {
    if ((s->*op)(h, &out) != 0) out = nullptr;
  }
  return out;
}

// The temporary folder as the first version leaves it to us: "TMP", else "TEMP", else empty.
mzComStringC temporaryFolderText() {
  for (const char16_t* name : {u"TMP", u"TEMP"}) {
    // The sizing call counts the terminator, the second call does not. For a value of 4 characters
    // needed is 5 and length is 4, so the text is then trimmed to 4. A variable set to the empty
    // text gives needed 1 and length 0, and the loop moves on to the next name.
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) continue;
    std::u16string value(needed, u'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
    if (length == 0 || length >= needed) continue;  // removed or grown meanwhile
    value.resize(length);
    return mzComStringC(value.c_str(), static_cast<int>(value.size()));
  }
  return mzComStringC();
}

// Bounds the search for a free name, so a folder where candidates keep being taken ends in failure
// and not in an endless loop.
constexpr int kTempNameAttempts = 100;

// ---- the other services --------------------------------------------------------------------------

const mzEnvServiceS* envs() { return getEnvService(); }
const mzFileServiceS* files() { return getFileService(); }
const mzTextStreamServiceS* textStreams() { return getTextStreamService(); }

bool fileByte(int32_t (*mzFileServiceS::*op)(mzFileH, uint8_t*), mzFileH h) {
  uint8_t out = 0;
  if (const mzFileServiceS* s = files()) (s->*op)(h, &out);
  return out != 0;
}

}  // namespace

// ---- mzComPathC ----------------------------------------------------------------------------------

const mzPathServiceS* mzComPathC::replaceService(const mzPathServiceS* service) {
  // The release half of the exchange publishes the table's contents to the acquire load in
  // paths(). The previous pointer is returned so that a caller can put it back afterwards.
  return g_pathReplacement.exchange(service, std::memory_order_acq_rel);
}

mzComPathC::mzComPathC(const mzComStringC& text) : m_handle(newPath(paths(), text)) {}

mzComPathC::mzComPathC() : mzComPathC(mzComStringC()) {}

// With the second version the service duplicates the object itself. Otherwise a new object is
// built from the text, so only what the text expresses is carried over.
mzComPathC::mzComPathC(const mzComPathC& other) {
  const mzPathServiceS* s = paths();
  if (const mzPathService2S* v2 = pathsV2(s)) {
    if (v2->copy(other.m_handle, &m_handle) != 0) m_handle = nullptr;
    return;
  }
  m_handle = newPath(s, other.toString());
}

mzComPathC& mzComPathC::operator=(const mzComPathC& other) {
  // Without this test, self-assignment under the first version would replace the held object by a
  // new one and drop the old for nothing.
  if (this == &other) return *this;
  const mzPathServiceS* s = paths();
  if (const mzPathService2S* v2 = pathsV2(s)) {
    // An existing object is overwritten in place and keeps its handle value; only a path that
    // holds nothing needs a fresh copy.
    if (m_handle) {
      v2->assign(m_handle, other.m_handle);
    } else if (v2->copy(other.m_handle, &m_handle) != 0) {
      m_handle = nullptr;
    }
    return *this;
  }
  // The first version cannot release the object this handle held; it is dropped.
  m_handle = newPath(s, other.toString());
  return *this;
}

mzComPathC::~mzComPathC() {
  if (!m_handle) return;
  if (const mzPathService2S* v2 = pathsV2(paths())) v2->release(m_handle);
  m_handle = nullptr;
}

// The handle is cleared afterwards, so the destructor finds null and does not release the object a
// second time.
void mzComPathC::releaseV1() {
  if (const mzPathServiceS* s = paths()) s->release(&m_handle);
  m_handle = nullptr;
}

mzComStringC mzComPathC::toString() const { return textOf(&mzPathServiceS::text, m_handle); }
mzComStringC mzComPathC::getPathString() const { return toString(); }
mzComStringC mzComPathC::nativeString() const { return textOf(&mzPathServiceS::nativeText, m_handle); }

mzComPathC mzComPathC::join(const mzComStringC& name) const {
  mzPathH out = nullptr;
  if (const mzPathServiceS* s = paths()) {
    if (s->join(m_handle, &name, &out, 0) != 0) out = nullptr;
  }
  // The tagged constructor takes over the new handle without copying it; a failed join yields a
  // path whose handle is null.
  return mzComPathC(AdoptTag{}, out);
}

mzComPathC mzComPathC::folder() const { return mzComPathC(AdoptTag{}, pathOf(&mzPathServiceS::folder, m_handle)); }
mzComPathC mzComPathC::derived() const { return mzComPathC(AdoptTag{}, pathOf(&mzPathServiceS::derived, m_handle)); }

bool mzComPathC::prepareFolder() const { return byteOf(&mzPathServiceS::prepareFolder, m_handle); }
bool mzComPathC::exists() const { return byteOf(&mzPathServiceS::exists, m_handle); }
bool mzComPathC::isFile() const { return byteOf(&mzPathServiceS::isFile, m_handle); }
bool mzComPathC::isDirectory() const { return byteOf(&mzPathServiceS::isDirectory, m_handle); }
bool mzComPathC::isAbsolute() const { return byteOf(&mzPathServiceS::isAbsolute, m_handle); }
bool mzComPathC::isEmpty() const { return byteOf(&mzPathServiceS::isEmpty, m_handle); }
bool mzComPathC::remove() const { return byteOf(&mzPathServiceS::remove, m_handle); }

mzComStringC mzComPathC::extension() const { return textOf(&mzPathServiceS::extension, m_handle); }
mzComStringC mzComPathC::baseName() const { return textOf(&mzPathServiceS::baseName, m_handle); }

bool mzComPathC::copyTo(const mzComStringC& destination) const {
  uint8_t out = 0;
  if (const mzPathServiceS* s = paths()) s->copyTo(m_handle, &destination, &out);
  return out != 0;
}

// Without a service the answer is 1, which callers read as failure like any other non-zero result.
int32_t mzComPathC::setExtension(const mzComStringC& extension) {
  const mzPathServiceS* s = paths();
  return s ? s->setExtension(m_handle, &extension) : 1;
}

void mzComPathC::setTempFolder() {
  const mzPathServiceS* s = paths();
  if (!s) return;
  if (const mzPathService2S* v2 = pathsV2(s)) {
    v2->setTempFolder(m_handle);
    return;
  }
  // The object this handle held cannot be released without the second version.
  m_handle = newPath(s, temporaryFolderText());
}

bool mzComPathC::makeTempName(const mzComStringC& prefix, const mzComStringC& extension) {
  const mzPathServiceS* s = paths();
  if (!s) return false;
  // The second version changes the existing object, so a null handle is a failure here. The
  // fallback below needs no object to start with, since it installs the candidate's handle.
  if (const mzPathService2S* v2 = pathsV2(s)) return m_handle && v2->makeTempName(m_handle, &prefix, &extension) == 0;

  // The run-time's names are free only when handed out and do not carry the extension, so the
  // final name is reserved by creating it exclusively; a name taken meanwhile is replaced.
  mzComPathC folder(temporaryFolderText());
  const std::u16string folderText = folder.toString().toStdWString();
  const std::u16string prefixText = prefix.toStdWString();
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    char16_t* unique = _wtempnam(folderText.c_str(), prefixText.c_str());
    if (!unique) return false;
    mzComPathC candidate{mzComStringC(unique)};
    // The run-time allocated this name with malloc. It is freed before the first early return that
    // follows, so no exit from the loop leaks it.
    std::free(unique);
    if (candidate.setExtension(extension) != 0) return false;
    // Read back after the extension was set, so the file created below has exactly the name this
    // path will report.
    const std::u16string name = candidate.toString().toStdWString();
    // Creating with the exclusive flag tests for the name and takes it in one step; if two
    // processes try the same name, one gets the file and the other gets EEXIST.
    const int fd = _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      // Only the descriptor is closed. The empty file stays on disk and keeps the name reserved,
      // and removing it is left to the caller.
      _close(fd);
      // Without the second version the previous object stays unreleased.
      m_handle = candidate.m_handle;
      // Ownership has moved to this object, so the candidate must let go before its destructor
      // runs at the end of the block.
      candidate.m_handle = nullptr;
      return true;
    }
    // A taken name is worth another attempt; other errors, such as a missing folder or denied
    // access, would most likely recur, so they end the search at once.
    if (errno != EEXIST) return false;
  }
  return false;
}

// ---- mzComEnvC -----------------------------------------------------------------------------------

mzComEnvC::mzComEnvC(const mzComStringC& name) {
  if (const mzEnvServiceS* s = envs()) {
    if (s->create(&name, &m_handle) != 0) m_handle = nullptr;
  }
}

mzComEnvC::~mzComEnvC() {
  if (const mzEnvServiceS* s = envs()) s->destroy(m_handle);
  m_handle = nullptr;
}

int32_t mzComEnvC::assign(const mzComStringC& value) {
  const mzEnvServiceS* s = envs();
  return s ? s->assign(m_handle, &value) : 1;
}

// Uses the same entry as assign but with a null value pointer, which keeps removal distinct from
// assigning an empty text, where the pointer is not null.
int32_t mzComEnvC::unset() {
  const mzEnvServiceS* s = envs();
  return s ? s->assign(m_handle, nullptr) : 1;
}

bool mzComEnvC::isSet(bool ignoreCase, int32_t minLength) const {
  uint8_t out = 0;
  if (const mzEnvServiceS* s = envs()) s->isSet(m_handle, ignoreCase, minLength, &out);
  return out != 0;
}

mzComStringC mzComEnvC::value(bool ignoreCase) const {
  mzComStringC out;
  if (const mzEnvServiceS* s = envs()) s->value(m_handle, ignoreCase, &out);
  return out;
}

// ---- mzComFileC ----------------------------------------------------------------------------------

mzComFileC::mzComFileC() {
  if (const mzFileServiceS* s = files()) {
    if (s->createEmpty(&m_handle) != 0) m_handle = nullptr;
  }
}

mzComFileC::mzComFileC(const mzComStringC& path) {
  if (const mzFileServiceS* s = files()) {
    if (s->create(&path, &m_handle) != 0) m_handle = nullptr;
  }
}

mzComFileC::~mzComFileC() {
  if (const mzFileServiceS* s = files()) s->destroy(&m_handle);
  m_handle = nullptr;
}

bool mzComFileC::exists() const { return fileByte(&mzFileServiceS::exists, m_handle); }
bool mzComFileC::isOpen() const { return fileByte(&mzFileServiceS::isOpen, m_handle); }
bool mzComFileC::atEnd() const { return fileByte(&mzFileServiceS::atEnd, m_handle); }

// The answer comes from the out byte and not from the result code, so false covers a refused open
// as well as a missing service.
bool mzComFileC::open(int32_t mode) {
  uint8_t out = 0;
  if (const mzFileServiceS* s = files()) s->open(mode, m_handle, &out);
  return out != 0;
}

int32_t mzComFileC::close() {
  const mzFileServiceS* s = files();
  return s ? s->close(m_handle) : 1;
}

// ---- mzComTextStreamC ----------------------------------------------------------------------------

mzComTextStreamC::mzComTextStreamC(mzFileH file) {
  if (const mzTextStreamServiceS* s = textStreams()) {
    if (s->create(file, &m_handle) != 0) m_handle = nullptr;
  }
}

mzComTextStreamC::~mzComTextStreamC() {
  if (const mzTextStreamServiceS* s = textStreams()) s->destroy(&m_handle);
  m_handle = nullptr;
}

int32_t mzComTextStreamC::write(const mzComStringC& text) {
  const mzTextStreamServiceS* s = textStreams();
  return s ? s->write(&text, m_handle) : 1;
}

// An empty text does not tell the end from a failure, because the result code is dropped.
mzComStringC mzComTextStreamC::read(int32_t count) {
  mzComStringC out;
  if (const mzTextStreamServiceS* s = textStreams()) s->read(count, m_handle, &out);
  return out;
}

mzComStringC mzComTextStreamC::readLine() {
  mzComStringC out;
  if (const mzTextStreamServiceS* s = textStreams()) s->readLine(m_handle, &out);
  return out;
}

mzComStringC mzComTextStreamC::readAll(int32_t maxCount) {
  mzComStringC out;
  if (const mzTextStreamServiceS* s = textStreams()) s->readAll(maxCount, m_handle, &out);
  return out;
}

uint32_t mzComTextStreamC::encoding() const {
  uint32_t out = 0;
  if (const mzTextStreamServiceS* s = textStreams()) s->encoding(m_handle, &out);
  return out;
}

// False is also the answer when no service is bound, so it does not prove that more text follows.
bool mzComTextStreamC::atEnd() const {
  uint8_t out = 0;
  if (const mzTextStreamServiceS* s = textStreams()) s->atEnd(m_handle, &out);
  return out != 0;
}

// Static, so it works on a bare handle and leaves ownership of the stream with whoever holds it.
int32_t mzComTextStreamC::setEncoding(mzTextStreamH stream, int64_t encoding) {
  const mzTextStreamServiceS* s = textStreams();
  return s ? s->setEncoding(stream, encoding) : 1;
}

// ---- resolver ------------------------------------------------------------------------------------

mzComStringC resolveByEngine(const mzComStringC& text, uint32_t bits) {
  mzComStringC result;
  if (const mzResolverServiceS* s = getResolverService()) s->resolve(&text, &result, bits);
  return result;
}

int64_t resolverIsKnown(const void* name, uint64_t bits) {
  const mzResolverServiceS* s = getResolverService();
  return s ? s->isKnown(name, bits) : 0;
}

// A 0 may mean that nothing is unresolved or that no resolver was available; callers that must
// tell these apart need another check.
int64_t resolverUnresolvedCount(const void* text, uint64_t bits) {
  const mzResolverServiceS* s = getResolverService();
  return s ? s->unresolvedCount(text, bits) : 0;
}
