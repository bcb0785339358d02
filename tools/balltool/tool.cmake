# The ball program runs the match engine's ball.
target_link_libraries(${name} PRIVATE match app)
