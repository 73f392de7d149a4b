#pragma once
// Hatched areas of a figure ("M2DHATCHES"): each hatch "M2DHATCH" holds its pattern lines
// "M2DHATCHLINES" and its boundary loops "M2DHATCHLOOPS". A loop "M2DHATCHLOOP" stores its
// boundary twice: as its own shapes "M2DHATCHLOOPGEOM" and as references
// "M2DHATCHLOOPSHREFS" to the figure items that form it.
//
// Getters create the child they read when it is missing. Scaling leaves the references alone:
// their targets are figure items, which the figure scales itself.
#include <cstdint>

#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/metaread/metareference.h"
#include "KorvMetaApi/model2d/m2dshape.h"
#include "KorvMetaApi/model2d/mbaseshape2d.h"

// A figure item seen as part of a hatch boundary: its "HATCHIDX" is the number of the hatch.
class m2dHatchShapeC : public m2dShapeBaseC {
 public:
  META_VIEW_FORMS(m2dHatchShapeC, m2dShapeBaseC)
  ~m2dHatchShapeC() override = default;

  // Writes "HATCHIDX" (created when missing).
  void setHatchIndex(int32_t index);
};

// One reference entry: the entry node is itself a node reference to a figure item.
class m2dHatchLoopRefListEntryC : public m2dBaseObjC, public metaObjectRefC {
 public:
  m2dHatchLoopRefListEntryC() = default;
  m2dHatchLoopRefListEntryC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), m2dBaseObjC(node, owned), metaObjectRefC(node, owned) {}
  m2dHatchLoopRefListEntryC(const m2dHatchLoopRefListEntryC& other)
      : metaObjectVirtualDataBaseC(other, -1), m2dBaseObjC(other), metaObjectRefC(other) {}
  m2dHatchLoopRefListEntryC& operator=(const m2dHatchLoopRefListEntryC& other) {
    metaObjectVirtualDataBaseC::operator=(other);
    return *this;
  }
  META_VIEW_SHARED_NODE_ACCESSORS
  ~m2dHatchLoopRefListEntryC() override = default;
  static mzComStringC keyName() { return metaObjectRefC::keyName(); }

  // The referenced item; a view without a node when the reference does not resolve.
  m2dShapeBaseC getShape();
};

// The references of a loop (children of any key are walked when numbering).
class m2dHatchLoopRefListC : public m2dBaseObjC, public metaObjKeyContainerTemplateC<m2dHatchLoopRefListEntryC> {
 public:
  static mzComStringC keyName() { return mzComStringC("M2DHATCHLOOPSHREFS", -1); }
  m2dHatchLoopRefListC() = default;
  m2dHatchLoopRefListC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), m2dBaseObjC(node, owned),
        metaObjKeyContainerTemplateC<m2dHatchLoopRefListEntryC>(node, owned) {}
  m2dHatchLoopRefListC(const m2dHatchLoopRefListC& other)
      : metaObjectVirtualDataBaseC(other, -1), m2dBaseObjC(other),
        metaObjKeyContainerTemplateC<m2dHatchLoopRefListEntryC>(other) {}
  m2dHatchLoopRefListC& operator=(const m2dHatchLoopRefListC& other) = default;
  META_VIEW_SHARED_NODE_ACCESSORS
  ~m2dHatchLoopRefListC() override = default;

  // Writes the index into "HATCHIDX" of every item that an entry (any child) resolves to.
  void setHatchIndex(int32_t index);
};

// The boundary shapes of a loop.
class m2dHatchLoopShapeListC : public mBaseShapes2dC {
 public:
  static mzComStringC keyName() { return mzComStringC("M2DHATCHLOOPGEOM", -1); }
  m2dHatchLoopShapeListC() = default;
  m2dHatchLoopShapeListC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), mBaseShapes2dC(node, owned) {}
  m2dHatchLoopShapeListC(const m2dHatchLoopShapeListC& other)
      : metaObjectVirtualDataBaseC(other, -1), mBaseShapes2dC(other) {}
  m2dHatchLoopShapeListC& operator=(const m2dHatchLoopShapeListC& other) = default;
  ~m2dHatchLoopShapeListC() override = default;

  // A new free "M2DHATCHLOOPGEOM" node in no tree, viewed with the owned flag.
  static m2dHatchLoopShapeListC createDetached(int owned);
};

class m2dHatchLoopC : public m2dBaseObjC {
 public:
  static mzComStringC keyName() { return mzComStringC("M2DHATCHLOOP", -1); }
  META_VIEW_FORMS(m2dHatchLoopC, m2dBaseObjC)
  ~m2dHatchLoopC() override = default;

  m2dHatchLoopShapeListC getGeometry();
  m2dHatchLoopRefListC getShapeRefs();
  // Scales the boundary shapes.
  void scaleGeometry(double factor);
  void setHatchIndex(int32_t index);
};

class m2dHatchLoopsC : public m2dBaseObjC, public metaObjKeyContainerTemplateC<m2dHatchLoopC> {
 public:
  static mzComStringC keyName() { return mzComStringC("M2DHATCHLOOPS", -1); }
  m2dHatchLoopsC() = default;
  m2dHatchLoopsC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), m2dBaseObjC(node, owned),
        metaObjKeyContainerTemplateC<m2dHatchLoopC>(node, owned) {}
  m2dHatchLoopsC(const m2dHatchLoopsC& other)
      : metaObjectVirtualDataBaseC(other, -1), m2dBaseObjC(other), metaObjKeyContainerTemplateC<m2dHatchLoopC>(other) {}
  m2dHatchLoopsC& operator=(const m2dHatchLoopsC& other) = default;
  META_VIEW_SHARED_NODE_ACCESSORS
  ~m2dHatchLoopsC() override = default;

  m2dHatchLoopC getHatchLoop(int32_t index) const { return metaObjKeyContainerTemplateC<m2dHatchLoopC>::get(index); }
  int32_t countHatchLoops() const { return metaObjKeyContainerTemplateC<m2dHatchLoopC>::count(); }
  // Every child, whatever its key, as a loop.
  void scale(double factor);
  void setHatchIndex(int32_t index);
};

class m2dHatchLinesC : public m2dBaseObjC, public metaObjKeyContainerTemplateC<m2dLineC> {
 public:
  static mzComStringC keyName() { return mzComStringC("M2DHATCHLINES", -1); }
  m2dHatchLinesC() = default;
  m2dHatchLinesC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), m2dBaseObjC(node, owned),
        metaObjKeyContainerTemplateC<m2dLineC>(node, owned) {}
  m2dHatchLinesC(const m2dHatchLinesC& other)
      : metaObjectVirtualDataBaseC(other, -1), m2dBaseObjC(other), metaObjKeyContainerTemplateC<m2dLineC>(other) {}
  m2dHatchLinesC& operator=(const m2dHatchLinesC& other) = default;
  META_VIEW_SHARED_NODE_ACCESSORS
  ~m2dHatchLinesC() override = default;

  m2dLineC getLine(int32_t index) const { return metaObjKeyContainerTemplateC<m2dLineC>::get(index); }
  int32_t countLines() const { return metaObjKeyContainerTemplateC<m2dLineC>::count(); }
  // Scales both points of every "LINE".
  void scale(double factor);
};

class m2dHatchC : public m2dBaseObjC {
 public:
  static mzComStringC keyName() { return mzComStringC("M2DHATCH", -1); }
  META_VIEW_FORMS(m2dHatchC, m2dBaseObjC)
  ~m2dHatchC() override = default;

  m2dHatchLinesC getHatchLines();
  m2dHatchLoopsC getHatchLoops();
  // Scales the pattern lines, then the loops' shapes.
  void scale(double factor);
  void setHatchIndex(int32_t index);
};

class m2dHatchesC : public m2dBaseObjC, public metaObjKeyContainerTemplateC<m2dHatchC> {
 public:
  static mzComStringC keyName() { return mzComStringC("M2DHATCHES", -1); }
  m2dHatchesC() = default;
  m2dHatchesC(metaTreePtrT node, int owned)
      : metaObjectVirtualDataBaseC(node, owned), m2dBaseObjC(node, owned),
        metaObjKeyContainerTemplateC<m2dHatchC>(node, owned) {}
  m2dHatchesC(const m2dHatchesC& other)
      : metaObjectVirtualDataBaseC(other, -1), m2dBaseObjC(other), metaObjKeyContainerTemplateC<m2dHatchC>(other) {}
  m2dHatchesC& operator=(const m2dHatchesC& other) = default;
  META_VIEW_SHARED_NODE_ACCESSORS
  ~m2dHatchesC() override = default;

  m2dHatchC getHatch(int32_t index) const { return metaObjKeyContainerTemplateC<m2dHatchC>::get(index); }
  int32_t countHatches() const { return metaObjKeyContainerTemplateC<m2dHatchC>::count(); }
  // Every child, whatever its key, as a hatch.
  void scale(double factor);
  // Numbers the hatches from 0 in child order (any key) and writes each hatch's number into the
  // "HATCHIDX" of the items its loops refer to (a later hatch overwrites an earlier one's number);
  // returns the number of hatches.
  int32_t assignHatchIndices();
};
