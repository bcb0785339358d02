# The runner is the game's career on the disc's data without the front end.
target_link_libraries(${name} PRIVATE app)
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/GlobalNew.cpp)
game_whole_program(${name})
