// The game's short sounds: every kind of kick, the ball on the frame, the
// net and the boards, the referee's whistle, players' shouts, the screen
// wipes and the menus' beeps. Each effect has a fixed number; its
// alternatives come from "/sound/GameSfx.xml" and lie resident in sound
// memory, so an effect starts at once on a fixed driver voice.
//
// In a match the module hears the match's event lists; in the menus it
// hears the rack's music list, on which the menus post their sound codes.
#pragma once

#include "foundation/StorableHandler.h"
#include "sound/SoundRack.h"
#include "sound/StreamManager.h"

#include <cstdint>

class EffectSample;
class EffectSampleList;
class XmlNode;

namespace GameSfx {
constexpr int kEffects = 71;
enum Effect {
    kShortPass = 2, kBallHitGoal = 26, kBallHitNet = 27, kBallHitAdBoard = 28, kWhistleOnce = 29,
    kWhistleTwice = 30, kWhistleThreeTimes = 31, kYelp = 32, kShoutCross = 33, kShoutAway = 34, kShoutShoot = 35,
    kShoutKeepers = 37, kShoutDive = 38, kShoutDelFoul = 39, kShoutYellow = 40, kShoutRed = 41,
    kFarmWhistleOnce = 42, kCircusKick1 = 45, kCircusWhistle = 49, kCircusPostHit = 50, kCircusHoarding = 51,
    kToiletKick = 52, kWipeBottom = 53, kMenuMove = 56, kMenuBack = 57, kMenuSelect = 58, kMenuError = 59,
    kMenuLock = 60, kMenuVolume = 66, kMenuSecretEnabled = 67, kMenuSecretDisabled = 68, kOsdOpen = 69,
    kOsdClose = 70,
};
enum Variant { kOrdinary = 0, kCircus = 1, kFarm = 3, kToilet = 4 };
const char* EffectName(int effect);
// -1 for a name outside the table.
int EffectFromName(const char* name);
bool IsShotKickType(int type);
bool IsLongPassKickType(int type);
// The effect a kick of `type` plays in the ordinary variant.
int KickEffect(int type);
// The menu sound code's effect and voice (-1 for the rotation); false for
// a code that plays nothing.
bool MenuEffect(int code, int& effect, int& voice);
// The pan of a sound at (x, z) on a pitch of the size in centimetres; ball
// hits soften the fall-off towards the corners.
Pan PositionPan(float x, float z, float width, float length, bool ballHit);
void ScalePan(Pan& pan, float factor);

// What the effects did, for the match runner's log.
struct Observer {
    void (*effect)(int effect, int voice) = nullptr;
    void (*whistle)(int blasts) = nullptr;
};
void SetObserver(const Observer& observer);
}  // namespace GameSfx

class GameSfxModule : public SoundModule {
public:
    static constexpr const char* kFile = "/sound/GameSfx.xml";
    static constexpr int kMenuVoices[4] = {9, 10, 11, 13};

    explicit GameSfxModule(const char* file = kFile);
    ~GameSfxModule() override;
    GameSfxModule(const GameSfxModule&) = delete;
    GameSfxModule& operator=(const GameSfxModule&) = delete;

    void Initialise() override;
    void LoadConfiguration() override;
    // The fader, the DEFAULT definition and the menus' slots from a file's
    // root; slots first-last from their categories.
    void ReadConfiguration(const XmlNode* root);
    void LoadSlots(const XmlNode* root, int first, int last);

    void PlayEffect(int effect, int voice, const Pan& pan);
    bool IsLoaded(int effect) const { return effect >= 0 && effect < GameSfx::kEffects && m_Loaded[effect]; }
    const EffectSampleList* Slot(int effect) const { return IsLoaded(effect) ? m_Slots[effect] : nullptr; }
    int GetVariant() const { return m_Variant; }
    void SetVariant(int variant) { m_Variant = std::uint8_t(variant); }
    int GetFader() const { return m_Fader; }
    // Puts a list of samples into an effect's slot (owned from then on).
    void SetSlot(int effect, EffectSampleList* list);
    static int MenuGap();

    // The handlers (public for the tests, which send records straight in).
    void OnMessage(const void* message);
    void OnMusic(const void* message);
    void OnBallHit(const void* event);
    void OnKick(const void* event);
    void OnRefereeSignal(const void* event);
    void OnWhistle(const void* event);
    void OnIncident(const void* event);
    void OnPlayerShout(const void* event);
    // An effect the serving console played (the network sound list's kind 0).
    void OnNetworkEffect(const void* event);

    // Counts kept for the game's own checks.
    unsigned m_Played = 0;

private:
    void LoadSlots(int first, int last);
    void UnloadSlots(int first, int last);
    void SubscribeMatch();
    void UnsubscribeMatch();

    const char* m_File;
    EffectSampleList* m_Slots[GameSfx::kEffects] = {};
    std::uint8_t m_Loaded[GameSfx::kEffects] = {};
    EffectSample* m_Default = nullptr;
    std::uint8_t m_Fader = 0;
    std::uint8_t m_Variant = GameSfx::kOrdinary;
    std::uint32_t m_LastMenuFrame = 0;
    bool m_MenuHeard = false;
    bool m_Subscribed = false;
    bool m_Shouts = false;
    // The sound frame (counted by the rack's updates) a double or triple
    // whistle blew in: a single one in that frame or the next is its echo
    // and is swallowed.
    std::uint32_t m_Updates = 0;
    std::uint32_t m_FollowUpFrame = 0;
    bool m_FollowUp = false;
    StorableHandler m_BallHandler, m_KickHandler, m_SignalHandler, m_WhistleHandler, m_IncidentHandler;
    StorableHandler m_NetworkHandler;
    bool m_NetworkHeard = false;

    static int s_MenuVoice;
};
