#pragma once
// The file objects of the file service, shared with the text-stream service that reads and writes
// them.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "korvcore/file_service.h"

struct mzFileObjS {
  std::u16string path;  // normalised; empty when the object names no file
  FILE* fp = nullptr;
  int32_t mode = 0;     // the open mode, 0 when closed
  enum class Last { none, read, write } last = Last::none;
};

namespace korv::services {

inline bool fileReadable(const mzFileObjS* f) { return f && f->fp && (f->mode & mzFILE_READ); }
inline bool fileWritable(const mzFileObjS* f) { return f && f->fp && (f->mode & (mzFILE_WRITE | mzFILE_APPEND)); }

// stdio needs a positioning call between reading and writing on one file.
inline void fileTurn(mzFileObjS* f, mzFileObjS::Last next) {
  if (f->last != mzFileObjS::Last::none && f->last != next) std::fseek(f->fp, 0, SEEK_CUR);
  f->last = next;
}

inline size_t fileRead(mzFileObjS* f, char* buffer, size_t count) {
  if (!fileReadable(f)) return 0;
  fileTurn(f, mzFileObjS::Last::read);
  return std::fread(buffer, 1, count, f->fp);
}

inline bool fileWrite(mzFileObjS* f, const std::string& bytes) {
  if (!fileWritable(f)) return false;
  fileTurn(f, mzFileObjS::Last::write);
  return std::fwrite(bytes.data(), 1, bytes.size(), f->fp) == bytes.size() && std::fflush(f->fp) == 0;
}

// Whether the file holds no bytes at all.
inline bool fileIsEmpty(mzFileObjS* f) {
  struct stat st{};
  std::fflush(f->fp);
  return fstat(fileno(f->fp), &st) == 0 && st.st_size == 0;
}

// Where reading stands: at the file's start.
inline bool fileAtStart(mzFileObjS* f) { return std::ftell(f->fp) == 0; }

}  // namespace korv::services
