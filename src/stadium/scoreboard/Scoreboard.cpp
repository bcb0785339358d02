/*
 * Draws the stadium's screen into a render target and runs its modes. Initialise loads the
 * pictures, makes the text bitmaps and subscribes to the match's events. The event handlers ask
 * for a mode through SetMode, Update moves the clock and the fade on, and DrawTarget, the target's
 * call-back, paints the current mode with the pending one fading in over it. Clock and scores are
 * drawn into their bitmaps only when they change, and the textures are then marked to be sent
 * again. For replays, SaveState and ApplyState write and read the same eight words.
 */
#include "stadium/scoreboard/Scoreboard.h"
#include "stadium/boards/AdBoards.h"

#include "foundation/EventManager.h"
#include "foundation/References.h"
#include "foundation/StorableHandlerMaker.h"
#include "foundation/TextSystem.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "match/AiIncident.h"
#include "match/MatchEventRecords.h"
#include "match/MatchFlowEvents.h"
#include "match/MatchQuery.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsMemory.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/DrawList.h"
#include "render/frame/View.h"
#include "render/images/BitMap.h"
#include "render/images/RenderTarget.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/nodes/FrameBufferImages.h"
#include "render/nodes/SpritePackets.h"
#include "render/text/FontManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

Scoreboard* Scoreboard::ms_pInstance = nullptr;
// A hook left null has a fallback: the goals come from gMatchAdmin, the clock from MatchQuery, and
// the game state counts as 0.
Scoreboard::Hooks Scoreboard::ms_Hooks;
void (*Scoreboard::ms_ModeSet)(int mode) = nullptr;

namespace {

constexpr int kPrimCentre = 0x8000;
constexpr const char* kFrameFile = "/Resources/General_Textures/scoreboard_frame.pim";
constexpr const char* kBackgroundFile = "/Resources/General_Textures/scoreboard_kob3.pim";
constexpr const char* kGoalFile = "/Resources/General_Textures/scoreboard_goal.pim";
// These are also the texture names: copy 1 of an element uses the name as it stands, copy 0 adds
// "Shadow".
constexpr const char* kElementNames[Scoreboard::kTextElements] = {
    "ScrnTime", "ScrnInjury", "ScrnHomeTeamName", "ScrnAwayTeamName", "ScrnHomeScore", "ScrnAwayScore"};
constexpr int kElementSizes[Scoreboard::kTextElements][2] = {{64, 32}, {64, 32}, {128, 32},
                                                             {128, 32}, {32, 16}, {32, 16}};
// Where each element stands in the target, for a target of 256 x 128
// (scaled to the target's size): the clock at the top, the names under
// it, the scores below them.
constexpr int kElementPlaces[Scoreboard::kTextElements][2] = {{96, 10}, {96, 10}, {0, 50},
                                                              {128, 50}, {80, 92}, {144, 92}};
constexpr int kLayoutWidth = 256, kLayoutHeight = 128;
constexpr std::uint32_t kShadowColour = 0x000000, kTextColour = 0xFFFFFF;

// Copied with memcpy because the state is a plain byte buffer, with no promise that its words are
// aligned.
std::int32_t Word(const std::uint8_t* state, int i) {
    std::int32_t v = 0;
    std::memcpy(&v, state + i * 4, 4);
    return v;
}
void SetWord(std::uint8_t* state, int i, std::int32_t v) { std::memcpy(state + i * 4, &v, 4); }

UnicodeString Ascii(const char* s) {
    UnicodeString u;
    u.BuildFromAsciiString(s);
    return u;
}

// Makes a cleared 4-bit bitmap whose 16-colour palette is built for the given colour. Gives null
// when the texels or the palette could not be allocated; LoadScreenElements then makes no texture
// for that copy, and DrawText skips it.
BitMap* NewTextBitmap(int width, int height, std::uint32_t colour) {
    auto* image = new BitMap(true);
    image->m_Width = std::uint16_t(width);
    image->m_Height = std::uint16_t(height);
    image->m_PixelFormat = KVO_GS_PSMT4;
    image->m_ClutFormat = 0;
    image->m_ColourCount = 16;
    image->AllocateTextureData();
    image->m_TexelSize = MemBytes(std::uint32_t(width), std::uint32_t(height), KVO_GS_PSMT4);
    image->m_ClutSize = ClutMemBytes(KVO_GS_PSMT4, 0);
    if (image->m_pTexels == nullptr || image->m_pClut == nullptr) {
        delete image;
        return nullptr;
    }
    image->ClearTexels();
    MakeFontPalette(reinterpret_cast<std::uint32_t*>(image->m_pClut), colour);
    return image;
}

// Draws text into both copies of an element at (x, y) in pixels (y the
// baseline).
void DrawText(Scoreboard::TextElement& e, const UnicodeString& text, int x, int y) {
    // Both copies get the text at the same place; the shadow's offset is added only when DrawMode
    // draws them.
    for (int copy = 0; copy < 2; ++copy) {
        BitMap* b = e.bitmaps[copy];
        if (b == nullptr) continue;
        // Cleared first, or a shorter text would leave the ends of the old one showing.
        b->ClearTexels();
        text.DrawIntoBitmap(*b, Scoreboard::kFont, x, y, Scoreboard::kTextSize);
        // Sent again the next time it is drawn.
        if (e.textures[copy] != nullptr) e.textures[copy]->MarkNotResident();
    }
}

// Centred in its element.
void DrawCentred(Scoreboard::TextElement& e, const UnicodeString& text) {
    int height = 0;
    const int width = ScoreboardTextWidth(text, &height);
    // Text sizes are in sixteenths of a pixel, so width / 32 is half the text in pixels. A text 40
    // pixels wide (640) in an element of 64 starts at 32 - 20 = 12. The baseline lies half the
    // text's height below the middle: 16 high in an element of 32 gives (32 + 16) / 2 = 24.
    DrawText(e, text, e.width / 2 - width / 32, (e.height + height / 16) / 2);
}

// The texture is looked up by the file name without its path, so a picture already loaded is used
// again. The result can be null, which Sprite skips.
Texture* LoadPicture(const char* file) {
    const char* slash = std::strrchr(file, '/');
    const char* name = slash ? slash + 1 : file;
    int id = TexManager::GetTexId(name);
    // Drawn inside the target's drawing: sent to video memory there.
    if (id < 0) id = TexManager::LoadNamedTexture(file, name, Texture::kStreamedOnce, Texture::kStreamedOnce);
    Texture* t = id >= 0 ? TexManager::GetTexture(id) : nullptr;
    if (t == nullptr || !t->HasPicture()) kvoPrintf("scoreboard: the picture %s did not load\n", file);
    return t;
}

struct Place {
    int ox, oy, sx, sy;  // the target's origin (12.4) and its scale against the layout (x 1/16 pixel)
};
// Centres the target in the drawing space: a target of 256 x 128 has its origin 2048 and 1024
// units, that is 128 and 64 pixels, before the centre. The scale is 16 for a width of 256 and 32
// for 512. The division drops remainders, so a width that is no multiple of 16 makes the layout
// slightly narrower than the target.
Place PlaceOf(const RenderTarget& t) {
    return {kPrimCentre - int(t.m_Width) * 8, kPrimCentre - int(t.m_Height) * 8, int(t.m_Width) * 16 / kLayoutWidth,
            int(t.m_Height) * 16 / kLayoutHeight};
}

int TexWidth(const Texture* t) { return t->m_pImage ? t->m_pImage->m_Width : 0; }
int TexHeight(const Texture* t) { return t->m_pImage ? t->m_pImage->m_Height : 0; }

// Position and size are in sixteenths of a pixel, uw and vh in texels; a negative uw or vh takes
// the whole picture. Alpha is held to 0..128, as 128 is full strength for the GS.
void Sprite(DrawList& list, Texture* t, TextureList* textures, int x, int y, int w, int h, int alpha,
            int uw = -1, int vh = -1) {
    if (t == nullptr || w <= 0 || h <= 0) return;
    t->Draw(list, textures);
    const std::uint32_t rgba = 0x808080u | std::uint32_t(std::clamp(alpha, 0, 128)) << 24;
    AddSpritePacket(list, SpritePacketRgba(SpritePrim::kBlended, rgba, x, y, w, h, 0, 0, 0,
                                           (uw < 0 ? TexWidth(t) : uw) * 16, (vh < 0 ? TexHeight(t) : vh) * 16));
}

}  // namespace

// The width is in sixteenths of a pixel. The height, if asked for, is only the part above the
// baseline.
int ScoreboardTextWidth(const UnicodeString& text, int* height) {
    int width = 0, above = 0, below = 0;
    text.GetBitmapDimensions(Scoreboard::kFont, Scoreboard::kTextSize, &width, &above, &below, false, 1.0f, 1.0f);
    if (height != nullptr) *height = above;
    return width;
}

// Walks back from the end of a name that is too wide and, at each break sign, tries the text up to
// the first letter of the next word: NORTH UNITED becomes NORTH U if that fits. A result under
// five characters is given up, so FC NORTHTOWN, cut to FC N, goes back to the whole name. Whatever
// is still too wide, including a name without break signs, then loses letters from its end until
// it fits.
UnicodeString FitTeamName(const UnicodeString& name, int width) {
    const int limit = width * 16;
    UnicodeString fitted(name);
    if (ScoreboardTextWidth(fitted) > limit) {
        const unsigned short* s = name.GetBuffer();
        const int length = name.GetLength();
        for (int i = length - 2; i >= 0; --i) {
            const unsigned short c = s[i];
            if (c != ' ' && c != '-' && c != '/' && c != '.') continue;
            const unsigned short next = s[i + 1];
            if (next == ' ' || next == 0) continue;
            fitted = name;
            fitted.Truncate(std::uint16_t(i + 2));
            if (ScoreboardTextWidth(fitted) <= limit) break;
        }
        if (fitted.GetLength() < 5) fitted = name;
    }
    while (fitted.GetLength() > 0 && ScoreboardTextWidth(fitted) > limit)
        fitted.Truncate(std::uint16_t(fitted.GetLength() - 1));
    return fitted;
}

Scoreboard::Scoreboard() : Replayable(kStateBytes) {
    m_Flags = kFlagUpdate | kFlagFirst;
    ms_pInstance = this;
    Initialise();
}

Scoreboard::~Scoreboard() {
    // The event lists and the target both hold a pointer to this board, so they must let go of it
    // before anything is taken down.
    Subscription(false);
    if (m_pTarget != nullptr) m_pTarget->SetDrawCallback(nullptr, nullptr);
    for (int k = 0; k < kTextElements; ++k)
        for (int copy = 0; copy < 2; ++copy) {
            // The textures are found again by name, so this pattern must stay the same as in
            // LoadScreenElements.
            char name[32];
            std::snprintf(name, sizeof name, "%s%s", kElementNames[k], copy == 0 ? "Shadow" : "");
            // The texture owns its picture.
            if (m_Text[k].textures[copy] != nullptr)
                if (const int id = TexManager::GetTexId(name); id >= 0) TexManager::RemoveTex(id);
            m_Text[k].textures[copy] = nullptr;
            m_Text[k].bitmaps[copy] = nullptr;
        }
    // A board made later may have taken the place already; it must not be cleared then.
    if (ms_pInstance == this) ms_pInstance = nullptr;
}

void Scoreboard::Initialise() {
    // Mode 2 shows the clock, the names and the scores. A pending mode of 0 means that no fade is
    // running.
    m_CurrentMode = 2;
    m_PendingMode = 0;
    m_GoalFlashActive = 0;
    m_FlashCount = 10;
    m_FadeCounter = 0;
    m_FadeStep = 4;
    // Must be set before LoadScreenElements: DrawScores returns early when the scores equal the
    // shown ones, and 9999 makes sure that even 0-0 is drawn the first time. The -1 of the clock
    // does the same for 00:00.
    m_ShownHome = m_ShownAway = 9999;
    m_ClockHidden = 0;
    m_ShownMinutes = m_ShownSeconds = -1;
    m_RestorePending = 0;
    LoadScreenElements();
    // Comes last, so that no event reaches the board before its elements exist.
    Subscription(true);
}

// One table serves for adding and removing, so the destructor takes off just what Initialise put
// on.
void Scoreboard::Subscription(bool add) {
    const MemberSubscription<Scoreboard> kLists[] = {
        {&gEventManager.m_CutsceneEvents, &Scoreboard::OnCutscene},
        {&gEventManager.m_KickEvents, &Scoreboard::OnPlay},
        {&gEventManager.m_IncidentEvents, &Scoreboard::OnRefereeDecision},
        {&gEventManager.m_KickOffEvents, &Scoreboard::OnKickOff},
        {&gEventManager.m_PeriodEvents, &Scoreboard::OnMatchFlow},
        {&gEventManager.m_ReplayEvents, &Scoreboard::OnReplay},
    };
    SubscribeMembers(this, kLists, add);
}

void Scoreboard::LoadScreenElements() {
    m_pTarget = static_cast<RenderTarget*>(References::FindReference("scoreboard.pim", 0));
    if (m_pTarget == nullptr) m_pTarget = static_cast<RenderTarget*>(References::FindReference("scoreboard", 0));
    if (m_pTarget != nullptr) {
        // A negative id means that the target has no texture yet; it is registered before the
        // look-up by name below.
        if (m_pTarget->m_TextureId < 0) m_pTarget->RegisterTexture();
        char name[40];
        std::snprintf(name, sizeof name, "%s.pim", m_pTarget->m_Name);
        m_pTargetTexture = TexManager::GetPotentiallyNullNamedTexture(name);
        // Kept in video memory of its own: streamed, its pages go to the
        // pictures streamed after it in the frame, before the screen that
        // shows it is drawn. A try without room leaves the arena as it was:
        // a failed placement would move the arena's next past its end and
        // starve every resident picture after it.
        if (m_pTargetTexture != nullptr && !m_pTarget->IsPlaced()) {
            VramArena trial = gTextureArena;
            m_pTarget->PlaceInArena(trial);
            if (m_pTarget->IsPlaced()) {
                gTextureArena.m_Next = trial.m_Next;
                m_pTargetTexture->SetPlacement(m_pTarget->m_TexelAddress, m_pTarget->m_ClutAddress);
            } else {
                kvoPrintf("scoreboard: no resident room for %s (%u bytes free); streamed\n", name,
                          unsigned(gTextureArena.m_Limit > gTextureArena.m_Next ? gTextureArena.m_Limit - gTextureArena.m_Next : 0));
            }
        }
        m_pTarget->SetDrawCallback(&Scoreboard::DrawTarget, this);
        m_pTarget->SetClearColour(0, 0, 0, 0x80);
        m_pTarget->SetLayerEnabled(1);
    } else {
        kvoPrintf("scoreboard: the stadium has no \"scoreboard\" render target; nothing is drawn\n");
    }
    m_pFrame = LoadPicture(kFrameFile);
    m_pBackground = LoadPicture(kBackgroundFile);
    for (int k = 0; k < kTextElements; ++k) {
        TextElement& e = m_Text[k];
        e.width = kElementSizes[k][0];
        e.height = kElementSizes[k][1];
        if (k == kTimeUp) {
            // Wide enough for the whole text: cut at the element's edges it
            // would read as a word's middle.
            UnicodeString timeUp(GetText(kAddedTimeText));
            timeUp.UpperCase();
            // Turns sixteenths into pixels, adds 8 spare and rounds up to a multiple of 8: a text
            // 100 pixels wide gives 115 / 8 * 8 = 112. DrawMode moves the wider element left to
            // keep it centred.
            e.width = std::max(e.width, (ScoreboardTextWidth(timeUp) / 16 + 8 + 7) / 8 * 8);
        }
        for (int copy = 0; copy < 2; ++copy) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%s", kElementNames[k], copy == 0 ? "Shadow" : "");
            // A texture still held under this name is removed before the new one is added under
            // it.
            if (const int old = TexManager::GetTexId(name); old >= 0) TexManager::RemoveTex(old);
            e.bitmaps[copy] = NewTextBitmap(e.width, e.height, copy == 0 ? kShadowColour : kTextColour);
            if (e.bitmaps[copy] == nullptr) continue;
            // Sent inside the target's drawing, and again after each redraw.
            e.textures[copy] = TexManager::GetTexture(TexManager::AddTex(
                e.bitmaps[copy], name, Texture::kStreamedOnce, Texture::kStreamedOnce, nullptr, false));
        }
    }
    // This text and the team names are drawn once, here; only the clock and the scores are redrawn
    // later.
    UnicodeString timeUp(GetText(kAddedTimeText));
    timeUp.UpperCase();
    DrawCentred(m_Text[kTimeUp], timeUp);
    const unsigned short* names[2] = {gMatchData.m_HomeTeam.m_FullName, gMatchData.m_AwayTeam.m_FullName};
    for (int side = 0; side < 2; ++side) {
        UnicodeString name(names[side]);
        name.UpperCase();
        const UnicodeString fitted = FitTeamName(name, kNameWidth);
        TextElement& e = m_Text[side == 0 ? kHomeName : kAwayName];
        int height = 0;
        const int width = ScoreboardTextWidth(fitted, &height);
        // The home name starts at the left edge and the away name ends at the right one: 100
        // pixels in an element of 128 start at 28.
        const int x = side == 0 ? 0 : e.width - width / 16;
        DrawText(e, fitted, x, (e.height + height / 16) / 2);
    }
    int home = 0, away = 0;
    if (ms_Hooks.goals)
        ms_Hooks.goals(home, away);
    else
        home = gMatchAdmin.m_HomeGoals, away = gMatchAdmin.m_AwayGoals;
    DrawScores(unsigned(home), unsigned(away));
    m_pGoal = LoadPicture(kGoalFile);
}

// Starts a fade to a mode. Asking again for the pending mode does nothing, so repeated events do
// not restart its fade; another mode replaces it and starts from 0. The step is added at each
// update, so 8 fades in twice as fast as 4. The mode on show is not compared, so fading to it
// again is allowed.
void Scoreboard::SetMode(int mode, int step) {
    if (mode == m_PendingMode) return;
    m_FadeStep = step;
    m_PendingMode = mode;
    m_FadeCounter = 0;
    if (ms_ModeSet != nullptr) ms_ModeSet(mode);
}

// Centred by the minutes and colon alone, so the colon ends at the element's middle and the text
// does not shift as the seconds change. With "45:" 30 pixels wide in an element of 64, the text
// starts at 32 - 30 = 2. An unchanged time returns early, which saves sending the textures again.
void Scoreboard::DrawClock(int minutes, int seconds) {
    if (minutes == m_ShownMinutes && seconds == m_ShownSeconds) return;
    m_ShownMinutes = minutes;
    m_ShownSeconds = seconds;
    char measure[7] = "188:88";
    std::snprintf(measure, sizeof measure, "%2.2d:", minutes);
    int height = 0;
    const int width = ScoreboardTextWidth(Ascii(measure), &height);
    char text[16];
    std::snprintf(text, sizeof text, "%2.2d:%2.2d", minutes, seconds);
    TextElement& e = m_Text[kClock];
    DrawText(e, Ascii(text), e.width / 2 - width / 16, (e.height + height / 16) / 2);
}

// Redraws both scores when either one changed.
void Scoreboard::DrawScores(int home, int away) {
    if (unsigned(home) == m_ShownHome && unsigned(away) == m_ShownAway) return;
    m_ShownHome = unsigned(home);
    m_ShownAway = unsigned(away);
    char text[16];
    std::snprintf(text, sizeof text, "%u", m_ShownHome);
    DrawCentred(m_Text[kHomeScore], Ascii(text));
    std::snprintf(text, sizeof text, "%u", m_ShownAway);
    DrawCentred(m_Text[kAwayScore], Ascii(text));
}

void Scoreboard::Update() {
    const int state = ms_Hooks.gameState ? ms_Hooks.gameState() : 0;
    int minutes = 0, seconds = 0;
    // In these two states the time comes from the server clock hook, the scores are read at every
    // update, and a state waiting to be restored is dropped. In the other states the waiting state
    // is put back first, and the scores change only through a goal decision or ApplyState.
    if (state == 8 || state == 16) {
        m_RestorePending = 0;
        int hidden = 0;
        if (ms_Hooks.serverClock && ms_Hooks.serverClock(&minutes, &seconds, &hidden)) {
            m_ClockHidden = hidden;
            if (hidden == 0) DrawClock(minutes, seconds);
        }
        DrawScores(gMatchAdmin.m_HomeGoals, gMatchAdmin.m_AwayGoals);
    } else {
        if (m_RestorePending != 0) {
            m_RestorePending = 0;
            // With no previous state and a fraction of 1, the fade counter comes back just as it
            // was saved.
            ApplyState(nullptr, m_SavedState, 1.0f);
        }
        if (m_ClockHidden == 0) {
            if (ms_Hooks.clock)
                ms_Hooks.clock(minutes, seconds);
            else
                MatchQuery::GetClockMinutesSeconds(minutes, seconds);
            DrawClock(minutes, seconds);
        }
    }
    // Makes mode 4 flash. Each time its fade has ended and the count is not used up, the board
    // drops back to mode 1, the frame picture, and fades 4 in again; a count of 10 gives ten more
    // fades. At 0 it fades to mode 2, and SetMode ignores the same request repeated while that
    // fade runs.
    if (m_CurrentMode == 4) {
        if (m_FlashCount != 0) {
            --m_FlashCount;
            m_CurrentMode = 1;
            SetMode(4, 8);
        } else {
            SetMode(2, 4);
        }
    }
    if (m_PendingMode != 0) {
        m_FadeCounter += m_FadeStep;
        // A counter just at kFullAlpha still belongs to the pending mode; only beyond it does that
        // mode become the current one.
        if (m_FadeCounter > kFullAlpha) {
            m_CurrentMode = m_PendingMode;
            m_PendingMode = 0;
            m_FadeCounter = 0;
        }
    }
}

// Mode 3 shows the game's own picture on the screen. Step 2 is the slowest fade used here.
void Scoreboard::OnCutscene(const void*) { SetMode(3, 2); }

void Scoreboard::OnPlay(const void* record) {
    const auto* e = static_cast<const MatchEventRecord*>(record);
    if (e != nullptr && (e->code == 4 || e->code == 6)) SetMode(2, 4);
}

// Decisions 2 and 8 switch to the game's picture and 10 starts the goal flash; other decisions
// leave the board as it is.
void Scoreboard::OnRefereeDecision(const void* record) {
    const auto* e = static_cast<const IncidentReport*>(record);
    if (e == nullptr) return;
    if (e->decision == 2 || e->decision == 8) {
        SetMode(3, 4);
    } else if (e->decision == 10) {
        int home = gMatchAdmin.m_HomeGoals, away = gMatchAdmin.m_AwayGoals;
        if (ms_Hooks.goals) ms_Hooks.goals(home, away);
        DrawScores(home, away);
        m_GoalFlashActive = 1;
        // Enough repeats to keep the flash going for long; OnKickOff cuts the count down to 10.
        m_FlashCount = 255;
        SetMode(4, 8);
    }
}

// Acts only after a goal flash was started. The last ten flashes then lead back to mode 2 through
// Update, and clearing the flag makes later kick-offs do nothing until the next goal.
void Scoreboard::OnKickOff(const void*) {
    if (m_GoalFlashActive == 0) return;
    m_FlashCount = 10;
    m_GoalFlashActive = 0;
    SetMode(4, 8);
}

// Phases 0, 2, 4 and 6 bring the clock back. Phase 12 hides it, which makes mode 2 show the
// kTimeUp text in its place. Phase 8 changes the mode but leaves the hidden flag as it was.
void Scoreboard::OnMatchFlow(const void* record) {
    const auto* e = static_cast<const MatchPhaseEvent*>(record);
    if (e == nullptr) return;
    switch (e->phase) {
    case 0:
    case 2:
    case 4:
    case 6:
        m_ClockHidden = 0;
        SetMode(2, 4);
        break;
    case 8: SetMode(3, 4); break;
    case 12:
        m_ClockHidden = 1;
        SetMode(2, 4);
        break;
    default: break;
    }
}

// Only a record whose first word is 0 counts. While a saved state is waiting, further records are
// ignored, so that it is not overwritten before Update restores or drops it.
void Scoreboard::OnReplay(const void* record) {
    const auto* e = static_cast<const std::int32_t*>(record);
    if (e == nullptr || *e != 0 || m_RestorePending != 0) return;
    m_RestorePending = 1;
    SaveState(m_SavedState);
}

// Writes eight 4-byte words, so the buffer needs at least 32 bytes, and their order must match the
// indices in ApplyState. A running clock is read afresh, a hidden one keeps the time last shown.
// The flash count, the fade step and the goal flag are not saved.
void Scoreboard::SaveState(void* state) {
    auto* s = static_cast<std::uint8_t*>(state);
    int minutes = m_ShownMinutes, seconds = m_ShownSeconds;
    if (m_ClockHidden == 0) {
        if (ms_Hooks.clock)
            ms_Hooks.clock(minutes, seconds);
        else
            MatchQuery::GetClockMinutesSeconds(minutes, seconds);
    }
    int home = gMatchAdmin.m_HomeGoals, away = gMatchAdmin.m_AwayGoals;
    if (ms_Hooks.goals) ms_Hooks.goals(home, away);
    const std::int32_t words[8] = {m_CurrentMode, m_PendingMode, m_FadeCounter, m_ClockHidden,
                                   minutes,       seconds,       home,          away};
    for (int i = 0; i < 8; ++i) SetWord(s, i, words[i]);
}

void Scoreboard::Interpolate(const void* previous, const void* next, float fraction, float) {
    ApplyState(static_cast<const std::uint8_t*>(previous), static_cast<const std::uint8_t*>(next), fraction);
}

// Takes the modes, the clock and the scores whole from the next state and blends only the fade
// counter: from 32 to 64 at a fraction of 0.25 it becomes 40. A null next state changes nothing,
// and a null previous one counts as a counter of 0.
void Scoreboard::ApplyState(const std::uint8_t* previous, const std::uint8_t* next, float fraction) {
    if (next == nullptr) return;
    m_ClockHidden = Word(next, 3);
    DrawClock(Word(next, 4), Word(next, 5));
    DrawScores(Word(next, 6), Word(next, 7));
    m_CurrentMode = Word(next, 0);
    m_PendingMode = Word(next, 1);
    const int c1 = previous ? Word(previous, 2) : 0, c2 = Word(next, 2);
    m_FadeCounter = int(float(c1) + float(c2 - c1) * fraction);
}

void Scoreboard::DrawTarget(void* user, RenderTarget& target, DrawList& list, TextureList* textures) {
    auto* board = static_cast<Scoreboard*>(user);
    if (board == nullptr || board->m_pTarget == nullptr) return;
    board->m_DrawnAt = target.m_TexelAddress;
    board->m_DrawnFrame = View::m_instance.m_FramesSent;
    AddPictureDrawState(list);
    // The current mode goes down at full strength and the pending one over it, with the fade
    // counter as its alpha. The old picture thus stays visible underneath until the new one covers
    // it.
    board->DrawMode(board->m_CurrentMode, kFullAlpha, list, textures);
    if (board->m_PendingMode != 0) board->DrawMode(board->m_PendingMode, board->m_FadeCounter, list, textures);
}

void Scoreboard::DrawMode(int mode, int alpha, DrawList& list, TextureList* textures) const {
    if (mode <= 0 || mode > 5) return;
    const RenderTarget& t = *m_pTarget;
    const Place p = PlaceOf(t);
    const int w = int(t.m_Width) * 16, h = int(t.m_Height) * 16;
    if (mode == 1) {
        Sprite(list, m_pFrame, textures, p.ox, p.oy, w, h, alpha);
        return;
    }
    // Modes 2 to 5 all lie on the background picture, which fades with them.
    Sprite(list, m_pBackground, textures, p.ox, p.oy, w, h, alpha);
    // An element wider than its nominal size moves left by half the difference: at 112 instead of
    // 64, its place 96 becomes 96 - 24 = 72, and its middle stays at 128.
    auto element = [&](int k) {
        const TextElement& e = m_Text[k];
        // Each element centred where the layout puts one of its nominal size.
        const int x = p.ox + (kElementPlaces[k][0] + (kElementSizes[k][0] - e.width) / 2) * p.sx;
        const int y = p.oy + kElementPlaces[k][1] * p.sy;
        const int ew = e.width * p.sx, eh = e.height * p.sy;
        // The shadow goes first, two layout pixels to the right and down, so that the text covers
        // it.
        Sprite(list, e.textures[0], textures, x + 2 * p.sx, y + 2 * p.sy, ew, eh, alpha);
        Sprite(list, e.textures[1], textures, x, y, ew, eh, alpha);
    };
    switch (mode) {
    case 2:
        // Both texts have the same place in the layout, so only one of them may be drawn.
        element(m_ClockHidden != 0 ? kTimeUp : kClock);
        for (int k : {kHomeName, kAwayName, kHomeScore, kAwayScore}) element(k);
        break;
    case 3:
        if (gpFrameBufferImages != nullptr) {
            // The last frame shown: the buffer not being drawn now.
            const VramImage& image = gpFrameBufferImages->Image(View::m_instance.CurrentBuffer() == 0 ? 3 : 1);
            image.Select(list, TexEnv::kViaVif1);
            const std::uint32_t rgba = 0x808080u | std::uint32_t(std::clamp(alpha, 0, 128)) << 24;
            // Leaves a border of four layout pixels in which the background shows; 512 x 448
            // texels of the frame are scaled into the rest.
            const int inset = 4 * p.sx;
            AddSpritePacket(list, SpritePacketRgba(SpritePrim::kBlended, rgba, p.ox + inset, p.oy + inset,
                                                   w - 2 * inset, h - 2 * inset, 0, 0, 0, 512 * 16, 448 * 16));
        }
        break;
    case 4: Sprite(list, m_pGoal, textures, p.ox, p.oy, w, h, alpha); break;
    // Looked up by name at each draw. When there is no such texture Sprite draws nothing, and only
    // the background shows.
    case 5: Sprite(list, TexManager::GetPotentiallyNullNamedTexture("_advert0.pim"), textures, p.ox, p.oy, w, h, alpha); break;
    default: break;
    }
}
