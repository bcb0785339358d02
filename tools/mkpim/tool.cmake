target_link_libraries(${name} PRIVATE PNG::PNG)
# FreeType draws the adverts' words (Debian's libfreetype-dev).
find_package(Freetype REQUIRED)
target_link_libraries(${name} PRIVATE Freetype::Freetype)
