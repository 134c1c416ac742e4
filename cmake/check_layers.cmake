# Include checker of the layers. Every include between the program's folders
# must point down the layer order (low to high):
#
#   platform < control < screen < lists < crystal < relations < phasing
#            < refine < model < session < program
#
# and a header marked "// Private to FOLDER/" may be included only from that
# folder. In the science folders (crystal, relations, phasing, refine) only
# the section entries (files named *_entry.cpp or *_section.cpp) and the
# files named in ZIX_WINDOW_FILES below may include a header of the window
# layer (screen/). Each offending include is named with its file and line,
# then the check fails.
#
#   cmake -DZIX_SOURCE_DIR=<source dir> [-DZIX_STAMP=<file>] -P check_layers.cmake

set(ZIX_LAYERS platform control screen lists crystal relations phasing refine model session program)

# The science folders, and their files besides the section entries that call
# the window layer: the recycling run (Break button, busy cursor, the
# re-run question), the trial lines of the phase series and the panels of
# the normalization and its Wilson plot.
set(ZIX_SCIENCE crystal relations phasing refine)
set(ZIX_WINDOW_FILES
    phasing/recycle.cpp
    phasing/phase_series.cpp
    relations/normal.cpp
    relations/wilson.cpp)

if(NOT ZIX_SOURCE_DIR)
  message(FATAL_ERROR "check_layers: ZIX_SOURCE_DIR is not set")
endif()

# Layer of a path relative to the source directory ("" outside the layers).
function(zix_layer_of path outvar)
  set(layer "")
  if(path MATCHES "^([a-z_]+)/")
    list(FIND ZIX_LAYERS "${CMAKE_MATCH_1}" idx)
    if(idx GREATER_EQUAL 0)
      set(layer ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${outvar} "${layer}" PARENT_SCOPE)
endfunction()

set(globs)
foreach(dir ${ZIX_LAYERS})
  list(APPEND globs ${ZIX_SOURCE_DIR}/${dir}/*.cpp ${ZIX_SOURCE_DIR}/${dir}/*.h)
endforeach()
file(GLOB_RECURSE files RELATIVE ${ZIX_SOURCE_DIR} ${globs})
list(SORT files)

# Private headers and their folders.
set(private_headers)
foreach(f ${files})
  if(f MATCHES "\\.h$")
    file(STRINGS ${ZIX_SOURCE_DIR}/${f} marks REGEX "^// Private to [a-z_/]+/")
    if(marks)
      list(GET marks 0 mark)
      string(REGEX REPLACE "^// Private to ([a-z_/]+)/.*" "\\1" owner "${mark}")
      list(APPEND private_headers ${f})
      set(private_owner_${f} ${owner})
    endif()
  endif()
endforeach()

# Line number of the first line of a file that is exactly text.
function(zix_line_of f text outvar)
  file(STRINGS ${ZIX_SOURCE_DIR}/${f} lines)
  set(n 0)
  set(found 0)
  foreach(l IN LISTS lines)
    math(EXPR n "${n} + 1")
    if(l STREQUAL text)
      set(found ${n})
      break()
    endif()
  endforeach()
  set(${outvar} ${found} PARENT_SCOPE)
endfunction()

set(errors)
foreach(f ${files})
  zix_layer_of(${f} from)
  if(from STREQUAL "")
    continue()
  endif()
  list(FIND ZIX_LAYERS ${from} fromidx)
  get_filename_component(fdir ${f} DIRECTORY)
  get_filename_component(fname ${f} NAME)
  set(window_allowed 1)
  list(FIND ZIX_SCIENCE ${from} sciidx)
  if(sciidx GREATER_EQUAL 0 AND NOT fname MATCHES "_(entry|section)\\.cpp$")
    list(FIND ZIX_WINDOW_FILES ${f} widx)
    if(widx LESS 0)
      set(window_allowed 0)
    endif()
  endif()
  file(STRINGS ${ZIX_SOURCE_DIR}/${f} incs REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${incs})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" inc "${line}")
    if(NOT inc MATCHES "/")
      continue()  # a header of the same folder
    endif()
    zix_layer_of(${inc} to)
    if(to STREQUAL "")
      continue()
    endif()
    list(FIND ZIX_LAYERS ${to} toidx)
    set(why "")
    if(toidx GREATER fromidx)
      set(why "${from} may not depend on ${to}")
    elseif(to STREQUAL "screen" AND NOT window_allowed)
      set(why "only the section entries and the files named in cmake/check_layers.cmake may call the window layer")
    endif()
    list(FIND private_headers ${inc} pidx)
    if(why STREQUAL "" AND pidx GREATER_EQUAL 0)
      set(owner ${private_owner_${inc}})
      if(NOT fdir STREQUAL owner)
        set(why "the header is private to ${owner}/")
      endif()
    endif()
    if(NOT why STREQUAL "")
      zix_line_of(${f} "${line}" at)
      list(APPEND errors "${f}:${at}: includes ${inc}: ${why}")
    endif()
  endforeach()
endforeach()

if(errors)
  list(LENGTH errors n)
  string(REPLACE ";" "\n  " text "${errors}")
  message(FATAL_ERROR "Layer check failed (${n}):\n  ${text}")
endif()
if(ZIX_STAMP)
  file(TOUCH ${ZIX_STAMP})
endif()
