# The tool runs the game's match process on the disc's data.
target_link_libraries(${name} PRIVATE app)
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/GlobalNew.cpp)
