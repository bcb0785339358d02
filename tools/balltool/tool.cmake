# The ball program runs the ball simulation.
target_link_libraries(${name} PRIVATE matchball)
