# The listing checks a pack with the game's own directory check.
target_link_libraries(${name} PRIVATE foundation)
