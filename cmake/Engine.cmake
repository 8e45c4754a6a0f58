# Build helpers shared by every library of the project.
#
# q_add_library(<name> [DIRS <folder>...] [DEPS <lib>...] [PACKAGES <target>...]
#               [TEST_DEPS <lib>...] [TEST_SHARDS <suite>=<count>...])
#   An object library of the *.cpp files of the calling folder and its
#   subfolders, and of the folders DIRS names (relative to the calling one;
#   two folders whose code cannot be layered apart make one library), tests,
#   fuzz targets and tools excluded. Programs get every one
#   of its object files (see q_link): classes and init/term functions register
#   themselves during static initialisation and nothing else references them,
#   so an archive would drop them. With Q_SHARED_LIBS it is a shared library
#   instead, linked with its DEPS, which every program loads whole. Its *_test.cpp files become one GoogleTest
#   program, <name>_tests, linked with TEST_DEPS too, registered with CTest by
#   q_add_gtests (one entry per test suite, named <name>.<suite>; a suite
#   listed in TEST_SHARDS gets <count> entries <name>.<suite>.<index>).
#   DEPS name the libraries below this one; when configuration ends, a
#   library whose DEPS reach back to itself stops it with the cycle named
#   (_q_check_layers), and qLayers.IncludesFollowDeps checks that the
#   production sources include only their own library's headers and those of
#   the libraries it depends on.
#
# q_link(<target> <lib>...)
#   Links our libraries, and all the libraries they depend on, into a program.
#   Done at the end of configuration, when every library is known.

set(Q_WARNINGS -Wall -Wextra)

# Every test program links a large closure of objects under the sanitizers:
# mold (scripts/setup.sh installs it) links them about six times faster than
# the default linker, lld about two and a half times.
find_program(Q_MOLD mold)
find_program(Q_LLD ld.lld)
if(Q_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(Q_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# __FILE__ names a source from the root of the tree (every test records its
# own), so objects compiled in two checkouts are the same and ccache shares them.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)

# Shared libraries (the developer preset): every test program, fuzz replay and
# tool links the same libraries rather than a copy of every object it needs,
# which under the sanitizers made the build tree some twenty-six gigabytes. No
# program references the code that only registers itself, so every library a
# program lists must stay a dependency of it.
option(Q_SHARED_LIBS "Build each library as a shared library" OFF)
if(Q_SHARED_LIBS)
  add_link_options(-Wl,--no-as-needed)
endif()

if(Q_SANITIZE)
  string(REPLACE ";" "," _q_sanitizers "${Q_SANITIZE}")
  add_compile_options(-fsanitize=${_q_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_q_sanitizers})
endif()

# Unity builds: each library and each test program compiles its sources in
# batches of sixteen, one translation unit per batch (a third of the compile
# time of single files, two thirds of that of batches of eight, and still
# enough batches to keep eight cores busy), so the shared headers are parsed
# once per batch rather than once per file. File-local names (static functions,
# anonymous namespaces, macros) must therefore be unique within a library and
# within its test program. Q_UNITY=OFF compiles file by file, which shows a
# source that leans on an include of its neighbour in the batch; a batch size
# of 0 puts a whole target in one batch, which shows every clash at once.
option(Q_UNITY "Compile libraries and test programs in unity batches" ON)
set(Q_UNITY_BATCH 16 CACHE STRING "Sources per unity batch (0: one batch per target)")

function(_q_unity target)
  if(Q_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${Q_UNITY_BATCH})
    # A batch includes its sources, so g++ takes a fixture in a test file's
    # anonymous namespace for one defined in a header; it is not.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# The tests compile every source of the libraries and of the programs
# q_product_program names alone as well, syntax only (qSources.CompileAlone.*,
# cmake/qCompileAlone.cmake): only whether each source compiles without its
# unity batch matters there. Sixteen parts of one compile at a time let CTest
# spread the work over its jobs beside the other tests; they are given the
# highest cost so a first run starts them early rather than last.
function(q_product_program target)
  set_property(GLOBAL APPEND PROPERTY Q_PRODUCT_PROGRAMS ${target})
endfunction()

function(_q_compile_alone_test)
  get_property(programs GLOBAL PROPERTY Q_PRODUCT_PROGRAMS)
  if(CMAKE_GENERATOR MATCHES "Ninja")
    set(ninja ${CMAKE_MAKE_PROGRAM})
  else()
    find_program(ninja ninja REQUIRED)
  endif()
  set(script ${PROJECT_SOURCE_DIR}/cmake/qCompileAlone.cmake)
  add_test(NAME qSources.CompileAlone.Plan
           COMMAND ${CMAKE_COMMAND} -DQ_STEP=plan -DQ_ROOT=${PROJECT_SOURCE_DIR} -DQ_BUILD=${PROJECT_BINARY_DIR}
                   "-DQ_PROGRAMS=${programs}" -P ${script})
  add_test(NAME qSources.CompileAlone.Report
           COMMAND ${CMAKE_COMMAND} -DQ_STEP=report -DQ_BUILD=${PROJECT_BINARY_DIR} -P ${script})
  set_tests_properties(qSources.CompileAlone.Plan PROPERTIES FIXTURES_SETUP qSourcesAlone COST 10000)
  set_tests_properties(qSources.CompileAlone.Report PROPERTIES FIXTURES_CLEANUP qSourcesAlone)
  foreach(part RANGE 1 16)
    add_test(NAME qSources.CompileAlone.${part}
             COMMAND ${CMAKE_COMMAND} -DQ_STEP=check -DQ_BUILD=${PROJECT_BINARY_DIR} -DQ_NINJA=${ninja}
                     -DQ_PART=${part} -P ${script})
    # About fifty sources a part: a minute or two on a free core, up to seven
    # on a shared, loaded one.
    set_tests_properties(qSources.CompileAlone.${part} PROPERTIES FIXTURES_REQUIRED qSourcesAlone COST 1000 TIMEOUT 1200)
  endforeach()
endfunction()

function(q_compile_options target)
  target_compile_options(${target} PRIVATE ${Q_WARNINGS})
  if(Q_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Test programs, benchmarks, fuzz targets and seed tools. GCC 12's optimiser takes
# libstdc++'s inlined string and vector code in test helpers ("x" +
# std::string, bytes pushed into a vector, a grown vector in a loop) for
# overlapping, overflowing, over-reading or freed accesses: known false
# positives of that compiler, silenced for optimised helper programs alone.
# The libraries keep every warning.
function(q_helper_compile_options target)
  q_compile_options(${target})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE
      "$<$<NOT:$<CONFIG:Debug>>:-Wno-restrict;-Wno-stringop-overflow;-Wno-stringop-overread;-Wno-use-after-free>")
  endif()
endfunction()

# Every library reachable from the given ones, each once.
function(_q_closure out)
  set(result "")
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending lib)
    if(NOT lib IN_LIST result)
      list(APPEND result ${lib})
      get_property(deps GLOBAL PROPERTY Q_DEPS_${lib})
      list(APPEND pending ${deps})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Depth-first from <lib> along DEPS; <path> is the way there. A DEPS entry
# already on the path closes a cycle: configuration stops and names it.
function(_q_walk_deps lib path)
  list(APPEND path ${lib})
  get_property(deps GLOBAL PROPERTY Q_DEPS_${lib})
  get_property(known GLOBAL PROPERTY Q_LIBRARIES)
  foreach(dep IN LISTS deps)
    if(NOT dep IN_LIST known)
      message(FATAL_ERROR "${lib} lists ${dep} in its DEPS, and no library has that name")
    endif()
    if(dep IN_LIST path)
      list(FIND path ${dep} start)
      list(SUBLIST path ${start} -1 cycle)
      list(APPEND cycle ${dep})
      list(JOIN cycle " -> " text)
      message(FATAL_ERROR "Library dependency cycle: ${text}\n"
                          "A library uses only those below it: a call upward goes through an "
                          "interface declared below and installed from above.")
    endif()
    get_property(done GLOBAL PROPERTY Q_DEPS_ACYCLIC_${dep})
    if(NOT done)
      _q_walk_deps(${dep} "${path}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY Q_DEPS_ACYCLIC_${lib} ON)
endfunction()

# Run once every library is known: no library may reach itself through its
# DEPS. Then writes what the include check reads (each library's folders and
# the libraries it may include from) and registers that check with CTest.
function(_q_check_layers)
  get_property(libs GLOBAL PROPERTY Q_LIBRARIES)
  set(manifest "# Written by the configuration (_q_check_layers); read by cmake/qCheckIncludes.cmake.\n")
  string(APPEND manifest "set(Q_LIBRARIES ${libs})\n")
  foreach(lib IN LISTS libs)
    _q_walk_deps(${lib} "")
    get_property(deps GLOBAL PROPERTY Q_DEPS_${lib})
    _q_closure(below ${deps})
    get_property(dirs GLOBAL PROPERTY Q_DIRS_${lib})
    set(relative "")
    foreach(dir IN LISTS dirs)
      file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${dir})
      list(APPEND relative ${dir})
    endforeach()
    string(APPEND manifest "set(Q_DIRS_${lib} ${relative})\nset(Q_BELOW_${lib} ${below})\n")
    if(Q_SHARED_LIBS AND deps)
      get_target_property(kind ${lib} TYPE)
      if(kind STREQUAL "SHARED_LIBRARY")
        target_link_libraries(${lib} PRIVATE ${deps})
      endif()
    endif()
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/qLayers.cmake "${manifest}")
  if(Q_BUILD_TESTS)
    add_test(NAME qLayers.IncludesFollowDeps
             COMMAND ${CMAKE_COMMAND} -DQ_ROOT=${PROJECT_SOURCE_DIR} -DQ_LAYERS=${PROJECT_BINARY_DIR}/qLayers.cmake
                     -P ${PROJECT_SOURCE_DIR}/cmake/qCheckIncludes.cmake)
    _q_compile_alone_test()
  endif()
endfunction()

# With the address sanitizer, every program carries the leak suppressions of
# scripts/lsan.supp, so it runs clean outside the test runner too.
if("address" IN_LIST Q_SANITIZE)
  file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/lsan.supp _q_lsan_lines REGEX "^leak:")
  list(JOIN _q_lsan_lines "\\n" Q_LSAN_SUPPRESSIONS)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/qLeakSuppressions.cpp.in
                 ${PROJECT_BINARY_DIR}/qLeakSuppressions.cpp @ONLY)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/scripts/lsan.supp)
endif()

function(_q_link_now target)
  _q_closure(libs ${ARGN})
  target_link_libraries(${target} PRIVATE ${libs})
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "EXECUTABLE" AND "address" IN_LIST Q_SANITIZE)
    target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/qLeakSuppressions.cpp)
  endif()
endfunction()

function(q_link target)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _q_link_now ${target} ${ARGN})")
endfunction()

# The environment of every test: message boxes go to standard error (none
# waits for a click) and death tests start their child afresh (a fork of a
# process whose worker threads hold locks can deadlock). It reaches the tests
# through CTest's ENVIRONMENT test property, so a test program run by hand
# sees none of it. The software GL driver renders with two worker threads, as
# on a two-core machine. The sanitizer does not follow the dynamic TLS blocks
# of libraries loaded at run time (the GL driver's): its guess of a block's
# bounds reads a header glibc no longer writes, so whenever a block lands 16
# bytes past a page start the exit scan reads a made-up range and crashes.
# Those blocks hold only the driver's own data, whose leaks are suppressed
# anyway. There is no sound card in CI: SDL's dummy audio driver plays at
# real-time pace into nothing.
set(Q_TEST_ENVIRONMENT
    "Q_MESSAGE_BOXES_TO_STDERR=1"
    "GTEST_DEATH_TEST_STYLE=threadsafe"
    "LP_NUM_THREADS=2"
    "ASAN_OPTIONS=intercept_tls_get_addr=0"
    "SDL_AUDIODRIVER=dummy")

# q_add_gtests(<target> <prefix> [PROPERTIES <name> <value>...] [SHARDS <suite>=<count>...])
#   Registers a GoogleTest program with CTest, one entry per test suite,
#   named <prefix>.<suite> (so `ctest -R qCTString` picks a suite and the
#   failing tests are named in its output). One process per test case would
#   spend most of the run starting processes; one per program would leave the
#   cores idle behind the biggest one. The suites are read from the program's
#   sources; an entry <prefix>.others runs whatever the reading missed (tests
#   declared through a macro), so no test is ever left out.
# SHARDS Suite=N splits one long suite into N CTest entries (gtest sharding),
# so its cases spread over the machine's cores like the other suites.
function(q_add_gtests target prefix)
  cmake_parse_arguments(ARG "" "" "PROPERTIES;SHARDS" ${ARGN})
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(suites "")
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE ${source})
      set(source ${source_dir}/${source})
    endif()
    if(NOT source MATCHES "_test\\.cpp$")
      continue()
    endif()
    # A new suite in a test file shows up without a manual re-configure.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(STRINGS ${source} lines REGEX "^[ \t]*(TYPED_)?TEST(_F|_P)?[ \t]*\\([ \t]*[A-Za-z_][A-Za-z0-9_]*[ \t]*,")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*(TYPED_)?TEST(_F|_P)?[ \t]*\\([ \t]*([A-Za-z_][A-Za-z0-9_]*).*$" "\\3" suite "${line}")
      list(APPEND suites ${suite})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  # Plain, typed (Suite/0.Test) and instantiated (Inst/Suite.Test/0,
  # Inst/Suite/0.Test) names of one suite.
  set(all_patterns "")
  set(tests "")
  set(sharded "")
  foreach(suite IN LISTS suites)
    set(patterns "${suite}.*:${suite}/*:*/${suite}.*:*/${suite}/*")
    string(APPEND all_patterns ":${patterns}")
    set(shards 1)
    foreach(entry IN LISTS ARG_SHARDS)
      if(entry MATCHES "^${suite}=([0-9]+)$")
        set(shards ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(shards GREATER 1)
      math(EXPR last "${shards} - 1")
      foreach(index RANGE ${last})
        add_test(NAME ${prefix}.${suite}.${index} COMMAND ${target} --gtest_filter=${patterns})
        list(APPEND sharded "${prefix}.${suite}.${index}|${shards}|${index}")
      endforeach()
    else()
      add_test(NAME ${prefix}.${suite} COMMAND ${target} --gtest_filter=${patterns})
      list(APPEND tests ${prefix}.${suite})
    endif()
  endforeach()
  string(SUBSTRING "${all_patterns}" 1 -1 all_patterns)
  add_test(NAME ${prefix}.others COMMAND ${target} --gtest_filter=-${all_patterns})
  list(APPEND tests ${prefix}.others)
  # Test data kept beside the tests is found from any working folder; the
  # binary folder is where a test may leave files of its own.
  get_target_property(binary_dir ${target} BINARY_DIR)
  set_tests_properties(${tests} PROPERTIES
    ENVIRONMENT "${Q_TEST_ENVIRONMENT}"
    WORKING_DIRECTORY ${binary_dir}
    ${ARG_PROPERTIES})
  foreach(entry IN LISTS sharded)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 test)
    list(GET parts 1 shards)
    list(GET parts 2 index)
    set_tests_properties(${test} PROPERTIES
      ENVIRONMENT "${Q_TEST_ENVIRONMENT};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}"
      WORKING_DIRECTORY ${binary_dir}
      ${ARG_PROPERTIES})
  endforeach()
endfunction()

# GoogleTest and its mocks take seconds to parse, in every batch of every test
# program: they are compiled once, by a small target of their own, and every
# test program reuses that precompiled header (ccache needs the sloppiness
# scripts/env.sh sets to cache it).
option(Q_TEST_PCH "Share one precompiled GoogleTest header between the test programs" ON)

function(_q_test_pch target)
  if(NOT Q_TEST_PCH)
    return()
  endif()
  if(NOT TARGET q_test_pch)
    file(WRITE ${PROJECT_BINARY_DIR}/qTestPch.cpp "// Only makes the test programs' precompiled header.\n")
    add_library(q_test_pch OBJECT ${PROJECT_BINARY_DIR}/qTestPch.cpp)
    q_compile_options(q_test_pch)
    target_link_libraries(q_test_pch PRIVATE GTest::gtest GTest::gmock)
    # Named from the root, not by its full path: the header holding a folder of
    # this checkout would make the precompiled header, and every test object
    # built on it, differ between two checkouts.
    target_include_directories(q_test_pch PRIVATE ${PROJECT_SOURCE_DIR})
    target_precompile_headers(q_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> [["cmake/qTestPaths.h"]])
  endif()
  target_precompile_headers(${target} REUSE_FROM q_test_pch)
endfunction()

function(q_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;PACKAGES;TEST_DEPS;TEST_SHARDS" ${ARGN})
  set(dirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(dir IN LISTS ARG_DIRS)
    get_filename_component(dir ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND dirs ${dir})
  endforeach()
  set(sources "")
  set(headers "")
  set(tests "")
  foreach(dir IN LISTS dirs)
    file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
    file(GLOB_RECURSE dir_headers CONFIGURE_DEPENDS "${dir}/*.h")
    file(GLOB_RECURSE dir_tests CONFIGURE_DEPENDS "${dir}/*_test.cpp")
    list(APPEND sources ${dir_sources})
    list(APPEND headers ${dir_headers})
    list(APPEND tests ${dir_tests})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "(_test|_fuzz|_tool|_bench)\\.(cpp|c)$")
  set_property(GLOBAL PROPERTY Q_DEPS_${name} ${ARG_DEPS})
  set_property(GLOBAL PROPERTY Q_DIRS_${name} ${dirs})
  set_property(GLOBAL APPEND PROPERTY Q_LIBRARIES ${name})
  get_property(checking GLOBAL PROPERTY Q_LAYERS_CHECK_DEFERRED)
  if(NOT checking)
    set_property(GLOBAL PROPERTY Q_LAYERS_CHECK_DEFERRED ON)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _q_check_layers)
  endif()
  if(sources)
    if(Q_SHARED_LIBS)
      add_library(${name} SHARED ${sources} ${headers})
    else()
      add_library(${name} OBJECT ${sources} ${headers})
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    q_compile_options(${name})
    _q_unity(${name})
    set(scope PUBLIC)
  else()
    # Templates only, so far.
    add_library(${name} INTERFACE ${headers})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    set(scope INTERFACE)
  endif()
  # Every library includes from the repository root, so DEPS only say which
  # objects a program needs (q_link), lower layers only.
  if(ARG_PACKAGES)
    target_link_libraries(${name} ${scope} ${ARG_PACKAGES})
  endif()

  if(Q_BUILD_TESTS)
    if(tests)
      add_executable(${name}_tests ${tests})
      q_helper_compile_options(${name}_tests)
      _q_unity(${name}_tests)
      _q_test_pch(${name}_tests)
      target_link_libraries(${name}_tests PRIVATE GTest::gtest_main GTest::gmock)
      q_link(${name}_tests ${name} ${ARG_TEST_DEPS})
      # Test data kept beside the tests is found from any working folder.
      set(paths_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests_paths.cpp)
      file(CONFIGURE OUTPUT ${paths_file} CONTENT
           "char const* qTestSourceDir() { return \"${CMAKE_CURRENT_SOURCE_DIR}\"; }\n\
char const* qTestResourceRoot() { return \"${PROJECT_SOURCE_DIR}/ZorbResources/\"; }\n")
      target_sources(${name}_tests PRIVATE ${paths_file})
      set_source_files_properties(${paths_file} TARGET_DIRECTORY ${name}_tests PROPERTIES
                                  SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
      if(NOT Q_TEST_PCH)
        target_compile_options(${name}_tests PRIVATE -include ${PROJECT_SOURCE_DIR}/cmake/qTestPaths.h)
      endif()
      q_add_gtests(${name}_tests ${name} SHARDS ${ARG_TEST_SHARDS})
    endif()
  endif()
endfunction()

# q_add_fuzz(<name> SOURCE <file> CORPUS <dir> DEPS <lib>...)
#   A fuzz target (LLVMFuzzerTestOneInput). In the normal builds it links a
#   small driver that replays every file of the seed corpus, registered with
#   CTest; with Q_FUZZ (clang) it links libFuzzer for long local runs.
option(Q_FUZZ "Build fuzz targets with libFuzzer (clang only)" OFF)
if(Q_FUZZ)
  # Every object gets the coverage hooks, or libFuzzer would only see the
  # target's own file and mutate blindly.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
function(q_add_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE;CORPUS" "DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCE})
  q_helper_compile_options(${name})
  q_link(${name} ${ARG_DEPS})
  if(Q_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/qFuzzReplay.cpp)
    if(Q_BUILD_TESTS)
      add_test(NAME ${name}.corpus COMMAND ${name} ${ARG_CORPUS})
      set_tests_properties(${name}.corpus PROPERTIES ENVIRONMENT "${Q_TEST_ENVIRONMENT}")
    endif()
  endif()
endfunction()
