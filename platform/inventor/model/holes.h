#pragma once
// Holes and threads of a part: the hole features (drilled, counterbored, countersunk, tapped), the
// tap information of a tapped hole, cosmetic thread features, the application's thread factory and
// its thread informations, and the threads' part of the save form.
//
// Threads name a table and a designation of the host's thread tables (kernel/threadtable.h); an
// unknown table or designation is E_INVALIDARG. A hole records its placement in model space when it
// is made, so the sketch its points came from may go. A hole whose tool misses the body fails at
// creation (E_FAIL, "The hole does not meet the part") and changes nothing.
#include <string>

#include "platform/inventor/model/part.h"

class hostHoleFeaturesC final : public hostFeatureKindCollectionC {
 public:
  explicit hostHoleFeaturesC(hostDocumentC& doc);
  void AddDrilledByDistanceExtent(hostCallC& call);
  void AddCBoreByDistanceExtent(hostCallC& call);
  void AddCSinkByDistanceExtent(hostCallC& call);
  void CreateTapInfo(hostCallC& call);

 private:
  void addHole(hostCallC& call, hostHoleKindE kind);
};

// A tapped hole's thread and the tap drill diameter (cm) its table gives.
class hostHoleTapInfoC final : public hostObjectC {
 public:
  hostHoleTapInfoC(hostApplicationC& app, hostThreadS thread, double drillDiameter);
  const hostThreadS thread;
  const double drillDiameter;
};

class hostThreadFeaturesC final : public hostFeatureKindCollectionC {
 public:
  explicit hostThreadFeaturesC(hostDocumentC& doc);
  void Add(hostCallC& call);
};

class hostThreadToolsC final : public hostObjectC {
 public:
  explicit hostThreadToolsC(hostApplicationC& app);
  void getThreadFactory(hostCallC& call);
};

class hostThreadFactoryC final : public hostObjectC {
 public:
  explicit hostThreadFactoryC(hostApplicationC& app);
  void CreateThreadInfo(hostCallC& call);
};

// A thread of the tables with its class and hand, for a thread feature.
class hostThreadInfoC final : public hostObjectC {
 public:
  hostThreadInfoC(hostApplicationC& app, hostThreadS thread);
  const hostThreadS thread;
};

// The save form's <threads count="n"> element with one <thread> per thread on the part's faces;
// empty for documents without a part or without threads.
std::string hostPartThreadsXml(hostDocumentC& doc);
