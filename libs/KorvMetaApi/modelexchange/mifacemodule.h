#pragma once
// Description of an interface module (a module that imports or exports one CAD system's formats):
// its info block, the output formats it writes, the import formats it reads (each in an io pair)
// and the entry to its option pages. Thin writer views: every value lives in a keyed child, a
// getter of a child creates the child when it is missing, and a view without node changes nothing
// and hands out views without node.
#include <cstdint>

#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/metaobject.h"

class mDllIfaceInfoC;
class mOutFormatItemC;
class mOutFormatItemsC;
class mIoPairC;
class mIoPairsC;
class mDllIfaceOptionsC;
class mDllIfaceLocalOptionPagesC;

// The four view forms: empty, over a node, over another view's node, copy.
#define MIFACE_VIEW_FORMS(Cls, Base)                                                          \
  META_VIEW_FORMS(Cls, Base)                                                                  \
  Cls(const metaObjectC& other, int owned) : metaObjectVirtualDataBaseC(other, owned), Base() {} \
  ~Cls() override = default;

// A module description; its own key is chosen by whoever creates it.
class mBaseDllC : public metaObjectC {
 public:
  MIFACE_VIEW_FORMS(mBaseDllC, metaObjectC)

  mDllIfaceInfoC getInfo();
  mOutFormatItemsC getOutFormats();
  mIoPairsC getIoPairs();
  mDllIfaceOptionsC getOptions();

  // Writes "NAME", "VERSION", "DESC", "DATE" of "INFO" (in place when present).
  mDllIfaceInfoC setInfo(mzComStringC name, mzComStringC version, mzComStringC desc, mzComStringC date);

  // Each appends a new "OUTFMT" (an existing one of the same name is not reused) with its values and
  // "OUTMODE" set to the adder's mode.
  mOutFormatItemC addOutFormatMode0(mzComStringC name, mzComStringC group, mzComStringC fileExt,
                                    mzComStringC toolbarBmp, mzComStringC desc);
  mOutFormatItemC addOutFormatMode1(mzComStringC name, mzComStringC group, mzComStringC fileExt,
                                    mzComStringC toolbarBmp, mzComStringC desc);
  mOutFormatItemC addOutFormatMode2(mzComStringC name, mzComStringC group, mzComStringC fileExt,
                                    mzComStringC toolbarBmp, mzComStringC desc);
  mOutFormatItemC addOutFormatMode3(mzComStringC name, mzComStringC group, mzComStringC fileExt,
                                    mzComStringC toolbarBmp, mzComStringC desc);
  // Each appends a new "IOPAIR" whose "INFMT" gets the values and "INMODE" set to the adder's mode;
  // returns the pair.
  mIoPairC addIoPairMode0(mzComStringC name, mzComStringC group, mzComStringC fileExt, mzComStringC toolbarBmp,
                          mzComStringC desc);
  mIoPairC addIoPairMode2(mzComStringC name, mzComStringC group, mzComStringC fileExt, mzComStringC toolbarBmp,
                          mzComStringC desc);
  mIoPairC addIoPairMode3(mzComStringC name, mzComStringC group, mzComStringC fileExt, mzComStringC toolbarBmp,
                          mzComStringC desc);

  // Appends a new, filled batch-export option page to "OPTIONS"/"TRANSFEROPTPAGES" (moptionbuiltin).
  void addBatchExportPage();

 protected:
  // Sets the keyed text / integer child (created at the end when missing).
  void setText(const char* key, const mzComStringC& text);
  void setInt(const char* key, int32_t value);

 private:
  mOutFormatItemC addOutFormat(int32_t mode, const mzComStringC& name, const mzComStringC& group,
                               const mzComStringC& fileExt, const mzComStringC& toolbarBmp, const mzComStringC& desc);
  mIoPairC addIoPair(int32_t mode, const mzComStringC& name, const mzComStringC& group, const mzComStringC& fileExt,
                     const mzComStringC& toolbarBmp, const mzComStringC& desc);
};

class mDllIfaceInfoC : public mBaseDllC {
 public:
  static mzComStringC keyName() { return mzComStringC("INFO", -1); }
  MIFACE_VIEW_FORMS(mDllIfaceInfoC, mBaseDllC)

  void setName(const mzComStringC& text) { setText("NAME", text); }
  void setVersion(const mzComStringC& text) { setText("VERSION", text); }
  void setDesc(const mzComStringC& text) { setText("DESC", text); }
  void setDate(const mzComStringC& text) { setText("DATE", text); }
};

// Common base of the input and output format items.
class mFormatItemC : public mBaseDllC {
 public:
  MIFACE_VIEW_FORMS(mFormatItemC, mBaseDllC)

  void setName(const mzComStringC& text) { setText("NAME", text); }
  void setGroup(const mzComStringC& text) { setText("GROUP", text); }
  void setFileExt(const mzComStringC& text) { setText("FILEEXT", text); }
  void setToolbarBmp(const mzComStringC& text) { setText("TOOLBARBMP", text); }
  void setDesc(const mzComStringC& text) { setText("DESC", text); }
};

class mInFormatItemC : public mFormatItemC {
 public:
  static mzComStringC keyName() { return mzComStringC("INFMT", -1); }
  MIFACE_VIEW_FORMS(mInFormatItemC, mFormatItemC)

  void setInMode(int32_t mode) { setInt("INMODE", mode); }
};

class mOutFormatItemC : public mFormatItemC {
 public:
  static mzComStringC keyName() { return mzComStringC("OUTFMT", -1); }
  MIFACE_VIEW_FORMS(mOutFormatItemC, mFormatItemC)

  void setOutMode(int32_t mode) { setInt("OUTMODE", mode); }
};

// The "OUTFMT" children of "OUTFMTS".
class mOutFormatItemsC : public mBaseDllC, public metaObjKeyContainerTemplateC<mOutFormatItemC> {
 public:
  static mzComStringC keyName() { return mzComStringC("OUTFMTS", -1); }
  META_VIEW_FORMS2(mOutFormatItemsC, mBaseDllC, metaObjKeyContainerTemplateC<mOutFormatItemC>)
  ~mOutFormatItemsC() override = default;

  using metaObjKeyContainerTemplateC<mOutFormatItemC>::count;
  using metaObjKeyContainerTemplateC<mOutFormatItemC>::get;

  // Appends a new empty "OUTFMT".
  mOutFormatItemC addItem();
};

class mIoPairC : public mBaseDllC {
 public:
  static mzComStringC keyName() { return mzComStringC("IOPAIR", -1); }
  MIFACE_VIEW_FORMS(mIoPairC, mBaseDllC)

  mInFormatItemC getInFormat();
};

// The "IOPAIR" children of "IOPAIRS".
class mIoPairsC : public metaObjKeyContainerTemplateC<mIoPairC>, public mBaseDllC {
 public:
  static mzComStringC keyName() { return mzComStringC("IOPAIRS", -1); }
  META_VIEW_FORMS2(mIoPairsC, metaObjKeyContainerTemplateC<mIoPairC>, mBaseDllC)
  ~mIoPairsC() override = default;

  using metaObjKeyContainerTemplateC<mIoPairC>::count;
  using metaObjKeyContainerTemplateC<mIoPairC>::get;

  // Appends a new empty "IOPAIR".
  mIoPairC addPair();
};

class mDllIfaceOptionsC : public mBaseDllC {
 public:
  static mzComStringC keyName() { return mzComStringC("OPTIONS", -1); }
  MIFACE_VIEW_FORMS(mDllIfaceOptionsC, mBaseDllC)

  // "TRANSFEROPTPAGES", created when missing (moptionpage).
  mDllIfaceLocalOptionPagesC getTransferOptPages();
};
