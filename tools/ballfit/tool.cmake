# The fitter samples the match engine's own ball simulation.
target_link_libraries(${name} PRIVATE match app)
