# The lobby server serves the generated login service over the game's own
# message model and cipher key format.
target_sources(${name} PRIVATE ${LOBBY_SERVER_SRCS})
set_source_files_properties(${LOBBY_SERVER_SRCS} PROPERTIES GENERATED TRUE COMPILE_OPTIONS -w SKIP_UNITY_BUILD_INCLUSION ON)
add_dependencies(${name} online)
target_link_libraries(${name} PRIVATE online)
