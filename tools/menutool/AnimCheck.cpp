// menutool swf and anim: a Flash movie read and played frame by frame, and
// every animation kind run on rectangles, drawn into PNG frames on the
// software graphics path.
#include "foundation/FileLoad.h"
#include "foundation/References.h"
#include "menuframework/Menu.h"
#include "menuframework/anim/MenuAnim.h"
#include "menuframework/graphics/MenuGraphic.h"
#include "menuframework/graphics/MenuShapes.h"
#include "menuframework/graphics/ShapeElements.h"
#include "menuframework/swf/SwfReader.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsPng.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

int DrawMenuList(MenuGraphicList& list, bool report, std::uint32_t* fbp);

namespace {

// A failed draw still gets its picture written, so there is something to look at; the result is
// true only when both the drawing and the PNG succeeded.
bool DumpFrame(MenuGraphicList& list, const std::string& dir, int frame) {
    std::uint32_t fbp = 0;
    int failures = DrawMenuList(list, false, &fbp);
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%03d.png", frame);
    // The frame base counts GS pages and the dump wants blocks, 32 to a page: page 70 is block
    // 2240. The 8 is the buffer width in units of 64 pixels, 512 / 64.
    if (!kvoGsDumpVram(dir + name, fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 512)) ++failures;
    return failures == 0;
}

// The labelled-frame entry a frame stands in; -1 before the first.
int LabelOf(const MenuGraphicList& list, unsigned int frame) {
    // The last match wins, which needs the labels in ascending frame order: with labels at 0, 10
    // and 20, frame 12 gives 1.
    int label = -1;
    for (int i = 0; i < list.LabeledFrames(); ++i)
        if (list.GetNthLabeledFrame(i) <= frame) label = i;
    return label;
}

}  // namespace

// Reads the movie while dumping its element tree, then plays it, printing and drawing each frame.
// The bitmap reference has to be in place before the read.
int SwfCheck(const std::string& file, const std::string& dir) {
    std::filesystem::create_directories(dir);
    const std::string stem = std::filesystem::path(file).stem().string();
    // The movie's bitmaps are named after it; their pixels come from the
    // menu picture of that name when the disc has one.
    const std::string picture = "menus/" + stem + ".pim", pictureName = stem + "pim";
    const int texture = Exists(picture.c_str())
                            ? TexManager::LoadNamedTexture(picture.c_str(), pictureName.c_str(), Texture::kStreamed,
                                                           Texture::kStreamed)
                            : -1;
    BitMapStore store(texture >= 0 ? TexManager::GetTexture(texture) : nullptr);
    // The table gets the address of a local, so both ways out of the function clear the references
    // before store goes.
    if (texture >= 0) MenuReferences().AddReference(pictureName.c_str(), &store, kMenuPictureReference);
    TexManager::UploadPendingTextures();

    MenuGraphicList movie;
    std::FILE* tree = std::fopen((dir + "/tree.txt").c_str(), "w");
    XML_ELEMENT::ms_pDump = tree;
    bool read = false;
    if (std::filesystem::is_regular_file(file)) {
        // A local file.
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        read = SwfReadImage(&movie, bytes.data(), bytes.size(), stem.c_str());
    } else {
        read = movie.ReadSwf("", file.c_str(), stem.c_str());
    }
    // The dump pointer is static: it is reset before the file closes so that no later read writes
    // to a closed file.
    XML_ELEMENT::ms_pDump = nullptr;
    if (tree) std::fclose(tree);
    std::printf("swf %s: %s, %d graphics, %d labelled frames\n", file.c_str(), read ? "read" : "refused",
                movie.Count(), movie.LabeledFrames());
    // Only a refused movie with nothing in it ends here; one that was refused but holds graphics
    // is still played.
    if (!read && movie.Count() == 0) {
        MenuReferences().Clear();
        return 1;
    }

    // Sprites play through their own animations (their actions stop them);
    // the other placements are set frame by frame.
    MenuAnimManager& manager = Menu::mStaticAnimManager;
    std::vector<MenuGraphicInstance*> sprites;
    for (MenuGraphic* g : movie.Children())
        if (auto* instance = dynamic_cast<MenuGraphicInstance*>(g); instance && instance->HoldsSprite())
            sprites.push_back(instance);
    // A movie of length 0 still gets one frame drawn.
    const unsigned int frames = std::max(1u, movie.AnimLen());
    int failures = 0;
    for (unsigned int f = 0; f < frames; ++f) {
        for (MenuGraphic* g : movie.Children())
            if (!g->HoldsSprite() || f == 0) g->SetFromFrame(f);
        // The trigger takes the place of an update on frame 0, so a movie of three frames gets one
        // round of triggers and two updates.
        if (f == 0)
            for (MenuGraphicInstance* s : sprites) s->Trigger(nullptr, 0);
        else
            manager.Update();
        // The first sprite's own frame speaks for all of them in the label and the printout. It
        // can fall behind f once an action has stopped the sprite.
        const unsigned int shown = sprites.empty() ? f : sprites.front()->m_Frame;
        std::printf("frame %u label %d shows %u", f, LabelOf(movie, shown), shown);
        for (MenuGraphicInstance* s : sprites)
            if (MenuGraphicList* list = dynamic_cast<MenuGraphicList*>(s->GetGraphic()))
                for (MenuGraphic* c : list->Children()) {
                    const MenuAnimFrame* r = c->m_pStream ? c->m_pStream->GetFrame(shown) : nullptr;
                    if (r)
                        std::printf(" (x %.3f alpha %d)", double(s->m_Position.x + r->t[0]), int(r->cxf.aMul));
                }
        std::printf("\n");
        if (!DumpFrame(movie, dir, int(f))) ++failures;
    }
    // The static manager outlives this call but movie does not, so the animations on its sprites
    // are dropped first.
    manager.KillAll();
    MenuReferences().Clear();
    std::printf("wrote %s/tree.txt and %u frames\n%s\n", dir.c_str(), frames, failures ? "swf FAILED" : "swf done");
    return failures ? 1 : 0;
}

namespace {

// The rectangle is handed to the list. The one caller passes a list that owns its children, so the
// returned pointer is for setting up and watching, not for deleting.
MenuRect* Box(MenuGraphicList& list, const char* name, float x, float y, std::uint32_t colour) {
    auto* r = new MenuRect;
    r->SetLabel(name);
    r->SetWH(0.08f, 0.08f);
    r->m_Colour = colour;
    r->SetPosition(x, y);
    list.Add(r);
    return r;
}

}  // namespace

// Runs the animations for 40 frames, printing positions and alphas and drawing each frame. The
// result covers drawing and PNG writing only: the printed values are not checked here.
int AnimCheck(const std::string& dir) {
    std::filesystem::create_directories(dir);
    MenuGraphicList screen;
    screen.SetFlag(MenuGraphic::kOwnsChildren);
    MenuAnimManager manager;
    struct Watched {
        const char* name;
        MenuGraphic* graphic;
    };
    std::vector<Watched> watched;
    const auto Watch = [&](const char* name, float x, float y, std::uint32_t colour) {
        MenuRect* r = Box(screen, name, x, y, colour);
        watched.push_back({name, r});
        return r;
    };
    MenuRect* move = Watch("move", 0.05f, 0.05f, 0x802040E0u);
    // The numbers after the graphic are the delay and the length in frames. At 20 of the 40 frames
    // run, the second half shows how the rectangle is left once the movement is over.
    manager.Add(new MenuMoveAnim(move, 0, 20, NDCPoint(0.05f, 0.05f), NDCPoint(0.8f, 0.05f)));
    MenuRect* curve = Watch("curve", 0.05f, 0.2f, 0x8040C040u);
    manager.Add(new MenuQBMoveAnim(curve, 0, 20, NDCPoint(0.05f, 0.35f), NDCPoint(0.45f, 0.1f),
                                   NDCPoint(0.85f, 0.35f)));
    MenuRect* pingpong = Watch("pingpong", 0.05f, 0.45f, 0x80E0A020u);
    auto* pp = new MenuMoveAnim(pingpong, 0, 8, NDCPoint(0.05f, 0.45f), NDCPoint(0.4f, 0.45f));
    pp->SetFlags(kAnimPingPong);
    manager.Add(pp);
    MenuRect* reversed = Watch("reversed", 0.5f, 0.45f, 0x80A0A0A0u);
    auto* rev = new MenuMoveAnim(reversed, 0, 10, NDCPoint(0.5f, 0.45f), NDCPoint(0.85f, 0.45f));
    rev->SetFlags(kAnimReversed);
    manager.Add(rev);
    MenuRect* fade = Watch("fade", 0.05f, 0.6f, 0x80FFFFFFu);
    manager.Add(new MenuAlphaAnim(fade, 0, 20, 255, 0));
    MenuRect* flash = Watch("flash", 0.2f, 0.6f, 0x8000C0FFu);
    manager.Add(new MenuFlashAnim(flash, 0, 20, 2));
    MenuRect* scale = Watch("scale", 0.4f, 0.6f, 0x80FF60FFu);
    manager.Add(new MenuScaleAnim(scale, 0, 20, 1.0f, 2.0f));
    // A menu sound after five frames, and a trigger of a stream of its own.
    manager.Add(new MenuSFXAnim(5, 1, MenuSFXType(4)));
    MenuRect* trigger = Watch("trigger", 0.7f, 0.6f, 0x8080FF80u);
    auto* stream = new MenuAnimStream(10);
    for (int i = 0; i < 10; ++i)
        if (MenuAnimFrame* f = MenuAnimFrame::Allocate()) {
            // Steps down the screen from y 0.6 at index 0 to 0.78 at index 9; index 6, where the
            // action below stops it, is at 0.72.
            f->SetTranslation(0.7f, 0.6f + 0.02f * float(i));
            stream->Push(f);
        }
    trigger->m_pStream = stream;
    auto* t = new MenuTriggerAnim(trigger, 1, 10, stream);
    t->AddActions({2, 6, 0});  // stops on frame 6
    manager.Add(t);

    // Three shows queued one after another, drawn into a list rebuilt every
    // frame.
    MenuGraphicList shown;
    shown.RemoveFlag(MenuGraphic::kOwnsChildren);  // the animations own what it shows
    // A manager of its own, because its update has to come after shown is emptied in each frame.
    MenuAnimManager queue;
    const struct {
        const char* name;
        std::uint16_t length;
        float x;
    } kShows[] = {{"show1", 10, 0.1f}, {"show2", 20, 0.4f}, {"show3", 5, 0.7f}};
    std::vector<MenuAnim*> shows;
    for (const auto& s : kShows) {
        auto* r = new MenuRect;
        r->SetLabel(s.name);
        r->SetWH(0.12f, 0.06f);
        r->m_Colour = 0x8030E0E0u;
        r->SetPosition(s.x, 0.8f);
        auto* anim = new MenuShowGraphicAnim(r, 0, s.length, &shown);
        // Each show is made with delay 0 and the queue sets its start. End to end, lengths of 10,
        // 20 and 5 start at 0, 10 and 30 and are over by 35, within the 40 frames.
        queue.AddQueued(anim);
        shows.push_back(anim);
    }
    // The raw pointers are read here, before the first update, and not used again afterwards.
    for (std::size_t i = 0; i < shows.size(); ++i) std::printf("queued %s start %d\n", kShows[i].name, shows[i]->m_Delay);

    int failures = 0;
    for (int f = 0; f < 40; ++f) {
        manager.Update();
        // Emptied before the queue's update, which puts in what is on show now; otherwise graphics
        // from earlier frames would stay in the list.
        shown.Reset();
        queue.Update();
        for (const Watched& w : watched) {
            const std::uint32_t alpha = w.graphic->m_Cxf.aMul;
            std::printf("anim %s frame %d %.3f %.3f %u\n", w.name, f, double(w.graphic->m_Position.x),
                        double(w.graphic->m_Position.y), alpha);
        }
        for (MenuGraphic* g : shown.Children()) std::printf("shown %s frame %d\n", g->GetLabel(), f);
        // Lent to screen for this one draw. Screen owns its children and shown is a local, so it
        // has to be taken out again before screen is destroyed, and before the next frame adds it
        // once more.
        screen.Add(&shown);
        if (!DumpFrame(screen, dir, f)) ++failures;
        screen.Remove(&shown);
    }
    // The list lets go of its graphics before KillAll, since the animations own them. Both
    // managers are emptied while the rectangles in screen still exist.
    shown.Reset();
    queue.KillAll();
    manager.KillAll();
    std::printf("%s\n", failures ? "anim FAILED" : "anim done");
    return failures ? 1 : 0;
}
