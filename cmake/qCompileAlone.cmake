# Every source of the libraries and of the programs compiled on its own, run by
# CTest in three steps (qSources.CompileAlone.Plan, .1 .. .16, .Report):
#   cmake -DQ_STEP=plan   -DQ_ROOT=<source root> -DQ_BUILD=<build folder> [-DQ_PROGRAMS=<target>...] -P qCompileAlone.cmake
#   cmake -DQ_STEP=check  -DQ_BUILD=<build folder> -DQ_NINJA=<ninja> -DQ_PART=<1..16> -P qCompileAlone.cmake
#   cmake -DQ_STEP=report -DQ_BUILD=<build folder> -P qCompileAlone.cmake
# A unity batch hides a source that leans on an include of its neighbour in
# the batch: here each source is compiled alone, syntax only, with its target's
# flags as the compile database gives them (a batch's entry stands for the
# sources it includes) less what only code generation uses (sanitizers, debug
# information) and less any precompiled header, which would supply what a
# source forgot. The build itself already compiles a batch's first source with
# nothing before it, and a source outside any batch alone: those are left out.
# The plan spreads the sources over sixteen parts by a hash of their paths (so
# a source keeps its part and its stamp when others come or go); each part is
# a Ninja build of its own under <build>/compile-alone/<part>, one compile at a
# time, so CTest runs the parts beside the other tests, and keeps what each
# source included: a rerun compiles only what changed since. A part fails with
# the compiler's messages. The report adds the parts' costs up on one line, in
# compile-alone/last-run.txt, which scripts/test.sh prints on its last line.
cmake_minimum_required(VERSION 3.25)

set(dir ${Q_BUILD}/compile-alone)
set(parts 0 1 2 3 4 5 6 7 8 9 a b c d e f)

if(Q_STEP STREQUAL "plan" AND Q_ROOT AND Q_BUILD)
  string(TIMESTAMP start "%s")
  include(${Q_BUILD}/qLayers.cmake)
  set(products ${Q_LIBRARIES} ${Q_PROGRAMS})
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

  string(CONCAT head "# Written by cmake/qCompileAlone.cmake at each run.\n"
         "rule alone\n"
         "  command = $cmd -fsyntax-only -MD -MF $out.d -MT $out $in && touch $out\n"
         "  depfile = $out.d\n"
         "  deps = gcc\n"
         "  description = $in\n")
  foreach(part IN LISTS parts)
    set(ninja_${part} "${head}")
  endforeach()

  file(READ ${Q_BUILD}/compile_commands.json database)
  string(JSON entries LENGTH "${database}")
  set(sources 0)
  set(skipped 0)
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
    list(FIND words "-c" at)
    math(EXPR next "${at} + 1")
    list(GET words ${next} file)
    if(NOT file MATCHES "/Unity/unity_[0-9]+_[a-z]+\\.[a-z]+$")
      math(EXPR skipped "${skipped} + 1")   # compiled alone by the build
      continue()
    endif()
    set(cmd "")
    set(held "")
    foreach(word IN LISTS words)
      if(held STREQUAL "-include" AND NOT word MATCHES "cmake_pch\\.[a-z]+$")
        _q_shell_word("${word}" word)
        string(APPEND cmd " -include ${word}")
      endif()
      if(held)
        set(held "")                         # the option's argument, kept above or dropped
      elseif(word MATCHES "^-(o|c|include)$")
        set(held "${word}")
      elseif(NOT word MATCHES "^-(g|fsanitize|fno-sanitize|fno-omit-frame-pointer$|Winvalid-pch$)")
        _q_shell_word("${word}" word)
        string(APPEND cmd " ${word}")
      endif()
    endforeach()
    file(STRINGS ${file} includes REGEX "^#include \"")
    list(TRANSFORM includes REPLACE "^#include \"(.*)\"$" "\\1")
    list(POP_FRONT includes)                 # compiled with nothing before it
    math(EXPR skipped "${skipped} + 1")
    foreach(source IN LISTS includes)
      file(RELATIVE_PATH stamp ${Q_ROOT} ${source})
      if(stamp MATCHES "^\\.\\./")
        string(MD5 stamp "${source}")
      endif()
      string(MD5 hash "${stamp}")
      string(SUBSTRING "${hash}" 0 1 part)
      _q_ninja_path("${source}" input)
      _q_ninja_path("${stamp}.ok" stamp)
      string(APPEND ninja_${part} "build ${stamp}: alone ${input}\n  cmd =${cmd}\n")
      math(EXPR sources "${sources} + 1")
    endforeach()
  endforeach()
  if(sources EQUAL 0)
    message(FATAL_ERROR "no product source in ${Q_BUILD}/compile_commands.json")
  endif()
  foreach(part IN LISTS parts)
    file(MAKE_DIRECTORY ${dir}/${part})
    file(REMOVE ${dir}/${part}/last-run.txt)
    file(WRITE ${dir}/${part}/alone.ninja "${ninja_${part}}")
  endforeach()
  string(TIMESTAMP end "%s")
  math(EXPR seconds "${end} - ${start}")
  file(WRITE ${dir}/plan.txt "${seconds} ${sources} ${skipped}\n")
  message("${sources} sources to compile alone in 16 parts, ${skipped} left to the build; planned in ${seconds} s")

elseif(Q_STEP STREQUAL "check" AND Q_BUILD AND Q_NINJA AND Q_PART)
  math(EXPR index "${Q_PART} - 1")
  list(GET parts ${index} part)
  if(NOT EXISTS ${dir}/${part}/alone.ninja)
    message(FATAL_ERROR "no plan in ${dir}/${part}: qSources.CompileAlone.Plan runs first")
  endif()
  string(TIMESTAMP start "%s")
  execute_process(COMMAND ${Q_NINJA} -C ${dir}/${part} -f alone.ninja -j 1 -k 0
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX MATCHALL "(^|\n)\\[[0-9]+/[0-9]+\\] " compiled "${output}")
  list(LENGTH compiled compiled)
  string(TIMESTAMP end "%s")
  math(EXPR seconds "${end} - ${start}")
  set(failed 0)
  if(NOT status EQUAL 0)
    set(failed 1)
  endif()
  file(WRITE ${dir}/${part}/last-run.txt "${seconds} ${compiled} ${failed}\n")
  if(failed)
    message("${output}")
    message(FATAL_ERROR "a source does not compile alone (part ${Q_PART}, ${compiled} compiled in ${seconds} s)")
  endif()
  message("part ${Q_PART}: ${compiled} sources compiled alone in ${seconds} s")

elseif(Q_STEP STREQUAL "report" AND Q_BUILD)
  set(seconds 0)
  set(longest 0)
  set(compiled 0)
  set(failed 0)
  set(missing 0)
  foreach(part IN LISTS parts)
    if(NOT EXISTS ${dir}/${part}/last-run.txt)
      math(EXPR missing "${missing} + 1")
      continue()
    endif()
    file(STRINGS ${dir}/${part}/last-run.txt line LIMIT_COUNT 1)
    separate_arguments(line UNIX_COMMAND "${line}")
    list(GET line 0 s)
    list(GET line 1 c)
    list(GET line 2 f)
    math(EXPR seconds "${seconds} + ${s}")
    math(EXPR compiled "${compiled} + ${c}")
    math(EXPR failed "${failed} + ${f}")
    if(s GREATER longest)
      set(longest ${s})
    endif()
  endforeach()
  set(sources "?")
  set(planned 0)
  if(EXISTS ${dir}/plan.txt)
    file(STRINGS ${dir}/plan.txt line LIMIT_COUNT 1)
    separate_arguments(line UNIX_COMMAND "${line}")
    list(GET line 0 planned)
    list(GET line 1 sources)
  endif()
  math(EXPR seconds "${seconds} + ${planned}")
  set(summary "source check ${seconds} s of one core (${compiled} of ${sources} sources compiled alone, longest part ${longest} s)")
  if(failed GREATER 0)
    string(APPEND summary ", ${failed} parts failed")
  endif()
  if(missing GREATER 0)
    string(APPEND summary ", ${missing} parts not run")
  endif()
  file(WRITE ${dir}/last-run.txt "${summary}\n")
  message("${summary}")

else()
  message(FATAL_ERROR "usage: see the head of cmake/qCompileAlone.cmake")
endif()
