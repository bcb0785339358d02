# Makes the profile the optimised build is compiled with (GAME_PGO): builds
# the headless runner and the demo disc instrumented in a build tree of their
# own, plays a few short computer matches with them and leaves the counts in
# PROFILE_DIR. The matches are deterministic, so the same sources always give
# the same profile.
#
#   cmake -DSOURCE_DIR=... -DTRAIN_DIR=... -DPROFILE_DIR=... -DSTAMP=...
#         -DGENERATOR=... -DBUILD_TYPE=... -DC_COMPILER=... -DCXX_COMPILER=...
#         -P ProfileTraining.cmake
foreach(var SOURCE_DIR TRAIN_DIR PROFILE_DIR STAMP GENERATOR BUILD_TYPE C_COMPILER CXX_COMPILER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ProfileTraining.cmake: ${var} is not set")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "profile training: '${ARGN}' failed (${rc})")
  endif()
endfunction()

# Counts of an earlier training would add to these.
file(REMOVE_RECURSE ${PROFILE_DIR})
file(REMOVE ${STAMP})

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${TRAIN_DIR} -G ${GENERATOR}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DGAME_LTO=OFF -DGAME_PGO=OFF -DGAME_SANITIZE=OFF -DGAME_FUZZ=OFF -DGAME_PGO_GENERATE=${PROFILE_DIR})
run(${CMAKE_COMMAND} --build ${TRAIN_DIR} --target matchrun disc)
# Making the disc ran the data tools: only the matches count.
file(REMOVE_RECURSE ${PROFILE_DIR})

# Open play at both ends, every restart, extra time and a shoot-out.
set(runner ${TRAIN_DIR}/tools/matchrun --disc ${TRAIN_DIR}/disc)
run(${runner} --seed 2 --minutes-per-half 5)
run(${runner} --seed 3 --minutes-per-half 5 --officials 1)
run(${runner} --seed 5 --minutes-per-half 3 --cup 4)
run(${runner} --seed 6 --minutes-per-half 3 --start PenaltyShootout --cup 4)

file(TOUCH ${STAMP})
