# The templates are written by the game's own template writer, compiled in
# from its one source file.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/people/appearance/LayerTemplateWriter.cpp)
target_include_directories(${name} PRIVATE ${GAME_INCLUDE_DIRS})
# The generic heads' tables and names, for the face layers' names.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/people/appearance/GenericHeadTables.cpp)
