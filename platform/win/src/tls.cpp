#include "win/tls.h"

#include <pthread.h>

#include <mutex>
#include <set>

namespace {
// Indexes handed out and not yet freed: values of other keys are never read or written.
std::mutex g_lock;
std::set<DWORD>& allocated() {
  static std::set<DWORD>* keys = new std::set<DWORD>();  // kept to the very end
  return *keys;
}

bool isAllocated(DWORD index) {
  std::lock_guard<std::mutex> guard(g_lock);
  return allocated().count(index) != 0;
}
}  // namespace

DWORD TlsAlloc() {
  pthread_key_t key;
  if (pthread_key_create(&key, nullptr) != 0) return TLS_OUT_OF_INDEXES;
  std::lock_guard<std::mutex> guard(g_lock);
  allocated().insert(static_cast<DWORD>(key));
  return static_cast<DWORD>(key);
}

// The hot path of every per-thread value: no lock. Reading an index that is not allocated is
// undefined on the real platform too; pthread answers null for it.
LPVOID TlsGetValue(DWORD index) { return pthread_getspecific(static_cast<pthread_key_t>(index)); }

BOOL TlsSetValue(DWORD index, LPVOID value) {
  if (!isAllocated(index)) return FALSE;
  return pthread_setspecific(static_cast<pthread_key_t>(index), value) == 0 ? TRUE : FALSE;
}

BOOL TlsFree(DWORD index) {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (allocated().erase(index) == 0) return FALSE;
  }
  return pthread_key_delete(static_cast<pthread_key_t>(index)) == 0 ? TRUE : FALSE;
}
