# The layering of the includes, run by CTest (qLayers.IncludesFollowDeps):
#   cmake -DQ_ROOT=<source root> -DQ_LAYERS=<build>/qLayers.cmake -P qCheckIncludes.cmake
# Every #include "..." of a library's production sources (tests, test help,
# fuzz targets, seed tools and benchmarks may include more) is read as the
# code writes it, from the repository root, and must name a header of the
# same library or of one its DEPS reach. Fails with every offending line.
cmake_minimum_required(VERSION 3.25)

if(NOT Q_ROOT OR NOT Q_LAYERS)
  message(FATAL_ERROR "usage: cmake -DQ_ROOT=<source root> -DQ_LAYERS=<qLayers.cmake> -P qCheckIncludes.cmake")
endif()
include(${Q_LAYERS})

# Upward includes known before this check existed, each "<includer folder>|<included
# folder>", left to the game engine's own layering work: its value types use
# the file interface of K/KCore through its header, and the core's class
# factory runs the project's start-up path. Nothing may be added here.
set(known_upward "K/KBasic/|K/KCore/" "K/KCore/|K/Projects/MainCommon/")

# Every library folder with its library, longest first, so a folder inside
# another library's folder belongs to its own library.
set(folders "")
foreach(lib IN LISTS Q_LIBRARIES)
  foreach(dir IN LISTS Q_DIRS_${lib})
    string(LENGTH "${dir}" length)
    math(EXPR key "100000 - ${length}")
    list(APPEND folders "${key}|${dir}/|${lib}")
  endforeach()
endforeach()
list(SORT folders)

# The library owning a path from the root, or empty outside every library.
function(_q_owner path out)
  foreach(entry IN LISTS folders)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 1 dir)
    string(FIND "${path}" "${dir}" at)
    if(at EQUAL 0)
      list(GET parts 2 lib)
      set(${out} ${lib} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(faults "")
set(files_read 0)
foreach(lib IN LISTS Q_LIBRARIES)
  foreach(dir IN LISTS Q_DIRS_${lib})
    file(GLOB_RECURSE sources RELATIVE ${Q_ROOT} "${Q_ROOT}/${dir}/*.h" "${Q_ROOT}/${dir}/*.cpp" "${Q_ROOT}/${dir}/*.c")
    # Test help is "*_testutil.h", and "KTest*.h" in the game engine's folders.
    list(FILTER sources EXCLUDE REGEX "(_test|_fuzz|_tool|_bench)\\.(cpp|c)$|_testutil\\.h$|/KTest[^/]*\\.h$")
    foreach(source IN LISTS sources)
      _q_owner(${source} owner)
      if(NOT owner STREQUAL lib)
        continue()                          # a nested library's file, read as that library's
      endif()
      math(EXPR files_read "${files_read} + 1")
      file(STRINGS ${Q_ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
        if(NOT EXISTS ${Q_ROOT}/${included})
          list(APPEND faults "${source}: \"${included}\" is no path from the repository root")
          continue()
        endif()
        _q_owner(${included} target)
        if(target STREQUAL "" OR target STREQUAL lib OR target IN_LIST Q_BELOW_${lib})
          continue()
        endif()
        set(known FALSE)
        foreach(pair IN LISTS known_upward)
          string(REPLACE "|" ";" pair "${pair}")
          list(GET pair 0 from)
          list(GET pair 1 to)
          string(FIND "${source}" "${from}" at_from)
          string(FIND "${included}" "${to}" at_to)
          if(at_from EQUAL 0 AND at_to EQUAL 0)
            set(known TRUE)
          endif()
        endforeach()
        if(known)
          continue()
        endif()
        list(APPEND faults "${source}: includes ${included}, but ${lib} does not depend on ${target}")
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(files_read EQUAL 0)
  message(FATAL_ERROR "no production source found under ${Q_ROOT}")
endif()
if(faults)
  list(LENGTH faults count)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "${count} include(s) reach a library that is not below the includer:\n  ${text}")
endif()
message(STATUS "${files_read} production sources include only their own library and those below it")
