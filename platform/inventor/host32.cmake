# The 32-bit host: korvhost32, the same program on the _x86 twins of the host's libraries.
#
# Its geometry is Debian's i386 Open CASCADE runtime (with the TBB and pugixml it links), which
# scripts/setup-32bit-deps.sh unpacks into KORV_OCCT32_DIR; the amd64 headers serve both sizes. Linked
# by file name with an RPATH (not RUNPATH: the libraries' own dependencies must resolve from it too).
# Without the geometry libraries the host links the geometry-less kernel (geomabsent); without the
# folder's pugixml korvhost32 cannot be linked and is left out.
#   KORV_HOST32           korvhost32 is built
#   KORV_HOST32_GEOMETRY  it computes geometry
#   KORV_HOST32_MISSING   what is missing, for the tests' skip messages
set(KORV_OCCT32_DIR "${CMAKE_BINARY_DIR}/occt32" CACHE PATH "Debian's i386 Open CASCADE runtime unpacked (scripts/setup-32bit-deps.sh)")
set(KORV_OCCT32_LIB_DIR "${KORV_OCCT32_DIR}/usr/lib/i386-linux-gnu")
set(KORV_HOST32 OFF)
set(KORV_HOST32_GEOMETRY OFF)
set(KORV_HOST32_MISSING "")
if(NOT KORV_BUILD_32 OR NOT TARGET platform_inventor_host_x86)
  set(KORV_HOST32_MISSING "the 32-bit builds are off in this build")
  return()
endif()
if(NOT EXISTS "${KORV_OCCT32_LIB_DIR}/libpugixml.so.1")
  set(KORV_HOST32_MISSING "no i386 runtime in ${KORV_OCCT32_DIR} (scripts/setup-32bit-deps.sh fetches it)")
  message(STATUS "korvhost32 left out: ${KORV_HOST32_MISSING}")
  # Nothing links the host's twins then: not built by default.
  foreach(_t platform_inventor_host_x86 platform_inventor_excel_x86 platform_inventor_teamcenter_x86
          platform_inventor_testing_x86 platform_inventor_geomabsent_x86)
    if(TARGET ${_t})
      set_target_properties(${_t} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endforeach()
  return()
endif()
set(KORV_HOST32 ON)
set(_rpath "LINKER:--disable-new-dtags,-rpath,${KORV_OCCT32_LIB_DIR}")
target_link_libraries(platform_inventor_host_x86 PUBLIC "${KORV_OCCT32_LIB_DIR}/libpugixml.so.1" z)
target_link_options(platform_inventor_host_x86 PUBLIC ${_rpath})

if(EXISTS "${KORV_OCCT32_LIB_DIR}/libTKernel.so.7")
  set(KORV_HOST32_GEOMETRY ON)
  file(GLOB _geom_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/geom/*.cpp")
  add_library(platform_inventor_geom_x86 STATIC ${_geom_sources})
  target_include_directories(platform_inventor_geom_x86 PUBLIC ${PROJECT_SOURCE_DIR})
  target_include_directories(platform_inventor_geom_x86 SYSTEM PRIVATE ${KORV_OCCT_INCLUDE_DIR})
  target_compile_options(platform_inventor_geom_x86 PRIVATE ${KORV_WARNINGS} PUBLIC ${KORV_M32_COMPILE_FLAGS})
  target_link_libraries(platform_inventor_geom_x86 PUBLIC platform_inventor_kernel_x86)
  # The geometry libraries the 64-bit kernel links, by their i386 file names.
  get_target_property(_geom64_libs platform_inventor_geom LINK_LIBRARIES)
  set(_tk)
  foreach(l ${_geom64_libs})
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
    if(l MATCHES "^TK")
      list(APPEND _tk "${KORV_OCCT32_LIB_DIR}/lib${l}.so.7")
    endif()
  endforeach()
  target_link_libraries(platform_inventor_geom_x86 PRIVATE ${_tk})
  target_link_options(platform_inventor_geom_x86 PUBLIC -m32 ${_rpath})
  target_link_libraries(platform_inventor_host_x86 PUBLIC platform_inventor_geom_x86)
  set_target_properties(platform_inventor_geomabsent_x86 PROPERTIES EXCLUDE_FROM_ALL ON)
else()
  set(KORV_HOST32_MISSING "no i386 Open CASCADE libraries in ${KORV_OCCT32_LIB_DIR}")
  message(STATUS "korvhost32 without geometry: ${KORV_HOST32_MISSING}")
  target_link_libraries(platform_inventor_host_x86 PUBLIC platform_inventor_geomabsent_x86)
endif()

add_executable(korvhost32 hostprog/korvhost.cpp hostprog/hostprogram.cpp hostprog/manifest.cpp
  hostprog/conversion.cpp hostprog/catalogue.cpp hostprog/catalogue_texts.cpp)
target_link_libraries(korvhost32 PRIVATE platform_inventor_host_x86 platform_inventor_teamcenter_x86 dl)
# Conversions: the engine client on the 32-bit engine of the build's BRELLIX folder.
target_link_libraries(korvhost32 PRIVATE korv_loader_x86 korvmetaapi_sdk)
target_compile_definitions(korvhost32 PRIVATE KORV_HOST_BRELLIX_DIR="${KORV_BRELLIX_DIR}")
target_compile_options(korvhost32 PRIVATE ${KORV_WARNINGS} ${KORV_M32_COMPILE_FLAGS})
target_link_options(korvhost32 PRIVATE -m32)
korv_runtime_rpath(korvhost32 32)
