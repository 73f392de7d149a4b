#pragma once
// Paged array: elements live in pages of a fixed number of elements (8 by default), allocated one
// page at a time and never moved, so an element's address stays fixed while the array lives.
// Element i is element i % N of page i / N. A new page's N elements are constructed at once (value
// initialised); destruction destroys every element of every page, frees the pages and the page
// table, and sets the counts to 0.
//
// The views hand out lists in this form (nodes, strings); the containers' caches keep their node
// lists in pages of 32 handles.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

template <class T, int32_t N = 8>
class pageMemC {
  static_assert(N > 0, "a page holds at least one element");

 public:
  static constexpr int32_t kPageElements = N;

  pageMemC() noexcept = default;
  ~pageMemC() { clear(); }

  // A copy of as many elements, element i assigned from the other's element i (views share their
  // nodes): sized with setSize, then filled.
  pageMemC(const pageMemC& other) {
    try {
      setSize(other.m_count);
      for (int32_t i = 0; i < other.m_count; ++i) (*this)[i] = other[i];
    } catch (...) {
      clear();
      throw;
    }
  }
  pageMemC& operator=(const pageMemC& other) {
    if (this != &other) {
      pageMemC copy(other);
      swap(copy);
    }
    return *this;
  }
  pageMemC(pageMemC&& other) noexcept { swap(other); }
  pageMemC& operator=(pageMemC&& other) noexcept {
    if (this != &other) {
      clear();
      swap(other);
    }
    return *this;
  }

  void swap(pageMemC& other) noexcept {
    std::swap(m_pages, other.m_pages);
    std::swap(m_tableBytes, other.m_tableBytes);
    std::swap(m_pageCount, other.m_pageCount);
    std::swap(m_count, other.m_count);
  }

  int32_t count() const noexcept { return m_count; }
  bool isEmpty() const noexcept { return m_count == 0; }
  int32_t pageCount() const noexcept { return m_pageCount; }
  // Elements that fit without a new page.
  int32_t capacity() const noexcept { return m_pageCount * N; }

  // Element i; i must be below capacity().
  T& operator[](int32_t i) noexcept { return m_pages[i / N][i % N]; }
  const T& operator[](int32_t i) const noexcept { return m_pages[i / N][i % N]; }
  // Element i, or null when i is not below count().
  T* at(int32_t i) noexcept { return (i >= 0 && i < m_count) ? &(*this)[i] : nullptr; }
  const T* at(int32_t i) const noexcept { return (i >= 0 && i < m_count) ? &(*this)[i] : nullptr; }
  T& last() noexcept { return (*this)[m_count - 1]; }

  // Position of the first element equal to value (T's operator==; strings compare case-sensitively),
  // -1 when none is.
  int32_t indexOf(const T& value) const {
    for (int32_t i = 0; i < m_count; ++i)
      if ((*this)[i] == value) return i;
    return -1;
  }

  // Adds one page: the new page is zeroed and its elements constructed. Existing pages stay where
  // they are. The page table doubles when it is full, so filling n elements copies O(n / N) table
  // entries in all.
  void grow() {
    const int32_t tableEntries = m_tableBytes / static_cast<int32_t>(sizeof(T*));
    T** table = m_pages;
    int32_t newBytes = m_tableBytes;
    if (m_pageCount == tableEntries) {
      const int32_t entries = tableEntries < 4 ? 4 : tableEntries * 2;
      table = static_cast<T**>(std::malloc(sizeof(T*) * static_cast<std::size_t>(entries)));
      if (!table) throw std::bad_alloc();
      newBytes = static_cast<int32_t>(sizeof(T*)) * entries;
    }
    void* raw = std::malloc(sizeof(T) * N);
    if (!raw) {
      if (table != m_pages) std::free(table);
      throw std::bad_alloc();
    }
    std::memset(raw, 0, sizeof(T) * N);
    T* page = static_cast<T*>(raw);
    int32_t built = 0;
    try {
      for (; built < N; ++built) ::new (static_cast<void*>(page + built)) T();
    } catch (...) {
      while (built > 0) page[--built].~T();
      std::free(raw);
      if (table != m_pages) std::free(table);
      throw;
    }
    if (table != m_pages) {
      if (m_pageCount > 0) std::memcpy(table, m_pages, sizeof(T*) * static_cast<std::size_t>(m_pageCount));
      std::free(m_pages);
      m_pages = table;
      m_tableBytes = newBytes;
    }
    m_pages[m_pageCount++] = page;
  }

  // The next element (growing when full); it counts as added.
  T& next() {
    if (m_count == capacity()) grow();
    return (*this)[m_count++];
  }
  // Copies the value into the next element.
  T& add(const T& value) {
    T& slot = next();
    slot = value;
    return slot;
  }

  // Sets the count to n (0 for a negative n), adding zeroed pages until n elements fit; pages are
  // never removed. Elements counted anew that an earlier use left in a page read as T() again.
  void setSize(int32_t n) {
    if (n < 0) n = 0;
    const int32_t reused = n < capacity() ? n : capacity();
    for (int32_t i = m_count; i < reused; ++i) (*this)[i] = T();
    while (capacity() < n) grow();
    m_count = n;
  }

  // Forgets the elements but keeps the pages (and what the elements hold) for reuse.
  void truncate() noexcept { m_count = 0; }

  // Destroys every element of every page, frees the pages and the table.
  void clear() noexcept {
    for (int32_t p = 0; p < m_pageCount; ++p) {
      for (int32_t e = 0; e < N; ++e) m_pages[p][e].~T();
      std::free(m_pages[p]);
    }
    std::free(m_pages);
    m_pages = nullptr;
    m_tableBytes = 0;
    m_pageCount = 0;
    m_count = 0;
  }

 private:
  T** m_pages = nullptr;    // page table
  int32_t m_tableBytes = 0; // allocated size of the page table in bytes
  int32_t m_pageCount = 0;
  int32_t m_count = 0;
};
