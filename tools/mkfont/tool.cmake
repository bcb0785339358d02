# FreeType renders the fonts (Debian's libfreetype-dev).
find_package(Freetype REQUIRED)
target_link_libraries(${name} PRIVATE Freetype::Freetype)
