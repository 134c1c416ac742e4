# Include checker of the layers. Every include between the program's folders
# must point down the layer order (low to high):
#
#   platform < control < screen < lists < crystal < relations < phasing
#            < refine < model < session < program
#
# and a header marked "// Private to FOLDER/" may be included only from that
# folder. Each offending include is named, then the check fails.
#
#   cmake -DZIX_SOURCE_DIR=<source dir> [-DZIX_STAMP=<file>] -P check_layers.cmake

set(ZIX_LAYERS platform control screen lists crystal relations phasing refine model session program)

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

set(errors)
foreach(f ${files})
  zix_layer_of(${f} from)
  if(from STREQUAL "")
    continue()
  endif()
  list(FIND ZIX_LAYERS ${from} fromidx)
  get_filename_component(fdir ${f} DIRECTORY)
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
    if(toidx GREATER fromidx)
      list(APPEND errors "${f} includes ${inc}: ${from} may not depend on ${to}")
    endif()
    list(FIND private_headers ${inc} pidx)
    if(pidx GREATER_EQUAL 0)
      set(owner ${private_owner_${inc}})
      if(NOT fdir STREQUAL owner)
        list(APPEND errors "${f} includes ${inc}: the header is private to ${owner}/")
      endif()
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
