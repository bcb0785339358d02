# The sound tool runs the sound driver's client and the driver itself.
target_link_libraries(${name} PRIVATE sound platform)
