#pragma once
// Resolution of feature patterns into explicit copies: the working state of one resolution and
// the expansion of every pattern of a document.
//
// A resolution collects free-standing copies on three scratch nodes (planes, sketches,
// features); the pattern's history receives duplicates of them in build order: planes, then
// sketches, then features.
#include <cstdint>
#include <vector>

#include "KorvCore/loader/mzmathtypes.h"
#include "KorvCore/loader/mzstring.h"
#include "KorvMetaApi/metaread/metacontainer.h"
#include "KorvMetaApi/metaread/metadocument.h"
#include "KorvMetaApi/model3d/m3dpartitems.h"
#include "KorvMetaApi/model3d/m3dpattern.h"
#include "KorvMetaApi/model3d/m3dplane.h"
#include "KorvMetaApi/model3d/m3dsketch.h"

class featPatternResolutionC {
 public:
  explicit featPatternResolutionC(const mzComStringC& name);
  ~featPatternResolutionC();
  featPatternResolutionC(const featPatternResolutionC&) = delete;
  featPatternResolutionC& operator=(const featPatternResolutionC&) = delete;

  const mzComStringC& getName() const { return m_name; }
  // Empties all three lists.
  void clear();

  // A plane of the collection in front of position `limit`, or one made earlier in this
  // resolution, whose origin lies in the target plane and whose normal equals the target normal;
  // otherwise a new absolute plane named `name` placed by the target.
  m3dPlaneC findOrCreatePlane(const m3dFeatureBaseCollectionC& collection, int32_t limit, const mzComStringC& name,
                              const matrixC4x4<double>& target, int forceNew);
  // A transformed copy of the sketch, named and placed on the plane; no node (and nothing kept)
  // when the source has none.
  m3dSketchC copySketch(const m3dSketchC& source, const mzComStringC& name, const matrixC4x4<double>& m,
                        const mzComStringC& planeName);
  // Takes a free-standing feature copy.
  void addFeature(metaTreePtrT node);
  // Inserts duplicates of the planes, sketches and features, in that order, right after
  // `reference` (at the collection's start when it is null).
  void emitInto(m3dFeatureBaseCollectionC& collection, metaTreePtrT reference);

  int32_t planeCount() const;
  int32_t sketchCount() const;
  int32_t featureCount() const;
  void clearPlanes();
  void clearSketches();

 private:
  mzComStringC m_name;
  metaObjKeyContainerTemplateC<m3dPlaneC> m_planes;
  // The planes of m_planes with their placements, in the same order: every position compares
  // its target with all planes made so far, and reading them from the tree each time dominated
  // large patterns.
  struct planeEntryS {
    metaTreePtrT node;
    matrixC4x4<double> matrix;
  };
  std::vector<planeEntryS> m_planeEntries;
  metaObjKeyContainerTemplateC<m3dSketchC> m_sketches;
  metaObjListContainerC m_features;
};

// The part's feature list "ITEMS" (created when missing).
m3dPartItemsC m3dDocumentGetPartItems(const m3dDocumentC& document);
// Expands every pattern of the document's parts (an assembly's member parts included); the
// number of patterns expanded.
uint32_t m3dExpandPatternsOfParts(const m3dDocumentC& document);
