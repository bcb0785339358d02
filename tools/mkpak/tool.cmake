# The listing checks a pack with the game's own directory check, compiled in
# from its one source file (the tool links no game library).
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/foundation/PackDirectoryCheck.cpp)
target_include_directories(${name} PRIVATE ${GAME_INCLUDE_DIRS})
