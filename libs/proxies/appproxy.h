#pragma once
// The add-in's application proxy: the object the catalogue's engine talks to on the host side. It
// names the CAD system, hands out the host-side service objects by name and offers the host
// operations the catalogue calls by name (building a handed-over part, replacing a component,
// placing a file, project paths and templates, tessellating a face, the busy indication, the
// catalogue's dialog inside the host).
#include <cstdint>

#include "KorvCadComm/cadapplicationproxy.h"
#include "KorvMetaApi/metaread/metatree.h"
#include "inventor/wrappers.h"

// What the proxy needs of the add-in that owns it.
class appProxyOwnerI {
 public:
  virtual inventor::ApplicationPtr hostApplication() = 0;
  virtual inventor::UserInterfaceManagerPtr hostUserInterfaceManager() = 0;
  // The catalogue menu's name, which also names the catalogue's pane.
  virtual mzComStringC catalogueMenuName() = 0;
  virtual int beginBusyStatus(const _bstr_t& text) = 0;
  virtual int endBusyStatus() = 0;
  // The document the catalogue works on (null when none).
  virtual inventor::DocumentPtr getCurrentDocument() = 0;
  // The host placement manager's dispatch handle, empty when there is none.
  virtual mzIDispatchC placementManager() = 0;
  // Starts the host's interactive placing of the file; throws when there is no placement manager.
  virtual uint32_t placeDocument(const _bstr_t& path) = 0;

 protected:
  ~appProxyOwnerI() = default;
};

class myAppProxy : public KorvCadComm::cadApplicationProxyC {
  PROXY_DECLARE_CLASS(myAppProxy)

 public:
  explicit myAppProxy(appProxyOwnerI* owner = nullptr) : m_owner(owner) {}
  ~myAppProxy() override;
  // The owner goes: members that need it fail from now on.
  void detach() { m_owner = nullptr; }

  uint32_t getObject(const mzComStringC& name, mzComPtrT<mzIDispatch>& out) override;
  uint32_t cadName(mzComStringC& out) override;
  uint32_t cadVersion(mzComStringC& out) override;

  // ---- script members ----
  int Foo() { return 1; }
  mzComStringC GetDefaultTemplate(int dicObj, int measure);
  mzComStringC GetActiveProjectPath(const mzComStringC& name);
  int startSeamless();
  int RaiseMainInvWindow();
  int ConvertFile(const mzComVariantC& args);
  mzComPtrT<mzIDispatch> CreateMeshFromFace(const mzComPtrT<mzIDispatch>& face);
  mzComVariantC GetActiveDocument();
  int Replace(const mzComVariantC& args);
  int PlaceManually(const mzComStringC& path);
  int DisableUserInteraction(const mzComStringC& text);
  int EnableUserInteraction();

  // One facet list as the host gives it: the mesh tree built from it (a zero normal or an index
  // outside 1..vertexCount is refused with an invalid-data error, nothing built).
  static metaTreePtrT meshFromFacets(int32_t vertexCount, int32_t facetCount, const double* coordinates,
                                     const double* normals, const int32_t* indices);

 private:
  appProxyOwnerI& owner() const;
  appProxyOwnerI* m_owner;
};
