# The network console runs the game's own transport.
target_link_libraries(${name} PRIVATE network)
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/GlobalNew.cpp)
