# The mesh writer is a library of its own, which the people and stadium
# tools link too; mkmesh takes the engine's pitch from the ball library.
add_library(meshwriter STATIC ${CMAKE_CURRENT_LIST_DIR}/writer/MeshWriter.cpp)
target_include_directories(meshwriter PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(${name} PRIVATE meshwriter matchball)
