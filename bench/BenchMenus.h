// The menu chunk handlers the menu benchmarks load their screens through.
#pragma once

#include "foundation/ChunkFile.h"
#include "menuframework/Menu.h"

// Registers the layout, cursor, symbol and picture chunk handlers, once.
inline void RegisterMenuChunks() {
    static bool s_Registered = false;
    if (!s_Registered) {
        s_Registered = true;
        ChunkFile::RegisterHandler(ChunkFile::Tag("mxml"), &Menu::LoadLayoutChunk);
        ChunkFile::RegisterHandler(ChunkFile::Tag("mcur"), &Menu::LoadCursorChunk);
        ChunkFile::RegisterHandler(ChunkFile::Tag("msym"), &Menu::LoadMenuSymbolChunk);
        ChunkFile::RegisterHandler(ChunkFile::Tag("lsym"), &Menu::LoadLegendSymbolChunk);
        ChunkFile::RegisterHandler(ChunkFile::Tag("mpim"), &Menu::LoadBitmapChunk);
    }
}
