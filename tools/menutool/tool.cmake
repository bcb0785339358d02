target_link_libraries(${name} PRIVATE render menuframework gamedata frontend online)
