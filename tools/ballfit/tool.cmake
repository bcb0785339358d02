# The fitter samples the ball simulation, and nothing else of the engine.
target_link_libraries(${name} PRIVATE matchball)
# Its own arithmetic (the fit) runs for minutes under the sanitizers, which
# the disc build cannot wait for; the library code it calls keeps them.
if(GAME_SANITIZE)
  target_compile_options(${name} PRIVATE -fno-sanitize=all)
endif()
