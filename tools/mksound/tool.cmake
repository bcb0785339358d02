# mksound runs sox and espeak-ng on worker threads.
find_package(Threads REQUIRED)
target_link_libraries(${name} PRIVATE Threads::Threads)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
