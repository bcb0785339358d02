# Writes the CTest entries of one test program (run with cmake -P after the
# program is linked):
#   -DPROGRAM=<test program>  -DPREFIX=<subsystem>  -DVERDICT=<testverdict>
#   -DRESULTS=<folder of the verdict files>  -DWORKDIR=<folder the tests run in>
#   -DENVIRONMENT=<NAME=VALUE|NAME=VALUE...>  -DOUT=<file CTest includes>
# The program runs once, in shards of about 12 tests ("<prefix>.run:<k>of<n>"),
# each writing its tests' verdicts; every test then has an entry of its own,
# "<prefix>.<Suite>.<Case>", that only reads its verdict back. The program
# puts its i-th test in shard i mod n, so a test's entry needs its own shard
# only: a crash there leaves the other shards' verdicts standing.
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
math(EXPR last "${shards} - 1")
foreach(k RANGE ${last})
  math(EXPR shown "${k} + 1")
  set(entry "${PREFIX}.run:${shown}of${shards}")
  string(APPEND text "add_test([=[${entry}]=] [==[${VERDICT}]==] --run [==[${RESULTS}/${PREFIX}.${shown}.txt]==] "
                     "[==[${PROGRAM}]==])\n")
  string(APPEND text "set_tests_properties([=[${entry}]=] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] "
                     "FIXTURES_SETUP [=[${PREFIX}_shard${shown}]=] TIMEOUT 600 "
                     "ENVIRONMENT [==[${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${k}]==])\n")
endforeach()
set(i 0)
foreach(name IN LISTS tests)
  math(EXPR shown "${i} % ${shards} + 1")
  math(EXPR i "${i} + 1")
  string(APPEND text "add_test([==[${PREFIX}.${name}]==] [==[${VERDICT}]==] [==[${name}]==] "
                     "[==[${RESULTS}/${PREFIX}.${shown}.txt]==])\n")
  string(APPEND text "set_tests_properties([==[${PREFIX}.${name}]==] PROPERTIES "
                     "FIXTURES_REQUIRED [=[${PREFIX}_shard${shown}]=] SKIP_RETURN_CODE 77 TIMEOUT 60)\n")
endforeach()
file(WRITE "${OUT}" "${text}")
file(MAKE_DIRECTORY "${RESULTS}")
