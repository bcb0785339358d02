# Writes the CTest entries of one test program (run with cmake -P after the
# program is linked):
#   -DPROGRAM=<test program>  -DPREFIX=<subsystem>  -DWORKDIR=<folder the tests run in>
#   -DENVIRONMENT=<NAME=VALUE|NAME=VALUE...>  -DOUT=<file CTest includes>
# Each test suite is one entry, "<prefix>.<Suite>", that runs the program on
# that suite's tests alone: a process per suite is cheap to start, a crash
# stops only its own suite, and the entry's output lists every test it ran
# with its verdict (shown by --output-on-failure). The suites whose tests
# each play whole matches (the runner's, the game program's, the career's)
# are split into one entry per test, "<prefix>.<Suite>.<Test>": together
# they would outrun one entry's time limit under the sanitizers, and apart
# they share the processors (the game program's suite as one entry was the
# last of a two-processor run by far). Tests that share one
# run of the game keep a suite of their own (GameFirstRun). (The network
# match's tests stay one entry: each runs several consoles at once.)
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests WORKING_DIRECTORY "${WORKDIR}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${rc})")
endif()

# The suites that have at least one test that is not disabled, in the
# program's order.
set(suites)
set(suite "")
set(split_suites MatchRun GameProgram GameCareer)
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # "Suite." or "  Case", either followed by "  # GetParam() = ..." and the like.
  string(REGEX REPLACE " +#.*$" "" line "${line}")
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  ([^ ]+)$")
    set(name "${suite}.${CMAKE_MATCH_1}")
    if(NOT name MATCHES "(^|\\.|/)DISABLED_")
      if(suite IN_LIST split_suites)
        list(APPEND suites "${name}")
      else()
        list(APPEND suites "${suite}")
      endif()
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)

string(REPLACE "|" ";" environment "${ENVIRONMENT}")
set(text "")
foreach(suite IN LISTS suites)
  set(entry "${PREFIX}.${suite}")
  if(suite MATCHES "\\.")
    set(filter "${suite}")
  else()
    set(filter "${suite}.*")
  endif()
  string(APPEND text "add_test([==[${entry}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n")
  # The suites that play whole drawn games are started first, so that they
  # do not trail the rest of a run; the two that play the game's whole drawn
  # match, cut-scenes and all, may take longer under the sanitizers (one took
  # 2,565 s on a loaded machine once the stands were drawn).
  set(cost 0)
  set(timeout 900)
  if(entry MATCHES "^(app\\.GameRunDebugHook|tools\\.Game(Program|Career)\\..*|tools\\.GameFirstRun|tools\\.MatchRun\\..*|tools\\.NetworkMatch)$")
    set(cost 200)
  endif()
  if(entry MATCHES "^(app\\.GameRunDebugHook|tools\\.Game(Program|Career)\\..*|tools\\.GameFirstRun)$")
    set(timeout 3600)
  endif()
  string(APPEND text "set_tests_properties([==[${entry}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==] "
                     "TIMEOUT ${timeout} COST ${cost} ENVIRONMENT [==[${environment}]==])\n")
endforeach()
file(WRITE "${OUT}" "${text}")
