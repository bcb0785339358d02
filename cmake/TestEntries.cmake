# Writes the CTest entries of one test program (run with cmake -P after the
# program is linked):
#   -DPROGRAM=<test program>  -DPREFIX=<subsystem>  -DVERDICT=<testverdict>
#   -DRESULTS=<folder of the verdict files>  -DWORKDIR=<folder the tests run in>
#   -DENVIRONMENT=<NAME=VALUE|NAME=VALUE...>  -DOUT=<file CTest includes>
# The program runs once, in shards of about 12 tests ("<prefix>.run:<k>of<n>"),
# each writing its tests' verdicts; every test then has an entry of its own,
# "<prefix>.<Suite>.<Case>", that only reads its verdict back.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests WORKING_DIRECTORY "${WORKDIR}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${rc})")
endif()

set(tests)
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # "Suite." or "  Case", either followed by "  # GetParam() = ..." and the like.
  string(REGEX REPLACE " +#.*$" "" line "${line}")
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)$")
    set(name "${suite}.${CMAKE_MATCH_1}")
    if(NOT name MATCHES "(^|\\.|/)DISABLED_")
      list(APPEND tests "${name}")
    endif()
  endif()
endforeach()

list(LENGTH tests count)
math(EXPR shards "(${count} + 11) / 12")
if(shards LESS 1)
  set(shards 1)
elseif(shards GREATER 16)
  set(shards 16)
endif()

string(REPLACE "|" ";" environment "${ENVIRONMENT}")
set(text "")
set(files)
math(EXPR last "${shards} - 1")
foreach(k RANGE ${last})
  math(EXPR shown "${k} + 1")
  set(entry "${PREFIX}.run:${shown}of${shards}")
  set(file "${RESULTS}/${PREFIX}.${shown}.txt")
  list(APPEND files "${file}")
  string(APPEND text "add_test([=[${entry}]=] [==[${VERDICT}]==] --run [==[${file}]==] [==[${PROGRAM}]==])\n")
  string(APPEND text "set_tests_properties([=[${entry}]=] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] "
                     "FIXTURES_SETUP [=[${PREFIX}_verdicts]=] TIMEOUT 600 "
                     "ENVIRONMENT [==[${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${k}]==])\n")
endforeach()
string(REPLACE ";" "]==] [==[" quoted_files "${files}")
foreach(name IN LISTS tests)
  string(APPEND text "add_test([==[${PREFIX}.${name}]==] [==[${VERDICT}]==] [==[${name}]==] [==[${quoted_files}]==])\n")
  string(APPEND text "set_tests_properties([==[${PREFIX}.${name}]==] PROPERTIES "
                     "FIXTURES_REQUIRED [=[${PREFIX}_verdicts]=] SKIP_RETURN_CODE 77 TIMEOUT 60)\n")
endforeach()
file(WRITE "${OUT}" "${text}")
file(MAKE_DIRECTORY "${RESULTS}")
