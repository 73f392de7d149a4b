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
