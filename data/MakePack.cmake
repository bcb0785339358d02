# Builds one pack file of the demo disc (run with cmake -P):
#   -DTOOLS=<folder of cmlc, mkchunk, mkpak>
#   -DSOURCES=<folders merged in order into the pack's tree>
#   -DSTAGE=<scratch folder>  -DPACK=<pack file>  -DOPTIONS=<mkpak options>
# Every file of the source folders goes into the pack under its path below
# its folder, except:
#   NAME.xml     is compiled to NAME.cml (the game reads ".xml" names so)
#   NAME.chunks  is a chunk list ("TAG NAME FILE" lines, FILE relative to the
#                list's folder in the pack's tree, so a list can name ".cml"
#                files compiled from ".xml" beside it): it becomes NAME.cft
#                and NAME.cnk
# The tree is made afresh each time, so a removed source leaves the pack.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
set(lists)
foreach(src IN LISTS SOURCES)
  if(NOT IS_DIRECTORY "${src}")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE "${src}" "${src}/*")
  list(SORT files)
  foreach(rel IN LISTS files)
    get_filename_component(dir "${STAGE}/${rel}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    if(rel MATCHES "\\.[xX][mM][lL]$")
      string(REGEX REPLACE "\\.[xX]([mM][lL])$" ".c\\1" out "${rel}")
      execute_process(COMMAND "${TOOLS}/cmlc" -o "${STAGE}/${out}" "${src}/${rel}" RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "cmlc failed on ${src}/${rel}")
      endif()
    else()
      file(COPY_FILE "${src}/${rel}" "${STAGE}/${rel}")
      if(rel MATCHES "\\.chunks$")
        list(APPEND lists "${rel}")
      endif()
    endif()
  endforeach()
endforeach()
foreach(rel IN LISTS lists)
  string(REGEX REPLACE "\\.chunks$" "" base "${rel}")
  execute_process(COMMAND "${TOOLS}/mkchunk" "${STAGE}/${base}" "@${STAGE}/${rel}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "mkchunk failed on ${rel}")
  endif()
endforeach()
foreach(rel IN LISTS lists)
  file(REMOVE "${STAGE}/${rel}")
endforeach()
get_filename_component(packDir "${PACK}" DIRECTORY)
file(MAKE_DIRECTORY "${packDir}")
execute_process(COMMAND "${TOOLS}/mkpak" ${OPTIONS} "${STAGE}" "${PACK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mkpak failed on ${STAGE}")
endif()
