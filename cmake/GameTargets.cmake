# One library per subsystem folder. Sources are picked up by glob so that a
# new class pair needs no build edit; a folder without sources yet becomes an
# interface library that still carries its include path and dependencies.
# EXCLUDE names files or subfolders of DIR that are a library of their own.
set(GAME_INCLUDE_DIRS ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})

function(game_library target)
  cmake_parse_arguments(GL "RECURSE" "DIR" "DEPS;EXCLUDE" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${GL_DIR})
  if(GL_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  endif()
  foreach(sub ${GL_EXCLUDE})
    set(kept)
    foreach(src ${srcs})
      string(FIND "${src}" "${dir}/${sub}/" at)
      if(NOT src STREQUAL "${dir}/${sub}" AND NOT at EQUAL 0)
        list(APPEND kept ${src})
      endif()
    endforeach()
    set(srcs ${kept})
  endforeach()
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${GAME_INCLUDE_DIRS})
    target_link_libraries(${target} PUBLIC ${GL_DEPS})
    # The subsystems call each other in a few places; the static libraries'
    # cycle is listed often enough for the linker to close it.
    set_target_properties(${target} PROPERTIES LINK_INTERFACE_MULTIPLICITY 5)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${GAME_INCLUDE_DIRS})
    target_link_libraries(${target} INTERFACE ${GL_DEPS})
  endif()
endfunction()

# A subsystem's test executable: tests/<dir>/*.cpp -> <name>_tests. CTest
# runs it once per test suite, as the entry "<name>.<Suite>"
# (cmake/TestEntries.cmake writes the entries each time the program is linked).
function(game_tests name dir)
  cmake_parse_arguments(GT "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name}_tests PRIVATE ${GT_DEPS} testsupport GTest::gtest GTest::gmock)
  # Each test file is compiled on its own (test files' helpers share names).
  set_target_properties(${name}_tests PROPERTIES UNITY_BUILD OFF)
  if(GAME_SANITIZE)
    # The sanitizer build (CI's) compiles them over GoogleTest and the
    # standard headers most of them use, precompiled, and unoptimised (the
    # code under test keeps its -O1): that halves their compile, and the
    # checks run the same.
    target_precompile_headers(${name}_tests PRIVATE <gtest/gtest.h> <cmath> <cstdint> <cstring> <memory> <string> <vector>)
    target_compile_options(${name}_tests PRIVATE -O0)
  endif()
  set(entries ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests_entries.cmake)
  add_custom_command(TARGET ${name}_tests POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}_tests> -DPREFIX=${name}
            -DWORKDIR=${CMAKE_BINARY_DIR} -DOUT=${entries}
            "-DENVIRONMENT=GAME_TOOLS_DIR=${CMAKE_BINARY_DIR}/tools|GAME_SOURCE_DIR=${PROJECT_SOURCE_DIR}|GAME_DISC_DIR=${CMAKE_BINARY_DIR}/disc"
            -P ${PROJECT_SOURCE_DIR}/cmake/TestEntries.cmake
    VERBATIM)
  # A change of the script links the program again, so its entries are remade.
  set_property(TARGET ${name}_tests APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/TestEntries.cmake)
  # Until the program is built, one entry says so.
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests_include.cmake)
  file(WRITE ${include} "if(EXISTS [==[${entries}]==])\n  include([==[${entries}]==])\nelse()\n  add_test(${name}_tests_NOT_BUILT ${name}_tests_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# A program that plays whole matches (the game, the headless runner, the
# benchmarks): with GAME_LTO its subsystems are inlined into each other when
# it is linked; the match computes the same floats either way.
function(game_whole_program target)
  if(GAME_LTO)
    set_target_properties(${target} PROPERTIES GAME_WHOLE_PROGRAM ON)
  endif()
endfunction()
