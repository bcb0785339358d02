target_link_libraries(${name} PRIVATE render stadium people meshwriter)
# The templates are written by the game's own template writer, compiled in
# from its one source file.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/people/appearance/LayerTemplateWriter.cpp)
target_include_directories(${name} PRIVATE ${GAME_INCLUDE_DIRS})
# The generic heads' tables and names, for the face layers' names.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/people/appearance/GenericHeadTables.cpp)
# The body mesh writer again as a library, for the people tests.
add_library(bodywriter STATIC ${CMAKE_CURRENT_LIST_DIR}/BodyWriter.cpp)
target_include_directories(bodywriter PUBLIC ${PROJECT_SOURCE_DIR}/tools)
target_link_libraries(bodywriter PUBLIC meshwriter)
target_include_directories(bodywriter PRIVATE ${GAME_INCLUDE_DIRS})
