// The file service: file objects naming a file and holding it open.
#include "korvcore/file_service.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>

#include "file_object.h"
#include "service_support.h"

using namespace korv::services;

namespace {

int32_t serviceQuery(const mzEngineIIDS*, void**) { return 1; }
int32_t serviceCount() { return 1; }

const char* stdioMode(int32_t mode) {
  switch (mode) {
    case mzFILE_READ: return "rb";
    case mzFILE_WRITE: return "wb";
    case mzFILE_APPEND: return "ab";
    case mzFILE_READWRITE: return "r+b";
    default: return nullptr;
  }
}

bool isRegularFile(const std::u16string& path) {
  struct stat st{};
  return !path.empty() && ::stat(fsName(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool openFile(int32_t mode, mzFileH h) {
  const char* how = stdioMode(mode);
  if (!h || h->fp || !how || h->path.empty()) return false;
  // Folders cannot be opened as files; an existing non-regular file is refused as well.
  struct stat st{};
  const std::string name = fsName(h->path);
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
  FILE* fp = std::fopen(name.c_str(), how);
  if (!fp) return false;
  h->fp = fp;
  h->mode = mode;
  h->last = mzFileObjS::Last::none;
  return true;
}

int32_t closeFile(mzFileH h) {
  if (!h || !h->fp) return 1;
  const bool ok = std::fclose(h->fp) == 0;
  h->fp = nullptr;
  h->mode = 0;
  return ok ? 0 : 1;
}

bool atEnd(mzFileH h) {
  if (!fileReadable(h)) return true;
  fileTurn(h, mzFileObjS::Last::read);
  const int c = std::fgetc(h->fp);
  if (c == EOF) return true;
  std::ungetc(c, h->fp);
  return false;
}

const mzFileServiceS kService = {
    serviceQuery,
    serviceCount,
    serviceCount,
    // 3 empty
    [](mzFileH* out) {
      return guarded([&] {
        if (!out) return 1;
        *out = new mzFileObjS;
        return 0;
      });
    },
    // 4 from a path
    [](const mzComStringC* path, mzFileH* out) {
      return guarded([&] {
        if (!out) return 1;
        auto* f = new mzFileObjS;
        f->path = normalisedPath(readText(path));
        *out = f;
        return 0;
      });
    },
    // 5 destroy
    [](mzFileH* handle) {
      if (!handle) return 1;
      if (*handle) closeFile(*handle);
      delete *handle;
      *handle = nullptr;
      return 0;
    },
    // 6 exists
    [](mzFileH h, uint8_t* out) { return guarded([&] { return putByte(out, h && isRegularFile(h->path)); }); },
    // 7 open
    [](int32_t mode, mzFileH h, uint8_t* out) {
      return guarded([&] { return out ? putByte(out, openFile(mode, h)) : 1; });
    },
    // 8 close
    [](mzFileH h) { return closeFile(h); },
    // 9 is open
    [](mzFileH h, uint8_t* out) { return putByte(out, h && h->fp); },
    // 10 at end
    [](mzFileH h, uint8_t* out) { return putByte(out, atEnd(h)); },
};

}  // namespace

KORV_ENGINE_EXPORT void getFileService(const mzFileServiceS** out) {
  if (out) *out = &kService;
}
