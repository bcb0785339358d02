# The stadium tool writes its meshes with mkmesh's writer and lays the
# stands round the engine's pitch (the ball library's).
target_link_libraries(${name} PRIVATE meshwriter matchball)
# The goal nets' cloth settles in mkstadium with the game's own step.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src/stadium/nets/GoalNetCloth.cpp)
