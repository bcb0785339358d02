/*
 * Turns pixels into 8-bit RGBA PNG files through libpng. The dump function reads a rectangle of
 * graphics memory pixel by pixel, converts each raw value to opaque RGBA according to its format,
 * and hands the finished buffer to the writer. The writer takes tightly packed rows and returns
 * false when the size, the file or libpng fails.
 */
#include "platform/gs/GsPng.h"

#include "platform/gs/GsMemory.h"

#include <png.h>

#include <cstdio>
#include <vector>

bool kvoWritePngRgba(const std::string& path, const std::uint8_t* rgba, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(f);
        return false;
    }
    // libpng reports errors by jumping back here, so this must be set before the first call that
    // writes; the struct and the file are then released in one place.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba + static_cast<std::size_t>(y) * width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered bytes, so a write that fails only now still counts as failure.
    return std::fclose(f) == 0;
}

bool kvoGsDumpVram(const std::string& path, std::uint32_t baseBlock, std::uint32_t bufferWidth, int psm, int x,
                   int y, int width, int height) {
    const GsPsmInfo* info = GsGetPsmInfo(psm);
    if (!info || width <= 0 || height <= 0 || width > 2048 || height > 2048) return false;
    const GsMemory& mem = GsMemory::Instance();
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            const std::uint32_t v = mem.ReadPixel(psm, baseBlock, bufferWidth, static_cast<std::uint32_t>(x + i),
                                                  static_cast<std::uint32_t>(y + j));
            std::uint8_t* o = &rgba[(static_cast<std::size_t>(j) * width + i) * 4];
            std::uint8_t r, g, b;
            // Depth is tested first, or a 16-bit Z value would be split into colour channels
            // below.
            if (GsIsZPsm(psm)) {
                // The shift leaves the top eight bits: a 24-bit depth 0xABCDEF >> 16 gives 0xAB.
                const int top = psm == KVO_GS_PSMZ32 ? 24 : psm == KVO_GS_PSMZ24 ? 16 : 8;
                r = g = b = static_cast<std::uint8_t>(v >> top);
            } else if (info->valueMask == 0xFFu || info->valueMask == 0xFu) {
                // Times 17 spreads 0..15 over 0..255: 15 becomes 255.
                r = g = b = static_cast<std::uint8_t>(info->valueMask == 0xFu ? v * 17 : v);
            } else if (info->bitsPerPixel == 16) {
                // Five bits move up without filling the low three, so 31 gives 248.
                r = static_cast<std::uint8_t>((v & 0x1F) << 3);
                g = static_cast<std::uint8_t>(((v >> 5) & 0x1F) << 3);
                b = static_cast<std::uint8_t>(((v >> 10) & 0x1F) << 3);
            } else {
                r = static_cast<std::uint8_t>(v);
                g = static_cast<std::uint8_t>(v >> 8);
                b = static_cast<std::uint8_t>(v >> 16);
            }
            o[0] = r;
            o[1] = g;
            o[2] = b;
            o[3] = 0xFF;
        }
    return kvoWritePngRgba(path, rgba.data(), width, height);
}
