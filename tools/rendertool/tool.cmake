target_link_libraries(${name} PRIVATE render)
target_link_libraries(${name} PRIVATE people)
