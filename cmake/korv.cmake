# Build helpers shared by every directory of the project.
#
# Sources are collected per directory (top level of the directory only; tests/ is separate), so
# adding a file to a component needs no edit of its CMakeLists.txt.

set(KORV_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# Source file names in log entries are relative to the source tree.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)

# Fuzz builds: clang's libFuzzer. Every library gets the fuzzer's coverage instrumentation
# (fuzzer-no-link) on top of the sanitizer build; the targets under fuzz/ link the fuzzer itself.
if(KORV_FUZZ)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer,address,undefined")
  set(CMAKE_REQUIRED_LINK_OPTIONS "-fsanitize=fuzzer,address,undefined")
  check_cxx_source_compiles("#include <cstddef>\n#include <cstdint>\nextern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }"
    KORV_HAVE_LIBFUZZER)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT KORV_HAVE_LIBFUZZER)
    message(STATUS "Fuzz targets need clang++ with libFuzzer (-fsanitize=fuzzer): they are left out")
    set(KORV_FUZZ OFF)
  else()
    set(KORV_SANITIZE ON)
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()

if(KORV_SANITIZE AND KORV_TSAN)
  message(FATAL_ERROR "KORV_SANITIZE and KORV_TSAN cannot be combined")
endif()
if(KORV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # Interfaces that cross between the add-in and the engine library are declared once on each side
  # with the same operation order, so their dynamic types never match the caller's declaration.
  add_compile_options(-fno-sanitize=vptr)
  add_link_options(-fsanitize=address,undefined)
  set(KORV_BUILD_32 OFF)
endif()
if(KORV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  set(KORV_BUILD_32 OFF)
endif()

# 32-bit variants need a working -m32 tool chain; probe once.
if(KORV_BUILD_32)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-m32")
  set(CMAKE_REQUIRED_LINK_OPTIONS "-m32")
  check_cxx_source_compiles("#include <string>\n#include <thread>\nint main(){std::string s(\"x\"); std::thread t([]{}); t.join(); return static_cast<int>(sizeof(void*));}" KORV_HAVE_M32)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(NOT KORV_HAVE_M32)
    message(STATUS "32-bit tool chain not usable: 32-bit variants are not built")
    set(KORV_BUILD_32 OFF)
  endif()
endif()

function(_korv_glob out dir)
  file(GLOB _files CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(${out} ${_files} PARENT_SCOPE)
endfunction()

function(_korv_x86_deps out)
  set(_r)
  foreach(d ${ARGN})
    if(TARGET ${d}_x86)
      list(APPEND _r ${d}_x86)
    elseif(d MATCHES "^(dl|pthread|Threads::Threads)$")
      list(APPEND _r ${d})
    endif()
  endforeach()
  set(${out} ${_r} PARENT_SCOPE)
endfunction()

# korv_library(<target> INCLUDE <dirs...> [SRCDIR <dir>] [DEPS <targets...>] [X86])
# A static, position-independent library from the *.cpp files of SRCDIR (default: the current directory).
# With X86 (and a 32-bit tool chain) a twin <target>_x86 is compiled with -m32 for the 32-bit variants.
function(korv_library target)
  cmake_parse_arguments(K "X86" "SRCDIR" "INCLUDE;DEPS;SOURCES" ${ARGN})
  if(NOT K_SRCDIR)
    set(K_SRCDIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(NOT K_SOURCES)
    _korv_glob(K_SOURCES "${K_SRCDIR}")
  endif()
  add_library(${target} STATIC ${K_SOURCES})
  target_include_directories(${target} PUBLIC ${K_INCLUDE})
  target_link_libraries(${target} PUBLIC ${K_DEPS})
  target_compile_options(${target} PRIVATE ${KORV_WARNINGS})
  if(K_X86 AND KORV_BUILD_32)
    add_library(${target}_x86 STATIC ${K_SOURCES})
    target_include_directories(${target}_x86 PUBLIC ${K_INCLUDE})
    _korv_x86_deps(_deps ${K_DEPS})
    target_link_libraries(${target}_x86 PUBLIC ${_deps})
    target_compile_options(${target}_x86 PRIVATE ${KORV_WARNINGS} PUBLIC -m32)
    target_link_options(${target}_x86 PUBLIC -m32)
  endif()
endfunction()

# korv_engine_module(<target> INCLUDE <dirs...> [DEPS ...] [X86])
# A run-time loaded library (no "lib" prefix) placed into the install tree's engine folder.
function(korv_engine_module target)
  cmake_parse_arguments(K "X86" "" "INCLUDE;DEPS;SOURCES" ${ARGN})
  if(NOT K_SOURCES)
    _korv_glob(K_SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/src")
  endif()
  add_library(${target} MODULE ${K_SOURCES})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${KORV_ENGINE_DIR_64}")
  target_include_directories(${target} PUBLIC ${K_INCLUDE})
  target_link_libraries(${target} PRIVATE ${K_DEPS})
  target_compile_options(${target} PRIVATE ${KORV_WARNINGS})
  if(K_X86 AND KORV_BUILD_32)
    add_library(${target}_x86 MODULE ${K_SOURCES})
    set_target_properties(${target}_x86 PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME ${target}
      LIBRARY_OUTPUT_DIRECTORY "${KORV_ENGINE_DIR_32}")
    target_include_directories(${target}_x86 PUBLIC ${K_INCLUDE})
    _korv_x86_deps(_deps ${K_DEPS})
    target_link_libraries(${target}_x86 PRIVATE ${_deps})
    target_compile_options(${target}_x86 PRIVATE ${KORV_WARNINGS} -m32)
    target_link_options(${target}_x86 PRIVATE -m32)
  endif()
endfunction()

# korv_test(<target> [DEPS <targets...>] [NEEDS <targets...>])
# A GoogleTest executable from tests/*.cpp of the current directory. NEEDS names targets that must be
# built before the tests run (run-time loaded libraries). Tests see the build's install tree through
# the compile definitions KORV_TEST_BRELLIX_DIR and KORV_TEST_BUILD_DIR.
function(korv_test target)
  if(NOT KORV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(K "" "" "DEPS;NEEDS;SOURCES" ${ARGN})
  if(NOT K_SOURCES)
    _korv_glob(K_SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  endif()
  if(NOT K_SOURCES)
    return()
  endif()
  add_executable(${target} ${K_SOURCES})
  target_link_libraries(${target} PRIVATE ${K_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${target} PRIVATE ${KORV_WARNINGS})
  target_compile_definitions(${target} PRIVATE
    KORV_TEST_BRELLIX_DIR="${KORV_BRELLIX_DIR}"
    KORV_TEST_BUILD_DIR="${CMAKE_BINARY_DIR}"
    KORV_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  if(K_NEEDS)
    add_dependencies(${target} ${K_NEEDS})
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT_MODIFICATION "ENABLE_BASELOG=unset:;BRELLIX_NOSTARTENV=unset:;BRELLIX=unset:;BRELLIX_INSTALLDIR=unset:")
endfunction()
