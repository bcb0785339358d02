# The fitter samples the match engine's own ball simulation.
target_link_libraries(${name} PRIVATE match app)
# Its own arithmetic (the fit) runs for minutes under the sanitizers, which
# the disc build cannot wait for; the library code it calls keeps them.
if(GAME_SANITIZE)
  target_compile_options(${name} PRIVATE -fno-sanitize=all)
endif()
