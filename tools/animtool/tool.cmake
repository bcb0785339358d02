# The animation program plays the game's skeletons and clips.
target_link_libraries(${name} PRIVATE anim app)
