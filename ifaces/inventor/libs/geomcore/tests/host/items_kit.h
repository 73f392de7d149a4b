#pragma once
// The item handlers' test kit: the 3D reader with the item handlers registered as the build's
// handler table registers them, and a part builder over a part text that builds into a new host
// part whose own planes are registered.
#include <string>

#include "ifaces/inventor/libs/geomcore/build3ditems.h"
#include "ifaces/inventor/libs/geomcore/invreader3d.h"
#include "ifaces/inventor/libs/geomcore/tests/host/hosttools.h"

namespace itemsKit {

struct itemReaderS : invReader3dC {
  itemReaderS() {
    registerHandler(new meta3dComPartItemsC);
    registerHandler(new meta3dComPlaneC);
    registerHandler(new meta3dComSketchC);
    registerHandler(new meta3dComLoopC);
  }
};

struct buildS {
  hostPartKit::partS p;
  hostTools::treeC tree;
  invPartC part;
  itemReaderS reader;
  buildS(const hostFixtureC& fx, const std::string& text) : p(fx), tree(text), part(tree.node()) {
    part.partDocument = p.doc;
    part.componentDefinition = p.def;
    part.registerWorkPlanes();
  }
  void run() { reader.execute(metaTreeGetFirstChild(tree.node()), &part); }
  int32_t workPlanes() const { return p.def.WorkPlanes().Count(); }
  inventor::PlanarSketchPtr sketch(int i) const { return inventor::PlanarSketchPtr(p.def.Sketches().Item(i)); }
};

}  // namespace itemsKit
