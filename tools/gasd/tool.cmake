# The relay server speaks the kit stand-in's frames through its own session
# routing, over the platform's loopback sockets.
target_link_libraries(${name} PRIVATE platform ZLIB::ZLIB)
