#pragma once
#include <initializer_list>
// The script-callable proxy of the host's Teamcenter integration add-in. The add-in is found among
// the host's add-ins by its class id; its automation object offers one command shell (a command
// name and a string array in, a string array out), and every member here is a thin layer over it.
// By the add-in's convention an answer's first element is a status, "1" for success.
#include "KorvCore/loader/proxyfactory.h"
#include "KorvCore/loader/proxyobj.h"
#include "inventor/teamcenter.h"
#include "inventor/wrappers.h"

class teamcenterProxyC : public proxyObjectC {
  PROXY_DECLARE_CLASS(teamcenterProxyC)

 public:
  // Finds the integration add-in and its automation interface. A host without the add-in (or any
  // failing host call) raises the host's _com_error; an add-in without automation object, or one
  // whose object does not offer the interface, gives a proxy whose commands raise E_POINTER.
  explicit teamcenterProxyC(const inventor::ApplicationPtr& application);
  ~teamcenterProxyC() override;

  // The proxy as handed to the engine, or empty when it cannot be made (no add-in, a failing host):
  // the failure is logged, never thrown.
  static mzComPtrT<mzIDispatch> create(const inventor::ApplicationPtr& application);

  // The one way to the add-in: the elements' texts sent with the command name, the answer's texts
  // returned. Raises _com_error (E_POINTER without the interface; the add-in's failure with its
  // error information) and CAtlException(E_INVALIDARG) for an answer that is no zero-based array
  // of strings.
  mzComVariantArrayC commandShell(const mzComVariantArrayC& input, const mzComStringC& commandName);

  // Input checked as (item type, count) pairs; a check failure is answered as a one-element array
  // with its message and nothing is sent.
  mzComVariantArrayC getNextItemAndRevisionId(const mzComVariantArrayC& input);
  mzComVariantArrayC selectFolder();
  mzComVariantArrayC importToTC(const mzComStringC& fullFilePath, const mzComStringC& fileId,
                                const mzComStringC& fileRevision, const mzComStringC& itemType,
                                const mzComStringC& itemDescription, const mzComStringC& itemPartNumber,
                                const mzComStringC& folderUID, const mzComStringC& overwriteDataset);
  mzComVariantArrayC getDatasetUidsFromItemRevision(const mzComVariantArrayC& input);
  mzComVariantArrayC exportTo2(const mzComVariantArrayC& input);
  mzComVariantArrayC getPreference(const mzComStringC& preferenceName);
  mzComVariantArrayC getSitePreference(const mzComStringC& preferenceName);
  // The preference's value; a failing call or an answer other than ("1", value) records the error
  // text (getLastErrorCode) and raises proxyExecuteExceptionC with code 1.
  mzComStringC getPreference2(const mzComStringC& preferenceName);
  mzComStringC getSitePreference2(const mzComStringC& preferenceName);
  mzComVariantArrayC open(const mzComStringC& dataUID);
  mzComVariantArrayC getFolderUidByPath(const mzComStringC& path);
  mzComVariantArrayC createFolder(const mzComStringC& basePath, const mzComStringC& newFolder);
  mzComVariantArrayC getItemAndItemRevisionDataFromFilename(const mzComStringC& fileName,
                                                            const mzComStringC& folderUID);
  mzComStringC getLastErrorCode() const;

  // Asks the add-in for its item types: true (and the list filled) when it answered status "1".
  bool getItemTypes();
  // Whether the type is one the add-in reported (exact text).
  bool checkType(const mzComStringC& itemType);

 private:
  // A fixed command with the given input; traces the answer's first element.
  mzComVariantArrayC send(const mzComVariantArrayC& input, const char* commandName);
  // The same with the texts as the command's input, in order.
  mzComVariantArrayC send(std::initializer_list<mzComStringC> texts, const char* commandName);
  mzComStringC preference2(const mzComStringC& preferenceName, bool site);

  ITeamcenterAutomation* m_tcai = nullptr;
  mzComVariantArrayC m_legalItemTypes;
  mzComStringC m_lastErrorCode;
};
