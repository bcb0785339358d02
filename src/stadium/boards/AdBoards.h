// The pitch-side advertising boards. The adverts are chosen by edition and
// language from "resources/global/adboards/AdBoards.xml": static adverts are
// pictures given the alias names "_ADVERT<i>.pim" that the board meshes
// use; animated adverts are render targets "_ADVERT<k>" (sampled as
// "_ADVERT<k>.pim") into which a sequence of pictures is drawn, scrolling
// or wiped band by band from one to the next. The boards are one scene node
// (updated every frame, drawn first) and a replayable object, so that
// replays show the adverts as they were.
#pragma once

#include "render/scene/Replayable.h"
#include "render/scene/SceneNode.h"

#include <cstdint>
#include <string>
#include <vector>

class DrawList;
class RenderTarget;
class TextureList;
class XmlNode;

// What the boards' file says, read and checked before anything is loaded.
struct AdBoardsFile {
    static constexpr int kMaxCatalogue = 128;
    static constexpr int kMaxName = 32;
    // Animated adverts beyond what the 256-byte replay state holds.
    static constexpr int kMaxAnimated = 32;

    struct Entry {
        std::string label, file;
    };
    struct Animated {
        int mode = 0;  // 0 scrolling, 1 vertical interleave, 2 horizontal interleave
        std::vector<std::string> files;
    };
    bool hasTarget = false;
    int height = 0, width = 0, pixelFormat = 0, mipLevels = 0;
    std::vector<Entry> catalogue;
    // The chosen language's boards in order: the picture file of board i.
    std::vector<std::string> boards;
    std::vector<Animated> animated;
};

// The drawing state of pictures drawn into a target: no depth test, alpha
// blending.
void AddPictureDrawState(DrawList& list);
// Registers a target as the resident texture "<name>.pim" (streamed when
// video memory has no room for it).
void RegisterResident(RenderTarget& target);

// The language block the edition and language choose (null: none).
const char* AdvertLanguageName(int gameVersion, int language);
// "TYPE" of an animated advert: 1 "Vertical_Interleaved", 2
// "Horizontal_Interleaved" (any case), anything else scrolling.
int AdvertModeOf(const char* type);
// Reads the file's root. Catalogue entries past 128, labels or files longer
// than 32 characters and labels the catalogue lacks are skipped, animated
// adverts past 32 refused, each with a debug line. False without a root.
bool ReadAdBoardsFile(const XmlNode* root, const char* language, AdBoardsFile& out);

class AnimatedAdvert {
public:
    enum Mode : int { kScrolling = 0, kVerticalInterleaved = 1, kHorizontalInterleaved = 2 };
    static constexpr int kScrollTurnHold = 150, kScrollPictureHold = 300, kWipeHold = 900;

    AnimatedAdvert(RenderTarget* target, int mode, int height, int width);
    void AddFrame(int textureId, int textureHeight);
    void Update();

    RenderTarget* m_pTarget;
    std::vector<int> m_Frames;
    std::uint8_t m_FrameCount = 0;
    int m_Mode;
    float m_Position = 0.0f, m_ReplayPosition = 0.0f;
    float m_Speed = 0.5f;
    float m_Limit = 0.0f;
    std::uint16_t m_FrameLength = 0;
    int m_Hold = 0;
    std::uint8_t m_Frame = 0, m_ReplayFrame = 0;
};

class AdBoards : public SceneNode, public Replayable {
public:
    static constexpr int kStateBytes = 256;
    static constexpr std::uint32_t kScenePriority = 33;
    static constexpr const char* kFile = "resources\\global\\adboards\\AdBoards.xml";
    static constexpr const char* kPictures = "resources\\global\\AdBoards\\";

    // Sets the instance and loads the file's adverts.
    explicit AdBoards(const char* file = kFile);
    ~AdBoards() override;
    static AdBoards* Instance() { return ms_pInstance; }

    void LoadAdBoards(const char* file);

    int Cull(DrawList&, const Camera&) override { return 2; }
    void RefreshRenderInstances() override {}
    void Update() override;

    void SaveState(void* state) override;
    void Interpolate(const void* previous, const void* next, float fraction, float elapsed) override;

    // The render targets' draw call-back (the boards as the user word).
    static void DrawBoards(void* user, RenderTarget& target, DrawList& list, TextureList* textures);

    // Whether a replay plays (installed by the program; none: never).
    static bool (*ms_ReplayActive)();
    // Whether a cut-scene shows its picture again this frame: the adverts
    // then hold still, moving on with its pictures (none installed: never).
    static bool (*ms_PictureHeld)();

    const std::vector<AnimatedAdvert*>& Adverts() const { return m_Adverts; }
    // The static adverts' aliases made.
    const std::vector<std::string>& Aliases() const { return m_Aliases; }

private:
    void Draw(const AnimatedAdvert& advert, DrawList& list, TextureList* textures) const;

    int m_Height = 0, m_Width = 0;
    std::vector<AnimatedAdvert*> m_Adverts;
    std::vector<std::string> m_Aliases;
    static AdBoards* ms_pInstance;
};
