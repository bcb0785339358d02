// The stadium's electronic scoreboard: the screen's picture is the render
// target "scoreboard" (sampled as "scoreboard.pim"), into which the
// scoreboard draws what its display mode shows: the clock, both names and
// the score (2), the frame (1), a goal graphic (4), the live television
// picture (3) or the first animated advert (5). Match events choose the
// mode; a change cross-fades the new picture over the old one. A goal
// flashes modes 1 and 4 until the next kick-off cuts the flash short.
#pragma once

#include "render/scene/Replayable.h"
#include "render/scene/SceneNode.h"
#include "foundation/UnicodeString.h"

#include <cstdint>

class BitMap;
class DrawList;
class RenderTarget;
class Texture;
class TextureList;

class Scoreboard : public SceneNode, public Replayable {
public:
    static constexpr int kStateBytes = 32;
    static constexpr int kFullAlpha = 128;
    static constexpr unsigned int kFont = 2;
    static constexpr int kTextSize = 32;
    static constexpr int kNameWidth = 128;
    static constexpr int kAddedTimeText = 464;
    static constexpr const char* kTargetName = "scoreboard.pim";

    // What the program tells the scoreboard (installed by the game; none:
    // not a network client, no replay).
    struct Hooks {
        int (*gameState)() = nullptr;
        // A network client's clock from the server: minutes, seconds and the
        // hidden flag; false when there is none.
        bool (*serverClock)(int* minutes, int* seconds, int* hidden) = nullptr;
        void (*clock)(int& minutes, int& seconds) = nullptr;
        void (*goals)(int& home, int& away) = nullptr;
    };
    static Hooks ms_Hooks;

    Scoreboard();
    ~Scoreboard() override;
    static Scoreboard* Instance() { return ms_pInstance; }

    void Initialise();
    void SetMode(int mode, int step);

    int Cull(DrawList&, const Camera&) override { return 2; }
    void RefreshRenderInstances() override {}
    void Update() override;

    void SaveState(void* state) override;
    void Interpolate(const void* previous, const void* next, float fraction, float elapsed) override;

    // The handlers (event records as their lists send them).
    void OnCutscene(const void* record);
    void OnPlay(const void* record);
    void OnRefereeDecision(const void* record);
    void OnKickOff(const void* record);
    void OnMatchFlow(const void* record);
    void OnReplay(const void* record);

    // The clock and the scores into their elements (nothing when unchanged).
    void DrawClock(int minutes, int seconds);
    void DrawScores(int home, int away);

    // The render target's drawing: the current mode, then the pending one
    // fading in.
    static void DrawTarget(void* user, RenderTarget& target, DrawList& list, TextureList* textures);

    // Watches SetMode's changes of the pending mode (the match log's).
    static void (*ms_ModeSet)(int mode);

    int m_CurrentMode = 2;
    int m_PendingMode = 0;
    std::int32_t m_GoalFlashActive = 0;
    std::uint8_t m_FlashCount = 10;
    int m_FadeCounter = 0;
    int m_FadeStep = 4;
    unsigned int m_ShownHome = 9999, m_ShownAway = 9999;
    std::int32_t m_ClockHidden = 0;
    int m_ShownMinutes = -1, m_ShownSeconds = -1;
    std::int32_t m_RestorePending = 0;
    std::uint8_t m_SavedState[kStateBytes] = {};
    RenderTarget* m_pTarget = nullptr;
    // Where the target was when it was last drawn into (its video-memory
    // byte address; 0xFBADFF00 before the first drawing).
    std::uint32_t m_DrawnAt = 0xFBADFF00u;
    // The View's count of frames sent when it was last drawn into.
    std::uint32_t m_DrawnFrame = 0xFFFFFFFFu;
    Texture* m_pTargetTexture = nullptr;

    // A text element: the shadow and the main copy, 4-bit pictures drawn
    // with the font's palette.
    struct TextElement {
        BitMap* bitmaps[2] = {nullptr, nullptr};
        Texture* textures[2] = {nullptr, nullptr};
        int width = 0, height = 0;
    };
    enum Element : int { kClock, kTimeUp, kHomeName, kAwayName, kHomeScore, kAwayScore, kTextElements };
    TextElement m_Text[kTextElements];
    Texture* m_pFrame = nullptr;
    Texture* m_pBackground = nullptr;
    Texture* m_pGoal = nullptr;

private:
    void LoadScreenElements();
    void ApplyState(const std::uint8_t* previous, const std::uint8_t* next, float fraction);
    void Subscription(bool add);
    void DrawMode(int mode, int alpha, DrawList& list, TextureList* textures) const;

    static Scoreboard* ms_pInstance;
};

// A team name fitted to width pixels of font 2 (see the scoreboard's
// rules: cut after separators keeping the next word's first letter, else
// the full name shortened letter by letter).
UnicodeString FitTeamName(const UnicodeString& name, int width);
// The text's width in font 2 at the scoreboard's size, in 1/16 pixel.
int ScoreboardTextWidth(const UnicodeString& text, int* height = nullptr);
