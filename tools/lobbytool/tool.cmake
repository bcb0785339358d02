# The lobby program runs the game's own lobby client code.
target_link_libraries(${name} PRIVATE online)
