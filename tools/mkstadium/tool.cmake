# The stadium tool writes its meshes with mkmesh's writer and lays the
# stands round the engine's pitch (the ball library's).
target_link_libraries(${name} PRIVATE meshwriter matchball)
