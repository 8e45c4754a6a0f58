# Every source of the libraries and of the program compiled on its own, run by
# CTest (qSources.CompileAlone):
#   cmake -DQ_ROOT=<source root> -DQ_BUILD=<build folder> -DQ_NINJA=<ninja> -DQ_JOBS=<n>
#         [-DQ_PROGRAMS=<target>...] -P qCompileAlone.cmake
# A unity batch hides a source that leans on an include of its neighbour in
# the batch: here each source is compiled alone, syntax only (no code is made,
# so it is cheap), with its target's flags as the compile database gives them
# (a batch's entry stands for the sources it includes). The compiles run as a
# Ninja build of their own under <build>/compile-alone, in parallel, and keep
# what each source included: a rerun compiles only what changed since.
# Fails with the compiler's messages; the last line (also kept in
# compile-alone/last-run.txt for scripts/test.sh) tells what the check cost.
cmake_minimum_required(VERSION 3.25)

if(NOT Q_ROOT OR NOT Q_BUILD OR NOT Q_NINJA OR NOT Q_JOBS)
  message(FATAL_ERROR "usage: cmake -DQ_ROOT=<source root> -DQ_BUILD=<build folder> -DQ_NINJA=<ninja> -DQ_JOBS=<n> "
                      "[-DQ_PROGRAMS=<target>...] -P qCompileAlone.cmake")
endif()
string(TIMESTAMP start "%s")
include(${Q_BUILD}/qLayers.cmake)
set(products ${Q_LIBRARIES} ${Q_PROGRAMS})
set(dir ${Q_BUILD}/compile-alone)
file(MAKE_DIRECTORY ${dir})
file(REMOVE ${dir}/last-run.txt)

# One argument for the shell, then for Ninja (which reads '$' itself).
function(_q_shell_word word out)
  if(NOT word MATCHES "^[-A-Za-z0-9_./=,+:@%]+$")
    string(REPLACE "'" "'\\''" word "${word}")
    set(word "'${word}'")
  endif()
  string(REPLACE "$" "$$" word "${word}")
  set(${out} "${word}" PARENT_SCOPE)
endfunction()
# A path in a Ninja build line.
function(_q_ninja_path path out)
  string(REPLACE "$" "$$" path "${path}")
  string(REPLACE " " "$ " path "${path}")
  string(REPLACE ":" "$:" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

file(READ ${Q_BUILD}/compile_commands.json database)
string(JSON entries LENGTH "${database}")
string(CONCAT ninja "# Written by cmake/qCompileAlone.cmake at each run.\n"
       "rule alone\n"
       "  command = $cmd -fsyntax-only -MD -MF $out.d -MT $out $in && touch $out\n"
       "  depfile = $out.d\n"
       "  deps = gcc\n"
       "  description = $in\n")
set(sources 0)
math(EXPR last "${entries} - 1")
foreach(index RANGE ${last})
  string(JSON command GET "${database}" ${index} command)
  separate_arguments(words UNIX_COMMAND "${command}")
  # The object names the target: <folder>/CMakeFiles/<target>.dir/...
  list(FIND words "-o" at)
  if(at LESS 0)
    continue()
  endif()
  math(EXPR next "${at} + 1")
  list(GET words ${next} object)
  if(NOT object MATCHES "CMakeFiles/([^/]+)\\.dir/" OR NOT CMAKE_MATCH_1 IN_LIST products)
    continue()
  endif()
  list(REMOVE_AT words ${next} ${at})
  list(FIND words "-c" at)
  math(EXPR next "${at} + 1")
  list(GET words ${next} file)
  list(REMOVE_AT words ${next} ${at})
  set(cmd "")
  foreach(word IN LISTS words)
    _q_shell_word("${word}" word)
    string(APPEND cmd " ${word}")
  endforeach()
  if(file MATCHES "/Unity/unity_[0-9]+_[a-z]+\\.[a-z]+$")
    file(STRINGS ${file} includes REGEX "^#include \"")
    list(TRANSFORM includes REPLACE "^#include \"(.*)\"$" "\\1")
  else()
    set(includes ${file})
  endif()
  foreach(source IN LISTS includes)
    file(RELATIVE_PATH stamp ${Q_ROOT} ${source})
    if(stamp MATCHES "^\\.\\./")
      string(MD5 stamp "${source}")
    endif()
    _q_ninja_path("${source}" input)
    _q_ninja_path("${stamp}.ok" stamp)
    string(APPEND ninja "build ${stamp}: alone ${input}\n  cmd =${cmd}\n")
    math(EXPR sources "${sources} + 1")
  endforeach()
endforeach()
if(sources EQUAL 0)
  message(FATAL_ERROR "no product source in ${Q_BUILD}/compile_commands.json")
endif()
file(WRITE ${dir}/alone.ninja "${ninja}")

execute_process(COMMAND ${Q_NINJA} -C ${dir} -f alone.ninja -j ${Q_JOBS} -k 0
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX MATCHALL "(^|\n)\\[[0-9]+/[0-9]+\\] " compiled "${output}")
list(LENGTH compiled compiled)
string(TIMESTAMP end "%s")
math(EXPR seconds "${end} - ${start}")
set(summary "source check ${seconds} s (${compiled} of ${sources} sources compiled alone)")
if(NOT status EQUAL 0)
  set(summary "${summary}, failed")
endif()
file(WRITE ${dir}/last-run.txt "${summary}\n")
if(NOT status EQUAL 0)
  message("${output}")
  message(FATAL_ERROR "a source does not compile alone: ${summary}")
endif()
message("${summary}")
