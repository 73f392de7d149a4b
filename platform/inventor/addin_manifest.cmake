# korv_write_addin_manifest(<library target> <release> [<class id>])
# Writes <library>.addin next to the library: the manifest the host program reads to load the
# add-in (class id and client id, the library file, the one host major version it supports).
function(korv_write_addin_manifest target release)
  math(EXPR major "${release} - 1996")
  # The add-in's class id, which is also the client id of every user-interface item it makes.
  set(KORV_ADDIN_CLASS_ID "{357305CF-EEF0-43AA-8383-B71AE33F4280}")
  if(ARGC GREATER 2)
    set(KORV_ADDIN_CLASS_ID "${ARGV2}")
  endif()
  set(_manifest "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<Addin Type=\"Standard\">
  <ClassId>${KORV_ADDIN_CLASS_ID}</ClassId>
  <ClientId>${KORV_ADDIN_CLASS_ID}</ClientId>
  <DisplayName>${target}</DisplayName>
  <Description>Catalogue add-in for host release ${release}</Description>
  <Assembly>$<TARGET_FILE_NAME:${target}></Assembly>
  <LoadOnStartUp>1</LoadOnStartUp>
  <UserUnloadable>1</UserUnloadable>
  <Hidden>0</Hidden>
  <SupportedSoftwareVersionEqualTo>${major}..</SupportedSoftwareVersionEqualTo>
</Addin>
")
  file(GENERATE OUTPUT "$<TARGET_FILE_DIR:${target}>/${target}.addin" CONTENT "${_manifest}")
endfunction()

# korv_write_addin_resources(<library target> <release> <pointer bits>)
# Writes <library>.rsrc next to the library: what a Windows build carries as resources (string
# table, version block, type library TYPELIB 1, manifest 24/2), in the form win/resource.h reads
# (docs/conventions.md).
function(korv_write_addin_resources target release bits)
  if(bits EQUAL 32)
    set(_arch "x86")
  else()
    set(_arch "x64")
  endif()
  set(_lib "{1588C71C-762C-4B96-B716-90E0A898C4EB}")
  set(_addin "{357305CF-EEF0-43AA-8383-B71AE33F4280}")
  set(_text "; Resources of ${target}: string table, version block, type library, manifest.
[strings]
100=hostbridge

[version]
FileVersion=11.0.19.4809
ProductVersion=11.0.10.0
Translation=0x0409 1252
text.FileVersion=11.00.19.4809
text.ProductVersion=11.00.10
text.FileDescription=${target} 11.00.194809
text.OriginalFilename=${target}.dll
text.InternalName=${target}
text.ProductName=KORVAsuite
text.HostRelease=${release}
text.PointerSize=${bits}

[resource TYPELIB 1]
|library hostbridgeLib ${_lib} version 1.0 lcid 0x0407 helpstring \"hostbridge 1.0-Typbibliothek\"
|coclass KorvAdeskinvAddin ${_addin} helpstring \"KorvAdeskinvAddin Class\" default IKorvAdeskinvAddin
|interface IKorvAdeskinvAddin {92F62EEC-A444-4ECD-9882-5BB1F55953AD} dual helpstring \"IKorvAdeskinvAddin-Schnittstelle\"
|  method Activate 0x03001201 (IDispatch* pDisp, VARIANT_BOOL FirstTime)
|  method Deactivate 0x03001202 ()
|  method ExecuteCommand 0x03001203 (long CommandID)
|  propget Automation 0x03001204 ([out, retval] IDispatch** pResult)
|coclass InteractionEventHandler {D23654A5-4C68-4848-9FA8-31912999E247} noncreatable default IInteractionEventHandler
|interface IInteractionEventHandler {AEE003B3-2545-4522-A178-23B59D343AF8} dual
|coclass SelectEventHandler {5BE046DF-CCD9-4CE6-904D-9C17B367DBEC} noncreatable default ISelectEventHandler
|interface ISelectEventHandler {153DC990-C176-440A-B6C3-FC9F2E5F6BCD} dual

[resource 24 2]
|<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>
|<assembly manifestVersion=\"1.0\">
|  <assemblyIdentity type=\"${_arch}\" name=\"KorvaSuiteAddin\" version=\"1.0.0.0\"/>
|  <file name=\"${target}.dll\">
|    <comClass clsid=\"${_addin}\" tlbid=\"${_lib}\"/>
|    <typelib tlbid=\"${_lib}\" version=\"1.0\" helpdir=\"\"/>
|  </file>
|</assembly>
")
  file(GENERATE OUTPUT "$<TARGET_FILE_DIR:${target}>/${target}.rsrc" CONTENT "${_text}")
endfunction()
