# The graphics tool runs the platform's graphics stand-in (no window).
target_link_libraries(${name} PRIVATE platform)
