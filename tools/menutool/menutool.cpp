// menutool: checks of the menu toolkit on the software graphics path.
//   menutool text DIR [--disc D] [--font SLOT FILE]
//       loads the disc's fonts and game text, draws a sample line in every
//       font number (plain, scaled 1.5 and running up the screen; a number
//       whose font did not load draws with the main font), a picture of the
//       line drawn into a 4-bit bitmap, and writes DIR/text.png and
//       DIR/bitmap.png. Prints "measure FONT WIDTH TEXT" (width in 1/16
//       pixel) for each line drawn and for "T", "o" and "To" in every font.
//       --font loads FILE from the host into SLOT in place of the disc's
//       font (to see how a damaged file is refused).
//   menutool swf FILE DIR [--disc D]
//       reads a Flash movie from the disc (or a local file), writes its
//       shape element tree to DIR/tree.txt, plays it for its frames into
//       DIR/frame_NNN.png and prints "frame N label L" per frame.
//   menutool anim DIR
//       runs every animation kind on rectangles into DIR/frame_NNN.png and
//       prints "anim NAME frame F x y alpha" per frame and "queued NAME
//       start S" for three queued shows.
//   menutool shapes DIR [--disc D]
//       reads the disc's test layout of menu graphics, draws it once into
//       DIR/shapes.png and prints "graphic NAME KIND X0 Y0 X1 Y1" (its
//       screen box in pixels) for each graphic drawn.
//   menutool gallery PAGE DIR [--pads FILE] [--keys FILE] [--frames N] [--disc D]
//       opens a page of menu kinds on the disc's menu resources and the
//       gallery's layouts, runs it with the pad script (ports 0 and 1; the
//       page's own input without one) and the key script ("frame N type
//       TEXT", "frame N key Backspace|Enter|Left|Right|Delete"), writes
//       DIR/frame_NNNNNN.png every 5 blanks and prints the framework's
//       debug lines. Pages: "tables" (a row list of 30 players with its
//       scroll bar, Circle re-sorts it, beside a statistics table that
//       scrolls its texts), "twin" (two menus on pads 0 and 1 confirming),
//       "freetext" (the multi-line text popup fed by the key script) and
//       "all" (every page in turn with its own input, and DIR/sheet.png,
//       one frame of each page).
//   menutool online URL USER PASSWORD-FILE DIR [--frames N] [--pads FILE] [--disc D]
//       goes online and logs in through the game's online steps (the
//       password on the file's first line), opens a main menu stand-in
//       (title 1, one entry, not available) and two menus over it, and runs
//       50 frames a second with the lobby's event poll, writing
//       DIR/frame_NNNNNN.png every 5 blanks and the framework's debug lines.
//       When the lobby goes the menus drop back to the main menu's message
//       box ("Menu: drop back TEXT-ID blank N"); without a pad script Cross
//       closes it a second later ("Menu: drop back ready blank N"), and the
//       run ends half a second on (at most N frames, default 3000). Prints
//       "Busy: updates U flips F" of the busy thread.
#include "common/HelpOption.h"
#include "foundation/FileLoad.h"
#include "foundation/PackFile.h"
#include "foundation/TextSystem.h"
#include "foundation/UnicodeString.h"
#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsPng.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/iop/stream/IopStreamModule.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/DmaStream.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/View.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"
#include "render/text/FontManager.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kScreen = 512;
// The font numbers the game's texts use, with their names.
const struct {
    int number;
    const char* name;
} kFonts[] = {{2, "copylarge"},        {4, "title"}, {5, "playerNumbers"}, {6, "PlayerNamesBig"},
              {7, "PlayerNamesSmall"}, {9, "led"}};

std::string Narrow(const UnicodeString& text) {
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const unsigned short u = text.GetBuffer()[i];
        if (u < 128) {
            out += char(u);
        } else {
            // UTF-8 of the unit (units below 256 taken as Latin-1 here).
            if (u < 0x800) {
                out += char(0xC0 | u >> 6);
            } else {
                out += char(0xE0 | u >> 12);
                out += char(0x80 | (u >> 6 & 0x3F));
            }
            out += char(0x80 | (u & 0x3F));
        }
    }
    return out;
}

int Measure(const char* name, const UnicodeString& text, unsigned font) {
    int width = 0, top = 0;
    text.GetDimensions(font, 1.0f, 1.0f, &width, &top);
    std::printf("measure %s %d %s\n", name, width, Narrow(text).c_str());
    return width;
}

bool OpenDisc(const std::string& disc) {
    GetHostConfig().discDir = disc;
    IopPackModuleRegister();
    IopStreamModuleRegister();
    return InitPackFileSystem(PACK_MEDIA_DVD, PACK_MEDIA_DVD, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1", nullptr,
                              nullptr) == 0 &&
           OpenPackFile("\\KOBROOT\\pack_ee.pak") == 0;
}

void SetUpView() {
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    View::ConstructInstance();
    View& view = View::m_instance;
    ResetGraphicsDevices(gDmaChannels);
    view.SetDisplayMode(kScreen, kScreen, kScreen, kScreen, 3, 0, 0x30, 2, 0, 1, 0);
    view.CreateMainLayer();
    AllocateDrawPacketBuffers();
    AllocateUploadPacketBuffers(1);
    VuMicrocodeManager::Initialise();
    VuMicrocodeManager::CreateResidencyCaches();
    TexManager::Init((view.GetVramBytes() + 8191) & ~8191u, view.m_ZPage * 8192, 0x100000);
    TexManager::InitStreamingLayout();
    TexManager::InstallUploadInterrupt();
}

// The frame, a dark background, screen coordinates from the top left.
void BeginList(DrawList& list) {
    View& view = View::m_instance;
    list.BeginOnDrawHeap();
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(10, true, 0, 1, kGifRegsAd);
    list.AppendAd(KVO_GS_FRAME_1, view.GetFrameValue(view.CurrentBuffer()));
    list.AppendAd(KVO_GS_ZBUF_1, view.GetZbufValue() | 1ull << 32);  // no depth writes
    list.AppendAd(KVO_GS_TEST_1, 0x30000);
    list.AppendAd(KVO_GS_SCISSOR_1, std::uint64_t(kScreen - 1) << 16 | std::uint64_t(kScreen - 1) << 48);
    list.AppendAd(KVO_GS_XYOFFSET_1, 0);
    list.AppendAd(KVO_GS_ALPHA_1, 0);
    list.AppendAd(KVO_GS_PRIM, 6);
    list.AppendAd(KVO_GS_RGBAQ, 0x80301810u);
    list.AppendAd(KVO_GS_XYZ2, 0);
    list.AppendAd(KVO_GS_XYZ2, std::uint64_t(kScreen * 16) | std::uint64_t(kScreen * 16) << 16);
    list.CloseTag();
}

int Text(const std::string& dir, const std::string& disc, int replaceSlot, const std::string& replaceFile) {
    std::filesystem::create_directories(dir);
    if (!OpenDisc(disc)) {
        std::printf("error: no demo disc at %s\n", disc.c_str());
        return 1;
    }
    SetUpView();
    FontManager& fm = FontManager::m_fm;
    fm.LoadMenuFonts();
    fm.LoadPlayerFonts();
    fm.LoadLedFont();
    if (replaceSlot >= 0) {
        std::ifstream in(replaceFile, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const char* why = "";
        if (!in.good() && !in.eof())
            std::printf("FontManager: slot %d \"%s\" is missing\n", replaceSlot, replaceFile.c_str());
        else if (!fm.BuildSlot(replaceSlot, "replaced", bytes.data(), bytes.size(), FontManager::kFontColour,
                               replaceSlot == 2 || replaceSlot == 4, &why))
            std::printf("FontManager: slot %d \"%s\" is refused: %s; its texts use slot %d\n", replaceSlot,
                        replaceFile.c_str(), why, FontManager::kMainSlot);
        else
            std::printf("FontManager: slot %d \"%s\" loaded from the host\n", replaceSlot, replaceFile.c_str());
    }
    // The fonts' sheets reach video memory, as at the start of a frame.
    TexManager::UploadPendingTextures();
    std::uint32_t size = 0;
    char* file = static_cast<char*>(LoadFile_func(nullptr, "text/english.dat", &size));
    if (!InitialiseTextSystem(TEXT_SYSTEM_TABLE, size ? file : nullptr, size))
        std::printf("text: text/english.dat is missing or damaged\n");
    std::printf("text: %d texts\n", GetNumTexts());

    // The sample: kerned pairs, digits, a game text, accented letters and
    // the trade mark sign (drawn from the main font at the end of the frame).
    UnicodeString sample;
    sample.BuildFromAsciiString("To AV Wa 0123 ");
    sample.Append(GetText(478));
    const unsigned short accents[] = {' ', 0xC9, 0xE9, 0xFC, 0xDF, 0x2122, 0};
    UnicodeString tail(accents);
    sample.Append(tail);

    int failures = 0;
    View& view = View::m_instance;
    DrawList list;
    BeginList(list);
    const std::uint32_t white = 0x80808080u, gold = 0x80207080u;
    // Each line under its label: sprite text doubles the measured top.
    int y = 4 * 16;
    for (const auto& font : kFonts) {
        const bool loaded = fm.IsLoaded(unsigned(font.number));
        UnicodeString label;
        label.BuildFromAsciiString(font.name);
        if (!loaded) label.Append(" (main font)");
        int top = 0;
        sample.GetDimensions(unsigned(font.number), 1.0f, 1.0f, nullptr, &top);
        AddTextToDrawList(list, nullptr, label, 2, 8 * 16, y + 10 * 16, 1, gold, 0.6f, 0.6f);
        y += 14 * 16 - 2 * top;
        AddTextToDrawList(list, nullptr, sample, unsigned(font.number), 8 * 16, y, 1, white, 1.0f, 1.0f);
        y -= top;
    }
    UnicodeString big;
    big.BuildFromAsciiString("Scaled 1.5: ");
    big.Append(GetText(37));
    AddTextToDrawList(list, nullptr, big, 4, 8 * 16, y + 48 * 16, 1, white, 1.5f, 1.5f);
    UnicodeString vertical;
    vertical.BuildFromAsciiString("Up the side ");
    vertical.Append(tail);
    AddVerticalTextToDrawList(list, nullptr, vertical, 2, (kScreen - 24) * 16, (kScreen - 16) * 16, 1, gold, 1.0f,
                              1.0f);
    std::printf("queued glyphs: %d sprite, %d vertical\n", QueuedSpriteGlyphs(), QueuedVerticalGlyphs());
    FlushTextQueue(list, nullptr);
    view.SendFrameAndFlip(list.End(), nullptr, 1);
    if (!kvoDmaLastError(KVO_DMA_VIF1).empty()) {
        std::printf("error: %s\n", kvoDmaLastError(KVO_DMA_VIF1).c_str());
        ++failures;
    }
    const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
    if (!kvoGsDumpVram(dir + "/text.png", fbp * 32, kScreen / 64, KVO_GS_PSMCT32, 0, 0, kScreen, kScreen)) ++failures;

    // Into a 4-bit bitmap, as the shirt names are made.
    BitMap bitmap(false);
    bitmap.m_Width = 512;
    bitmap.m_Height = 64;
    bitmap.m_PixelFormat = 20;
    bitmap.AllocateTextureData();
    bitmap.ClearTexels();
    int width = 0, above = 0, below = 0;
    sample.GetBitmapDimensions(6, 16, &width, &above, &below, false, 1.0f, 1.0f);
    std::printf("bitmap: %d wide, %d above and %d below the line (1/16 pixel)\n", width, above, below);
    sample.DrawIntoBitmap(bitmap, 6, 4, 40, 16);
    std::vector<std::uint8_t> rgba(std::size_t(bitmap.m_Width) * bitmap.m_Height * 4);
    for (int i = 0; i < bitmap.m_Width * bitmap.m_Height; ++i) {
        const int value = bitmap.m_pTexels[i / 2] >> (i & 1 ? 4 : 0) & 15;
        rgba[std::size_t(i) * 4] = rgba[std::size_t(i) * 4 + 1] = rgba[std::size_t(i) * 4 + 2] =
            std::uint8_t(value * 17);
        rgba[std::size_t(i) * 4 + 3] = 255;
    }
    if (!kvoWritePngRgba(dir + "/bitmap.png", rgba.data(), bitmap.m_Width, bitmap.m_Height)) ++failures;
    std::printf("wrote %s/text.png, bitmap.png\n", dir.c_str());

    UnicodeString t, o, to;
    t.BuildFromAsciiString("T");
    o.BuildFromAsciiString("o");
    to.BuildFromAsciiString("To");
    for (const auto& font : kFonts) {
        const unsigned n = unsigned(font.number);
        Measure(font.name, sample, n);
        const int apart = Measure(font.name, t, n) + Measure(font.name, o, n);
        const int together = Measure(font.name, to, n);
        if (fm.IsLoaded(n))
            std::printf("kerning %s: \"To\" %d, its letters apart %d%s\n", font.name, together, apart,
                        together < apart ? " (closer)" : "");
    }
    Measure("copylarge", big, 2);
    Measure("copylarge", vertical, 2);
    std::printf("%s\n", failures ? "text FAILED" : "text done");
    return failures ? 1 : 0;
}

}  // namespace

int ShapesCheck(const std::string& dir);
int SwfCheck(const std::string& file, const std::string& dir);
int AnimCheck(const std::string& dir);
int Gallery(const std::string& page, const std::string& dir, const std::string& padsFile,
            const std::string& keysFile, int frames);
int OnlineRun(const std::string& url, const std::string& user, const std::string& passwordFile,
              const std::string& dir, int frames, const std::string& padsFile);

int main(int argc, char** argv) {
    const char* const usage =
        "usage: menutool text DIR [--disc D] [--font SLOT FILE]\n"
        "       menutool shapes DIR [--disc D]\n"
        "       menutool swf FILE DIR [--disc D]\n"
        "       menutool anim DIR\n"
        "       menutool gallery PAGE DIR [--pads FILE] [--keys FILE] [--frames N] [--disc D]\n"
        "       menutool online URL USER PASSWORD-FILE DIR [--frames N] [--pads FILE] [--disc D]\n";
    if (HelpAsked(argc, argv)) return ShowUsage(usage, true);
    if (argc >= 3 && std::string(argv[1]) == "text") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        int slot = -1;
        std::string file;
        for (int i = 3; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--disc" && i + 1 < argc) {
                disc = argv[++i];
            } else if (arg == "--font" && i + 2 < argc) {
                slot = std::atoi(argv[++i]);
                file = argv[++i];
            } else {
                slot = -2;
                break;
            }
        }
        if (slot >= -1 && slot < FontManager::kSlots) return Text(argv[2], disc, slot, file);
    }
    if ((argc == 3 || argc == 5) && std::string(argv[1]) == "shapes") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        if (argc == 5) {
            if (std::string(argv[3]) != "--disc") return ShowUsage(usage, false);
            disc = argv[4];
        }
        if (!OpenDisc(disc)) {
            std::printf("error: no demo disc at %s\n", disc.c_str());
            return 1;
        }
        SetUpView();
        return ShapesCheck(argv[2]);
    }
    if ((argc == 4 || argc == 6) && std::string(argv[1]) == "swf") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        if (argc == 6) {
            if (std::string(argv[4]) != "--disc") return ShowUsage(usage, false);
            disc = argv[5];
        }
        // A local file needs no disc; the disc's pictures are used when it is there.
        if (!OpenDisc(disc) && !std::filesystem::is_regular_file(argv[2])) {
            std::printf("error: no demo disc at %s\n", disc.c_str());
            return 1;
        }
        SetUpView();
        return SwfCheck(argv[2], argv[3]);
    }
    if (argc >= 4 && std::string(argv[1]) == "gallery") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        std::string pads, keys;
        int frames = 0;
        for (int i = 4; i < argc; ++i) {
            const std::string arg = argv[i];
            if (i + 1 >= argc) return ShowUsage(usage, false);
            if (arg == "--pads") pads = argv[++i];
            else if (arg == "--keys") keys = argv[++i];
            else if (arg == "--frames") frames = std::atoi(argv[++i]);
            else if (arg == "--disc") disc = argv[++i];
            else return ShowUsage(usage, false);
        }
        if (!OpenDisc(disc)) {
            std::printf("error: no demo disc at %s\n", disc.c_str());
            return 1;
        }
        SetUpView();
        const int result = Gallery(argv[2], argv[3], pads, keys, frames);
        if (result == 2) return ShowUsage(usage, false);
        return result;
    }
    if (argc >= 6 && std::string(argv[1]) == "online") {
        std::string disc = (std::filesystem::path(argv[0]).parent_path() / ".." / "disc").string();
        std::string pads;
        int frames = 0;
        for (int i = 6; i < argc; ++i) {
            const std::string arg = argv[i];
            if (i + 1 >= argc) return ShowUsage(usage, false);
            if (arg == "--pads") pads = argv[++i];
            else if (arg == "--frames") frames = std::atoi(argv[++i]);
            else if (arg == "--disc") disc = argv[++i];
            else return ShowUsage(usage, false);
        }
        if (!OpenDisc(disc)) {
            std::printf("error: no demo disc at %s\n", disc.c_str());
            return 1;
        }
        SetUpView();
        const int result = OnlineRun(argv[2], argv[3], argv[4], argv[5], frames, pads);
        if (result == 2) return ShowUsage(usage, false);
        return result;
    }
    if (argc == 3 && std::string(argv[1]) == "anim") {
        SetUpView();
        return AnimCheck(argv[2]);
    }
    return ShowUsage(usage, false);
}
