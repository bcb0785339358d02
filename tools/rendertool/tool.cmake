target_link_libraries(${name} PRIVATE render stadium people presentation app anim meshwriter)
