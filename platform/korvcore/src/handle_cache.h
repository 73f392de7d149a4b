#pragma once
// Storage of the engine's small handle objects (values, value arrays, strings), kept per thread:
// a call by name makes and frees several of them, and the heap's work was most of the call's. A
// freed object's block goes to the freeing thread's cache (up to kKept blocks of each size) and is
// handed out again to the next object of that size made on that thread. A thread's blocks go back
// to the heap when the thread ends; blocks freed after that (by later thread-exit clean-ups) go
// straight to the heap. The address sanitizer build leaves the cache out, so that a handle used
// after its release is still reported.
#include <cstddef>
#include <new>

namespace korv::engine {

template <std::size_t Size>
class HandleCacheT {
 public:
  static void* take() {
#if !defined(__SANITIZE_ADDRESS__)
    StateS& s = state();
    if (s.count > 0) return s.blocks[--s.count];
#endif
    return ::operator new(Size);
  }

  static void give(void* block) noexcept {
    if (!block) return;
#if !defined(__SANITIZE_ADDRESS__)
    StateS& s = state();
    if (s.open && s.count < kKept) {
      s.blocks[s.count++] = block;
      return;
    }
#endif
    ::operator delete(block);
  }

 private:
  static constexpr int kKept = 64;
  // Trivially destructible: still readable while the thread's other objects are destroyed.
  struct StateS {
    void* blocks[kKept];
    int count;
    bool open;
  };
  // Opens the cache on the thread's first use and empties and closes it when the thread ends.
  struct DrainS {
    DrainS() { t_state.open = true; }
    ~DrainS() {
      t_state.open = false;
      while (t_state.count > 0) ::operator delete(t_state.blocks[--t_state.count]);
    }
  };
  static StateS& state() {
    if (!t_state.open) {
      // Constructed once per thread; after its destruction the cache stays closed.
      static thread_local DrainS drain;
      (void)drain;
    }
    return t_state;
  }
  static inline thread_local StateS t_state{};
};

// The storage of short element lists (the arguments of a call) kept per thread in the same way: a
// freed array's list is kept emptied, and lent to the next array that grows from nothing.
template <class V>
class SpareListsT {
 public:
  // Gives an empty list without storage the storage of a kept one.
  static void lend(V& list) noexcept {
    if (list.capacity() != 0) return;
    StateS& s = state();
    if (s.count == 0) return;
    V* kept = slot(s, --s.count);
    list.swap(*kept);
    kept->~V();
  }

  // Keeps the storage of a short list (the list is emptied).
  static void keep(V& list) noexcept {
    if (list.capacity() == 0 || list.capacity() > kLongest) return;
    list.clear();  // may free other arrays, which keep their lists first
    StateS& s = state();
    if (!s.open || s.count >= kKept) return;
    V* kept = ::new (static_cast<void*>(slot(s, s.count))) V();
    kept->swap(list);
    ++s.count;
  }

 private:
  static constexpr int kKept = 32;
  static constexpr std::size_t kLongest = 8;
  struct StateS {
    alignas(V) unsigned char lists[kKept][sizeof(V)];
    int count;
    bool open;
  };
  static V* slot(StateS& s, int index) { return std::launder(reinterpret_cast<V*>(s.lists[index])); }
  struct DrainS {
    DrainS() { t_state.open = true; }
    ~DrainS() {
      t_state.open = false;
      while (t_state.count > 0) slot(t_state, --t_state.count)->~V();
    }
  };
  static StateS& state() {
    if (!t_state.open) {
      static thread_local DrainS drain;
      (void)drain;
    }
    return t_state;
  }
  static inline thread_local StateS t_state{};
};

// Class-specific allocation for a handle object type: `KORV_HANDLE_CACHED(mzVariantObjS)` inside it.
#define KORV_HANDLE_CACHED(T)                                                                           \
  static void* operator new(std::size_t size) {                                                        \
    return size == sizeof(T) ? ::korv::engine::HandleCacheT<sizeof(T)>::take() : ::operator new(size); \
  }                                                                                                    \
  static void operator delete(void* block, std::size_t size) noexcept {                                \
    if (size == sizeof(T))                                                                             \
      ::korv::engine::HandleCacheT<sizeof(T)>::give(block);                                            \
    else                                                                                               \
      ::operator delete(block);                                                                        \
  }

}  // namespace korv::engine
