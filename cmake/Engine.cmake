# Build helpers shared by every library of the project.
#
# q_add_library(<name> [DEPS <lib>...] [PACKAGES <target>...] [TEST_DEPS <lib>...])
#   An object library of the *.cpp files of the calling folder and its
#   subfolders (tests, fuzz targets and tools excluded). Programs get every one
#   of its object files (see q_link): classes and init/term functions register
#   themselves during static initialisation and nothing else references them,
#   so an archive would drop them. Its *_test.cpp files become one GoogleTest
#   program, <name>_tests, linked with TEST_DEPS too, run in Q_TEST_ENVIRONMENT.
#
# q_link(<target> <lib>...)
#   Links our libraries, and all the libraries they depend on, into a program.
#   Done at the end of configuration, when every library is known.

set(Q_WARNINGS -Wall -Wextra)

if(Q_SANITIZE)
  string(REPLACE ";" "," _q_sanitizers "${Q_SANITIZE}")
  add_compile_options(-fsanitize=${_q_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_q_sanitizers})
endif()

function(q_compile_options target)
  target_compile_options(${target} PRIVATE ${Q_WARNINGS})
  if(Q_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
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
# process whose worker threads hold locks can deadlock).
# It is given through the test launcher: test discovery (CMake 3.25) keeps
# only the first entry of an ENVIRONMENT list.
set(Q_TEST_ENVIRONMENT
    "Q_MESSAGE_BOXES_TO_STDERR=1"
    "GTEST_DEATH_TEST_STYLE=threadsafe")
function(q_test_environment target)
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR env ${Q_TEST_ENVIRONMENT} ${ARGN})
endfunction()

function(q_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PACKAGES;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  list(FILTER sources EXCLUDE REGEX "(_test|_fuzz|_tool|_bench)\\.(cpp|c)$")
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  set_property(GLOBAL PROPERTY Q_DEPS_${name} ${ARG_DEPS})
  if(sources)
    add_library(${name} OBJECT ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    q_compile_options(${name})
    set(scope PUBLIC)
  else()
    # Templates only, so far.
    add_library(${name} INTERFACE ${headers})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    set(scope INTERFACE)
  endif()
  # Every library includes from the repository root, so DEPS only say which
  # objects a program needs (q_link); they may form cycles, as the kernel and
  # the container instances do.
  if(ARG_PACKAGES)
    target_link_libraries(${name} ${scope} ${ARG_PACKAGES})
  endif()

  if(Q_BUILD_TESTS)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
    if(tests)
      add_executable(${name}_tests ${tests})
      q_compile_options(${name}_tests)
      target_link_libraries(${name}_tests PRIVATE GTest::gtest_main GTest::gmock)
      q_link(${name}_tests ${name} ${ARG_TEST_DEPS})
      q_test_environment(${name}_tests)
      # Test data kept beside the tests is found from any working folder.
      target_compile_definitions(${name}_tests PRIVATE Q_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
      gtest_discover_tests(${name}_tests
        DISCOVERY_MODE PRE_TEST
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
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
  q_compile_options(${name})
  q_link(${name} ${ARG_DEPS})
  if(Q_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/qFuzzReplay.cpp)
    if(Q_BUILD_TESTS)
      add_test(NAME ${name}.corpus COMMAND ${name} ${ARG_CORPUS})
    endif()
  endif()
endfunction()
