#pragma once
// Helper components of the engine created by name, and what tests read of them.
//
// The registry: components registered by class name (compared without regard to case) are created
// through the engine's class registry like every other class; the registry counts, per name, every
// creation and the instances still alive, so that tests can see a component made and released.
// Registered here: "brxtools.scriptmanager", "brxtools.matrix4x4", "brxtools.exception", and the
// CAD proxy services "iface.cadconstantfactory", "iface.cadattributeutils" and
// "iface.cadcommandmanager" (their members are described in their sources); for each of the last
// three, a creatable scriptable class of the same name answers in place of the engine's own.
//
// Script packages: a package is a named set of scriptable classes (korvcore/scriptable.h). Loading
// it through the script manager makes each of its classes creatable by name in the mode given when
// it was added. Tests define packages through the table below; a package that nobody defined does
// not load.
//
// "brxtools.scriptmanager" answers "mzIUnknown", "mzIDispatch" and "mzScriptMgrExtI":
//   - mzScriptMgrExtI position 3, loadPackage(flag, package name, text, out module, out error):
//     0 when the package loaded; 1 when no such package is defined, with a new exception ("Script
//     Manager", "Package '<name>' not found", 1) in out error. out module stays empty (the packages
//     here have no module object). flag and text are recorded and not interpreted.
//   - by name: "LoadPackage"(name) gives the same status as an integer result.
// "brxtools.matrix4x4" answers "mzIUnknown" and "mzIDispatch": a 4x4 matrix of doubles, column
//   major (element = column * 4 + row), the identity when made. Methods: "SetIdentity"();
//   "GetValue"(index 0..15) -> double; "SetValue"(index, value); "Translate"(x, y, z) appends a
//   translation (M = M * T); "TransformPoint"(x, y, z) -> list of the three coordinates of M * p.
//   An index outside 0..15 or an argument that is no number fails with an exception.
// "brxtools.exception" answers "mzIUnknown", "mzIDispatch" and "mzIException": the properties
//   "Number" (integer, 0 when made), "Source" and "Description" (texts, empty when made), read with
//   flags 1 or 2 and written with flags 4; its mzIException operations give the same values.
// "brxtools.xmlfile" answers "mzIUnknown" and "mzIDispatch": an XML text read into a tree of tags
//   ("ReadFromString", "Data"; tags answer "GetAttribute", "StartTagIteration", "IterateTags"; the
//   members are described in src/engine_xmlfile.cpp).
#include <cstdint>

#include "korvcore/engine.h"
#include "korvcore/exports.h"

class mzComStringC;

// "mzScriptMgrExtI" as the engine declares it (the framework's declaration has the same order).
class mzEngineScriptMgrExtI : public mzEngineUnknownI {
 public:
  virtual int32_t loadPackage(int32_t flag, const mzComStringC& package, const mzComStringC& text,
                              mzEngineUnknownI*& module, mzEngineUnknownI*& error) = 0;  // 3

 protected:
  ~mzEngineScriptMgrExtI() = default;
};

typedef struct korvScriptPackageS* korvScriptPackageH;

struct korvComponentApiS {
  // --- the registry. Counts since the last reset: creations, and instances alive now.
  // 0, or 1 when no component of that name is registered (counts then 0).
  int32_t (*componentStats)(const char* className, uint32_t* created, int32_t* alive);
  // Whether the named component can be created (all can until told otherwise), so that tests can
  // stand for an engine without it; 0, or 1 for a name nobody registered.
  int32_t (*setComponentAvailable)(const char* className, int32_t available);
  // --- packages. Names compare without regard to case.
  // The package of that name, made empty on first use.
  korvScriptPackageH (*definePackage)(const char* packageName);
  // Adds a scriptable class (by name, defined or not) with the creation mode that loading gives it
  // (korvSCRIPT_NEW_PER_CREATION or korvSCRIPT_SHARED_INSTANCE); 0, 1 for a bad handle or mode.
  int32_t (*addPackageClass)(korvScriptPackageH package, const char* className, int32_t mode);
  // How often the package was loaded successfully / how often a load of it was asked for.
  uint32_t (*packageLoads)(const char* packageName);
  uint32_t (*packageLoadRequests)(const char* packageName);
  // Forgets the packages and the load record, makes every component available again and sets the
  // creation counts to 0; the counts of live instances stay exact.
  void (*reset)();
};

KORV_ENGINE_EXPORT void korvComponentApi(const korvComponentApiS** out);
typedef void (*korvComponentApiF)(const korvComponentApiS** out);
