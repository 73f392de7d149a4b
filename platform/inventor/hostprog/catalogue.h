#pragma once
// The catalogue's side of the add-in's proxies and of a placement, as the host program plays it.
//
// The catalogue's script package "package.cadproxy.inventor" gives the add-in its scripting root
// ("iface.inventor"): the root's command manager is the engine's place-manager dialog, its option
// and event managers take what the add-in registers, and "iface.cadobjectfactory" makes the
// command and event bases the add-in's proxies stand on. With the package there, the add-in's
// proxies start on the ready event and its placement manager registers its strategies with the
// dialog.
//
// A placement is the dialog's road with one strategy, in two script lines:
//   strategy <internal name> <file> [<connection point> <X|Y|Z> [reversed] [fill]]
//     the registered strategy of that internal name ("Manual", "OnEdge", ...) chosen for the
//     document file (saved before): asked whether it supports the request, then prepared; one that
//     executes at once is executed here. The connection point ("CP1"), its direction and whether it
//     is reversed are the request's parameters; `fill` answers the fill-pattern question with yes.
//     A document the catalogue converted comes with its meta document and, for an assembly, the
//     component path of the member that carries the connection point, as the catalogue hands them.
//   finish
//     the dialog's place button: the chosen strategy executed, unless it was at once, then ended.
// The user's picks and places go between the two lines.
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "platform/inventor/model/scripteduser.h"

class hostCatalogueC {
 public:
  hostCatalogueC();
  ~hostCatalogueC();
  hostCatalogueC(const hostCatalogueC&) = delete;
  hostCatalogueC& operator=(const hostCatalogueC&) = delete;

  // Defines the package and the catalogue's objects in the engine of the build's install tree;
  // false with `why` when the engine offers no scriptable objects. Once per process.
  bool install(std::string& why);
  bool installed() const;
  // Where the notices of the events the add-in registered ("ModelChanged", "ModelSaved") are shown,
  // a line each; none when null.
  void showNotices(std::ostream* out);

  // The document was converted from the meta file: placing it hands the dialog that meta document.
  void converted(const std::filesystem::path& metaFile, const std::filesystem::path& document);

  HRESULT strategy(const hostUserArgsT& args, std::string& message);
  HRESULT finish(const hostUserArgsT& args, std::string& message);

 private:
  struct stateS;
  stateS* m_state;  // the engine's handlers reach it for the life of the process
};
