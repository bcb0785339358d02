# The password checker runs the game's own password code.
target_link_libraries(${name} PRIVATE foundation)
