# Build helpers shared by every directory of the project.
#
# Sources are collected per directory (top level of the directory only; tests/ is separate), so
# adding a file to a component needs no edit of its CMakeLists.txt.

set(KORV_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# Source file names in log entries are relative to the source tree, also when a compiler cache hands
# the compiler the source path relative to the build folder.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
file(RELATIVE_PATH _korv_source_from_build "${CMAKE_BINARY_DIR}" "${CMAKE_SOURCE_DIR}")
string(REGEX REPLACE "/$" "" _korv_source_from_build "${_korv_source_from_build}")  # "../" from CMake 3.25
if(_korv_source_from_build AND NOT IS_ABSOLUTE "${_korv_source_from_build}")
  add_compile_options(-fmacro-prefix-map=${_korv_source_from_build}/=)
endif()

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
  add_link_options(-fsanitize=address,undefined)
  set(KORV_BUILD_32 OFF)
endif()
if(KORV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  set(KORV_BUILD_32 OFF)
endif()
# The sanitizer builds are there to find faults, not to run fast: -O1 with line tables only (what a
# report's stack needs) compiles in less than half the time of -O2 -g. Over instrumented code GCC's
# flow analysis reports uninitialised reads inside the standard library's regex that the plain
# build does not see; that warning is left to the plain build.
if((KORV_SANITIZE OR KORV_TSAN) AND CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND KORV_WARNINGS -Wno-maybe-uninitialized)
  endif()
endif()

# The interfaces that cross between the add-in and the engine library are declared once on each side
# with the same operation order, so the engine's objects never have the dynamic type that the add-in's
# declaration names: the vptr check is suppressed for exactly those objects. Test programs of the
# sanitizer builds read the list by default (korv_sanitizer_defaults).
set(KORV_UBSAN_SUPPRESSIONS "${CMAKE_CURRENT_LIST_DIR}/ubsan-vptr.supp")
function(korv_sanitizer_defaults target)
  if(KORV_SANITIZE)
    target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/ubsan_default_options.cpp")
    target_compile_definitions(${target} PRIVATE KORV_UBSAN_SUPPRESSIONS="${KORV_UBSAN_SUPPRESSIONS}")
  endif()
endfunction()

# 32-bit code computes doubles in SSE2 registers, as the platform's 32-bit builds do, not in the x87
# unit's extended precision (which rounds differently from the 64-bit builds).
set(KORV_M32_COMPILE_FLAGS -m32 -msse2 -mfpmath=sse)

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
    elseif(d STREQUAL "korv_profile_test")
      list(APPEND _r korv_profile_test_x86)  # defined with the add-in builds, later
    elseif(d MATCHES "^(dl|pthread|Threads::Threads)$")
      list(APPEND _r ${d})
    elseif(TARGET ${d})
      get_target_property(_type ${d} TYPE)
      if(_type STREQUAL "INTERFACE_LIBRARY")  # include paths only: the same for both sizes
        list(APPEND _r ${d})
      endif()
    endif()
  endforeach()
  set(${out} ${_r} PARENT_SCOPE)
endfunction()

# GoogleTest for the 32-bit test builds, compiled from the sources of Debian's googletest package
# (the installed libraries are 64-bit only). Sets KORV_HAVE_GTEST_X86.
function(_korv_gtest_x86)
  if(TARGET korv_gtest_x86)
    return()
  endif()
  find_path(KORV_GOOGLETEST_SRC googletest/src/gtest-all.cc PATHS /usr/src/googletest NO_DEFAULT_PATH)
  if(NOT KORV_GOOGLETEST_SRC)
    message(STATUS "GoogleTest sources (package googletest) not found: the 32-bit test suites are left out")
    return()
  endif()
  set(g "${KORV_GOOGLETEST_SRC}/googletest")
  set(m "${KORV_GOOGLETEST_SRC}/googlemock")
  add_library(korv_gtest_x86 STATIC ${g}/src/gtest-all.cc ${m}/src/gmock-all.cc ${g}/src/gtest_main.cc)
  target_include_directories(korv_gtest_x86 SYSTEM PUBLIC ${g}/include ${m}/include)
  target_include_directories(korv_gtest_x86 PRIVATE ${g} ${m})
  target_compile_options(korv_gtest_x86 PUBLIC ${KORV_M32_COMPILE_FLAGS})
  target_link_options(korv_gtest_x86 PUBLIC -m32)
  target_link_libraries(korv_gtest_x86 PUBLIC pthread)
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
    target_compile_options(${target}_x86 PRIVATE ${KORV_WARNINGS} PUBLIC ${KORV_M32_COMPILE_FLAGS})
    target_link_options(${target}_x86 PUBLIC -m32)
  endif()
endfunction()

# korv_shared_library(<target> INCLUDE <dirs...> [SRCDIR <dir>] [DEPS <targets...>] [X86])
# A shared library lib<target>.so from the *.cpp files of SRCDIR, placed in <build>/lib. With X86 (and
# a 32-bit tool chain) a twin <target>_x86 with the same file name is built -m32 into <build>/lib32.
# Only symbols marked visible are exported. Consumers that link it find it through their RUNPATH
# (CMake's build RUNPATH; korv_runtime_rpath adds the $ORIGIN-relative form), so every module of a
# process loads the one copy.
function(korv_shared_library target)
  cmake_parse_arguments(K "X86" "SRCDIR" "INCLUDE;DEPS;SOURCES" ${ARGN})
  if(NOT K_SRCDIR)
    set(K_SRCDIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(NOT K_SOURCES)
    _korv_glob(K_SOURCES "${K_SRCDIR}")
  endif()
  add_library(${target} SHARED ${K_SOURCES})
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
  target_include_directories(${target} PUBLIC ${K_INCLUDE})
  target_link_libraries(${target} PUBLIC ${K_DEPS})
  target_compile_options(${target} PRIVATE ${KORV_WARNINGS})
  if(NOT KORV_SANITIZE AND NOT KORV_TSAN)
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
  if(K_X86 AND KORV_BUILD_32)
    add_library(${target}_x86 SHARED ${K_SOURCES})
    set_target_properties(${target}_x86 PROPERTIES OUTPUT_NAME ${target}
      LIBRARY_OUTPUT_DIRECTORY "${KORV_LIB32_DIR}")
    target_include_directories(${target}_x86 PUBLIC ${K_INCLUDE})
    _korv_x86_deps(_deps ${K_DEPS})
    target_link_libraries(${target}_x86 PUBLIC ${_deps})
    target_compile_options(${target}_x86 PRIVATE ${KORV_WARNINGS} PUBLIC -m32)
    target_link_options(${target}_x86 PUBLIC -m32 PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()

# korv_runtime_rpath(<target> 64|32)
# Adds the $ORIGIN-relative RUNPATH entry of the shared runtime libraries to a module placed in
# <build>/lib or <build>/bin, so the module finds them from its own folder.
function(korv_runtime_rpath target bits)
  if(bits EQUAL 32)
    set(_dir "lib32")
  else()
    set(_dir "lib")
  endif()
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    set(_rel "$ORIGIN/../${_dir}")
  elseif(bits EQUAL 32)
    set(_rel "$ORIGIN/../lib32")
  else()
    set(_rel "$ORIGIN")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY BUILD_RPATH "${_rel}")
  set_property(TARGET ${target} APPEND PROPERTY INSTALL_RPATH "${_rel}")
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
    target_compile_options(${target}_x86 PRIVATE ${KORV_WARNINGS} ${KORV_M32_COMPILE_FLAGS})
    target_link_options(${target}_x86 PRIVATE -m32)
  endif()
endfunction()

# Test sources that start threads: such a suite carries the label "threads" (ctest -L threads) and
# belongs to the target korv_threaded_tests, which the ThreadSanitizer build builds and runs.
set(KORV_THREAD_START_REGEX "std::j?thread[^:_A-Za-z0-9]|std::async[^_A-Za-z0-9]|CreateThread *\\(|_beginthreadex|pthread_create")

# A test suite compiled in unity batches (KORV_UNITY_TESTS). A source that cannot share a translation
# unit with its neighbours sets SKIP_UNITY_BUILD_INCLUSION.
function(_korv_unity_suite target)
  if(KORV_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KORV_UNITY_TESTS_BATCH})
    # A batch includes its sources as headers: GCC then warns of every test fixture in an anonymous
    # namespace that a test class derives from, which is how a test source keeps its fixtures apart.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# korv_test(<target> [DEPS <targets...>] [NEEDS <targets...>] [SOURCES <files...>] [ENVIRONMENT <mods...>] [X86]
#           [THREADS])
# A GoogleTest executable from tests/*.cpp of the current directory. NEEDS names targets that must be
# built before the tests run (run-time loaded libraries). ENVIRONMENT adds ENVIRONMENT_MODIFICATION
# entries ("NAME=op:value") to every test of the executable. Tests see the build's install tree through
# the compile definitions KORV_TEST_BRELLIX_DIR and KORV_TEST_BUILD_DIR, the engine folder of their
# pointer size through KORV_TEST_ENGINE_DIR and that size ("64", "32") through KORV_TEST_OS_SIZE.
# With X86 (and a 32-bit tool chain) a twin <target>_x86 is built with -m32 against the _x86 twins of
# DEPS and NEEDS, placed as <build>/bin32/<target>; its tests are named "x86.<suite>.<test>".
# A suite whose sources (or the headers of the tests folder) start threads is labelled "threads" by
# itself; THREADS labels one whose threads start where the scan cannot see them.
function(korv_test target)
  if(NOT KORV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(K "X86;THREADS" "" "DEPS;NEEDS;SOURCES;ENVIRONMENT" ${ARGN})
  if(NOT K_SOURCES)
    _korv_glob(K_SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  endif()
  if(NOT K_SOURCES)
    return()
  endif()
  if(NOT K_THREADS)
    file(GLOB _headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h")
    foreach(f ${K_SOURCES} ${_headers})
      file(STRINGS "${f}" _starts REGEX "${KORV_THREAD_START_REGEX}" LIMIT_COUNT 1)
      if(_starts)
        set(K_THREADS ON)
        break()
      endif()
    endforeach()
  endif()
  set(_labels)
  if(K_THREADS)
    set(_labels LABELS threads)
    set_property(GLOBAL APPEND PROPERTY KORV_THREADED_TESTS ${target})
  endif()
  add_executable(${target} ${K_SOURCES})
  _korv_unity_suite(${target})
  korv_sanitizer_defaults(${target})
  target_link_libraries(${target} PRIVATE ${K_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${target} PRIVATE ${KORV_WARNINGS})
  target_compile_definitions(${target} PRIVATE
    KORV_TEST_BRELLIX_DIR="${KORV_BRELLIX_DIR}"
    KORV_TEST_BUILD_DIR="${CMAKE_BINARY_DIR}"
    KORV_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    KORV_TEST_ENGINE_DIR="${KORV_ENGINE_DIR_64}"
    KORV_TEST_OS_SIZE="64")
  if(K_NEEDS)
    add_dependencies(${target} ${K_NEEDS})
  endif()
  # One property value holding several entries. The test discovery unescapes its properties three
  # times on their way to set_tests_properties, and a plain ";" would make each entry an argument of
  # its own (only the first then reaches the property): join them by ";" behind seven backslashes.
  string(REPEAT "\\" 7 _bs)
  set(_env "ENABLE_BASELOG=unset:")
  foreach(e BRELLIX_NOSTARTENV=unset: BRELLIX=unset: BRELLIX_INSTALLDIR=unset: ${K_ENVIRONMENT})
    string(APPEND _env "${_bs};${e}")
  endforeach()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT_MODIFICATION "${_env}" ${_labels})

  if(NOT K_X86 OR NOT KORV_BUILD_32)
    return()
  endif()
  _korv_gtest_x86()
  if(NOT TARGET korv_gtest_x86)
    return()
  endif()
  add_executable(${target}_x86 ${K_SOURCES})
  _korv_unity_suite(${target}_x86)
  # The same program name as the 64-bit suite (tests may name their own module), in a folder of its own.
  set_target_properties(${target}_x86 PROPERTIES OUTPUT_NAME ${target} RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin32")
  _korv_x86_deps(_deps ${K_DEPS})
  target_link_libraries(${target}_x86 PRIVATE ${_deps} korv_gtest_x86)
  target_compile_options(${target}_x86 PRIVATE ${KORV_WARNINGS} ${KORV_M32_COMPILE_FLAGS})
  target_link_options(${target}_x86 PRIVATE -m32)
  target_compile_definitions(${target}_x86 PRIVATE
    KORV_TEST_BRELLIX_DIR="${KORV_BRELLIX_DIR}"
    KORV_TEST_BUILD_DIR="${CMAKE_BINARY_DIR}"
    KORV_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    KORV_TEST_ENGINE_DIR="${KORV_ENGINE_DIR_32}"
    KORV_TEST_OS_SIZE="32")
  foreach(n ${K_NEEDS})
    if(TARGET ${n}_x86)
      add_dependencies(${target}_x86 ${n}_x86)
    endif()
  endforeach()
  gtest_discover_tests(${target}_x86 TEST_PREFIX "x86." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT_MODIFICATION "${_env}" ${_labels})
endfunction()

# korv_test_link_whole(<suite> <libraries...>): the suite and its 32-bit twin link the libraries
# whole, for registrations that sit in objects nothing else references.
function(korv_test_link_whole suite)
  foreach(_suffix "" "_x86")
    if(TARGET ${suite}${_suffix})
      foreach(l ${ARGN})
        target_link_options(${suite}${_suffix} PRIVATE
          "LINKER:--whole-archive,$<TARGET_FILE:${l}${_suffix}>,--no-whole-archive")
      endforeach()
    endif()
  endforeach()
endfunction()
