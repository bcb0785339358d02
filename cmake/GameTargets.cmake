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
    list(FILTER srcs EXCLUDE REGEX "^${dir}/${sub}(/|$)")
  endforeach()
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${GAME_INCLUDE_DIRS})
    target_link_libraries(${target} PUBLIC ${GL_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${GAME_INCLUDE_DIRS})
    target_link_libraries(${target} INTERFACE ${GL_DEPS})
  endif()
endfunction()

# A subsystem's test executable: tests/<dir>/*.cpp -> <name>_tests, its
# cases registered with CTest as "<name>.<Suite>.<Case>".
function(game_tests name dir)
  cmake_parse_arguments(GT "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name}_tests PRIVATE ${GT_DEPS} testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  # The ";" between the variables must survive the list expansions inside
  # gtest_discover_tests (CMake 3.25): seven backslashes keep it.
  string(REPEAT "\\" 7 _sep)
  string(APPEND _sep ";")
  gtest_discover_tests(${name}_tests TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ENVIRONMENT "GAME_TOOLS_DIR=${CMAKE_BINARY_DIR}/tools${_sep}GAME_SOURCE_DIR=${PROJECT_SOURCE_DIR}${_sep}GAME_DISC_DIR=${CMAKE_BINARY_DIR}/disc")
endfunction()
