# The relay server speaks the kit stand-in's frames through its own session
# routing, over the platform's loopback sockets; forged game messages are
# written with the game's bit stream.
target_link_libraries(${name} PRIVATE network platform ZLIB::ZLIB)
