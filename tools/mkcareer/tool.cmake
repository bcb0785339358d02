# mkcareer builds the demo world with mkworld's own builder, so the clubs it
# ranks are the clubs the statistics database is made of.
target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/mkworld/WorldBuilder.cpp
                               ${CMAKE_CURRENT_SOURCE_DIR}/mkworld/WorldRules.cpp
                               ${CMAKE_CURRENT_SOURCE_DIR}/mkworld/WorldSettings.cpp
                               ${CMAKE_CURRENT_SOURCE_DIR}/mkworld/Utf.cpp)
