/*
 * Plays the short effects of the match and the menus: kicks, ball hits, whistles, shouts and
 * display sounds. Each effect number has a slot with a list of samples, loaded by category name
 * from the configuration file; the menu slots load at start-up, the match slots when the match's
 * sounds are ready, and they go again on leaving. Handlers turn an event into an effect number, a
 * voice and a pan, and PlayEffect plays it, tells the observer and passes it to network clients.
 * Match events are heard only between SubscribeMatch and UnsubscribeMatch, and the ground's
 * variant picks between ordinary, farm, circus and toilet sounds.
 */
#include "sound/GameSfxModule.h"

#include "foundation/Clock.h"
#include "foundation/EventManager.h"
#include "foundation/FrameNum.h"
#include "foundation/StorableHandlerMaker.h"
#include "foundation/XmlFile.h"
#include "match/AiIncident.h"
#include "match/MatchEventRecords.h"
#include "match/MatchFlowEvents.h"
#include "match/MatchQuery.h"
#include "platform/kernel/Kernel.h"
#include "render/PresentationRandom.h"
#include "sound/NetworkLink.h"
#include "sound/SamplePackManager.h"
#include "sound/SoundInterface.h"
#include "sound/SoundSample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

// The index is the effect number and the text is the category looked up in the file. KickEffect,
// MenuEffect and the slot ranges below count on this order, so an entry cannot be moved or
// inserted alone.
constexpr const char* kNames[GameSfx::kEffects] = {
    "ThroughBall", "DeepCross", "ShortPass", "OneTwo", "KeeperThrow", "KeeperRoll", "KeeperKick", "ThrowIn",
    "KickOffPass", "KnockAhead", "Shot", "ChippedShot", "DefensiveClearance", "Volley", "Header", "OverheadShot",
    "ScissorKick", "DivingHeader", "BackHeel", "ShortCross", "GenericCross", "PenaltyCross", "HeaderShot",
    "VolleyShot", "LongBall", "ChippedAirBall", "BALLHITGOAL", "BALLHITNET", "BALLHITADBOARD", "WHISTLEONCE",
    "WHISTLETWICE", "WHISTLETHREETIMES", "YELP", "SHOUT_CROSS", "SHOUT_AWAY", "SHOUT_SHOOT", "SHOUT_NEARMISS",
    "SHOUT_KEEPERS", "SHOUT_DIVE", "SHOUT_DELFOUL", "SHOUT_YELLOW", "SHOUT_RED", "FRM_WHISTLEONCE",
    "FRM_WHISTLETWICE", "FRM_WHISTLETHREETIMES", "CIR_KICK1", "CIR_KICK2", "CIR_KICK3", "CIR_KICK4", "CIR_WHISTLE",
    "CIR_POSTHIT", "CIR_HOARDING", "TOI_Kick1", "Wipe_Bottom", "Wipe_Left", "Wipe_Upright", "MENUMOVE",
    "MENUBACK", "MENUSELECT", "MENUERROR", "MENU_LOCK", "MENU_SHUFFLE", "MENU_POPUP", "MENU_EDITSELECT",
    "MENU_EDITDESELECT", "MENU_TEAMSELECT", "MENUVOLUME", "MenuSecretEnabled", "MenuSecretDisabled", "OSDOPEN",
    "OSDCLOSE",
};

constexpr int kMatchSlotsEnd = 55;       // 0-55: the match's own effects
constexpr int kFrontEndFirst = 56;       // 56-70: the menus and the display
// Slots 66-70 belong to both loads, while 56-65 stay as the front end loaded them throughout a
// match.
constexpr int kLateFrontEndFirst = 66;   // 66-70: loaded again with the match's
constexpr int kBallVoice = 9, kKickVoice = 12, kWhistleVoice = 15, kShoutVoice = 16;
constexpr float kCorner = 0.3535f;

GameSfx::Observer s_Observer;

const Pan kFullPan{1.0f, 1.0f, 1.0f, 1.0f};

// The Name attribute is compared with exact case, unlike the element names.
const XmlNode* FindCategory(const XmlNode* root, const char* name) {
    const XmlNode* categories = SoundXml::Child(root, "Categories");
    for (const XmlNode* c = categories ? categories->FirstChild() : nullptr; c; c = c->NextSibling()) {
        if (!c->NodeName() || strcasecmp(c->NodeName(), "Category") != 0) continue;
        const char* n = SoundXml::Attribute(c, "Name");
        if (n && std::strcmp(n, name) == 0) return c;
    }
    return nullptr;
}

// The gain falls with the distance to one corner of a square whose diagonal is about 1. At the
// corner itself it is 1, at the centre 1 - 0.5 / 2 = 0.75 and at the far corner 0.5. For a ball
// hit the root of the distance is used, which is larger below 1, so the centre gives about 0.65.
float Gain(float u, float v, float cu, float cv, bool ballHit) {
    float d = std::sqrt((u - cu) * (u - cu) + (v - cv) * (v - cv));
    if (ballHit) d = std::sqrt(d);
    return 1.0f - d / 2.0f;
}

}  // namespace

namespace GameSfx {

const char* EffectName(int effect) { return effect >= 0 && effect < kEffects ? kNames[effect] : ""; }

// The match is exact, case included; null or an unknown name gives -1.
int EffectFromName(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < kEffects; ++i)
        if (std::strcmp(kNames[i], name) == 0) return i;
    return -1;
}

// Takes raw kick types, not effect numbers. Type 11, for instance, becomes effect 10, "Shot", in
// KickEffect.
bool IsShotKickType(int type) {
    return type == 11 || type == 12 || type == 17 || type == 18 || type == 19 || type == 24 || type == 25;
}

// Also in raw kick types: 26 is effect 24, "LongBall".
bool IsLongPassKickType(int type) {
    return type == 0 || type == 1 || type == 22 || type == 23 || type == 26 || type == 27;
}

// Types 7 and 14 have no effect of their own, so the numbers close up after each: type 8 becomes
// 7, type 15 becomes 13 and type 27 becomes 25.
int KickEffect(int type) {
    if (type >= 0 && type <= 6) return type;
    if (type >= 8 && type <= 13) return type - 1;
    if (type >= 15 && type <= 27) return type - 2;
    return kShortPass;  // 7, 14 and anything unknown
}

// A voice of -1 leaves the choice to the caller's rotation; the secret and wipe sounds name a
// fixed one. Codes 7, 8 and those above 19 return false and leave the effect untouched.
bool MenuEffect(int code, int& effect, int& voice) {
    voice = -1;
    switch (code) {
    case 0: effect = kMenuBack; return true;
    case 1: effect = kMenuError; return true;
    case 2: effect = kMenuMove; return true;
    case 3: effect = kMenuSelect; return true;
    case 4: effect = kMenuVolume; return true;
    case 5: effect = kOsdOpen; return true;
    case 6: effect = kOsdClose; return true;
    case 9: effect = kMenuSecretEnabled; voice = 17; return true;
    case 10: effect = kMenuSecretDisabled; voice = 17; return true;
    case 11: case 12: case 13: effect = kWipeBottom + code - 11; voice = 22; return true;
    default: break;
    }
    if (code >= 14 && code <= 19) {
        effect = kMenuLock + code - 14;
        return true;
    }
    return false;
}

Pan PositionPan(float x, float z, float width, float length, bool ballHit) {
    // The factor 0.005 is half of a hundredth, so a width of 6800 puts the edge at x = 34.
    // Positions beyond the edge are held there, and dividing by 2.829 brings the edge to 0.3535,
    // the corner's coordinate. A pitch size of zero gives the centre instead of a division by
    // zero.
    const float u = width > 0.0f ? std::clamp(x / (0.005f * width), -1.0f, 1.0f) / 2.829f : 0.0f;
    const float v = length > 0.0f ? std::clamp(z / (0.005f * length), -1.0f, 1.0f) / 2.829f : 0.0f;
    const float g0 = Gain(u, v, -kCorner, -kCorner, ballHit);
    const float g1 = Gain(u, v, kCorner, -kCorner, ballHit);
    const float g2 = Gain(u, v, kCorner, kCorner, ballHit);
    const float g3 = Gain(u, v, -kCorner, kCorner, ballHit);
    return Pan{std::min(g0 + g2, 1.0f), std::min(g1 + g3, 1.0f), g2, g3};
}

// Factors above 1 count as 1, so repeated calls can only lower the pan or leave it; two calls
// multiply.
void ScalePan(Pan& pan, float factor) {
    factor = std::clamp(factor, 0.0f, 1.0f);
    pan.left *= factor;
    pan.right *= factor;
    pan.leftStep *= factor;
    pan.rightStep *= factor;
}

void SetObserver(const Observer& observer) { s_Observer = observer; }

}  // namespace GameSfx

int GameSfxModule::s_MenuVoice = 0;

// The fraction is cut off: at 30 frames per second, 4.5 becomes 4 frames.
int GameSfxModule::MenuGap() { return int(float(FramesPerSecond) * 0.15f); }

// These handlers are members because the same ones are needed again to leave the event lists.
GameSfxModule::GameSfxModule(const char* file) : m_File(file) {
    StorableHandlerMaker::ConstructHandlerImpl(m_BallHandler, this, &GameSfxModule::OnBallHit);
    StorableHandlerMaker::ConstructHandlerImpl(m_KickHandler, this, &GameSfxModule::OnKick);
    StorableHandlerMaker::ConstructHandlerImpl(m_SignalHandler, this, &GameSfxModule::OnRefereeSignal);
    StorableHandlerMaker::ConstructHandlerImpl(m_WhistleHandler, this, &GameSfxModule::OnWhistle);
    StorableHandlerMaker::ConstructHandlerImpl(m_IncidentHandler, this, &GameSfxModule::OnIncident);
    StorableHandlerMaker::ConstructHandlerImpl(m_NetworkHandler, this, &GameSfxModule::OnNetworkEffect);
}

// The event lists are left before the slots go, so that no match or network event asks for a freed
// list.
GameSfxModule::~GameSfxModule() {
    UnsubscribeMatch();
    if (m_NetworkHeard) HandlerList::Remove(gEventManager.m_NetworkSoundEvents, m_NetworkHandler);
    UnloadSlots(0, GameSfx::kEffects - 1);
    delete m_Default;
}

void GameSfxModule::Initialise() {
    StorableHandler handler;
    StorableHandlerMaker::ConstructHandlerImpl(handler, this, &GameSfxModule::OnMessage);
    HandlerList::Add(SoundRack::Instance().ModuleList(), handler);
    StorableHandlerMaker::ConstructHandlerImpl(handler, this, &GameSfxModule::OnMusic);
    HandlerList::Add(SoundRack::Instance().MusicList(), handler);
    HandlerList::Add(gEventManager.m_NetworkSoundEvents, m_NetworkHandler);
    // Tells the destructor that there is a network handler to remove; a module that was not
    // initialised has none.
    m_NetworkHeard = true;
    LoadConfiguration();
}

void GameSfxModule::LoadConfiguration() {
    XmlFile file(m_File);
    if (!file.RootNode()) kvoPrintf("Sound: \"%s\" cannot be read; no effects\n", m_File);
    ReadConfiguration(file.RootNode());
}

// Works with a null root too: the slots then stay empty and PlayEffect makes no sound.
void GameSfxModule::ReadConfiguration(const XmlNode* root) {
    const int fader = SoundRack::Instance().FindFader(SoundXml::Attribute(SoundXml::Child(root, "Faders"), "Sfx"));
    // An unknown fader name falls back to fader 0.
    m_Fader = std::uint8_t(fader < 0 ? 0 : fader);
    delete m_Default;
    m_Default = nullptr;
    for (const XmlNode* c = root ? root->FirstChild() : nullptr; c; c = c->NextSibling()) {
        if (c->NodeName() && strcasecmp(c->NodeName(), "Sample") == 0 && IsDefaultSample(c)) {
            // Has to be in place before LoadSlots, which hands it to every list as the default.
            m_Default = new EffectSample;
            m_Default->Read(c, nullptr);
            break;
        }
    }
    LoadSlots(root, kFrontEndFirst, GameSfx::kEffects - 1);
}

void GameSfxModule::LoadSlots(int first, int last) {
    XmlFile file(m_File);
    LoadSlots(file.RootNode(), first, last);
}

// Both ends of the range are included. A category absent from the file leaves its slot null and
// marked as not loaded.
void GameSfxModule::LoadSlots(const XmlNode* root, int first, int last) {
    // A slot loaded before is let go first: its samples' handles return.
    UnloadSlots(first, last);
    for (int i = first; i <= last; ++i) {
        const XmlNode* category = FindCategory(root, kNames[i]);
        if (!category) continue;
        m_Slots[i] = new EffectSampleList;
        m_Slots[i]->Read(category, m_Default);
        // A list without samples counts as not loaded, so PlayEffect need test only this flag
        // before it uses the slot.
        m_Loaded[i] = m_Slots[i]->GetCount() > 0 ? 1 : 0;
    }
}

void GameSfxModule::UnloadSlots(int first, int last) {
    for (int i = first; i <= last; ++i) {
        delete m_Slots[i];
        m_Slots[i] = nullptr;
        m_Loaded[i] = 0;
    }
}

// Takes ownership of the list in every case, deleting it at once if the number is out of range.
// The list must not be the one already in the slot, because that one is deleted first. Null
// empties the slot.
void GameSfxModule::SetSlot(int effect, EffectSampleList* list) {
    if (effect < 0 || effect >= GameSfx::kEffects) {
        delete list;
        return;
    }
    UnloadSlots(effect, effect);
    m_Slots[effect] = list;
    m_Loaded[effect] = list && list->GetCount() > 0 ? 1 : 0;
}

// The observer and the clients are told even when this console has no sample loaded. The pan is
// not sent, so a client plays the effect through OnNetworkEffect at full pan.
void GameSfxModule::PlayEffect(int effect, int voice, const Pan& pan) {
    if (effect < 0 || effect >= GameSfx::kEffects) return;
    if (m_Loaded[effect]) {
        PlayOnVoice(*m_Slots[effect], voice, pan, m_Fader);
        ++m_Played;
    }
    if (s_Observer.effect) s_Observer.effect(effect, voice);
    // The serving console of a network match has its clients play it too.
    if (const Sound::NetworkLink* link = Sound::ServingNetworkLink(); link && link->sendNetworkSound)
        link->sendNetworkSound(effect, voice);
}

// Repeated calls add nothing. m_Shouts must be set beforehand and must not change while
// subscribed, because UnsubscribeMatch reads it again to decide whether to remove the incident
// handler.
void GameSfxModule::SubscribeMatch() {
    if (m_Subscribed) return;
    HandlerList::Add(gEventManager.m_BallEvents, m_BallHandler);
    HandlerList::Add(gEventManager.m_KickEvents, m_KickHandler);
    HandlerList::Add(gEventManager.m_StopEvents, m_SignalHandler);
    HandlerList::Add(gEventManager.m_WhistleEvents, m_WhistleHandler);
    if (m_Shouts) HandlerList::Add(gEventManager.m_IncidentEvents, m_IncidentHandler);
    m_Subscribed = true;
}

void GameSfxModule::UnsubscribeMatch() {
    if (!m_Subscribed) return;
    HandlerList::Remove(gEventManager.m_BallEvents, m_BallHandler);
    HandlerList::Remove(gEventManager.m_KickEvents, m_KickHandler);
    HandlerList::Remove(gEventManager.m_StopEvents, m_SignalHandler);
    HandlerList::Remove(gEventManager.m_WhistleEvents, m_WhistleHandler);
    if (m_Shouts) HandlerList::Remove(gEventManager.m_IncidentEvents, m_IncidentHandler);
    m_Subscribed = false;
}

void GameSfxModule::OnMessage(const void* message) {
    const int code = *static_cast<const std::int32_t*>(message);
    // Counted before the busy test, so the clock OnWhistle compares against keeps running while
    // packs load.
    if (code == Sound::kUpdate) ++m_Updates;
    if (SamplePackManager::IsBusy()) return;
    switch (code) {
    case Sound::kPause:
    case Sound::kSuspend:
        SilenceEffectVoices();
        break;
    case Sound::kMatchSoundsReady:
        LoadSlots(0, kMatchSlotsEnd);
        LoadSlots(kLateFrontEndFirst, GameSfx::kEffects - 1);
        break;
    case Sound::kStartOfMatch: {
        // The match's set says what kind of ground it is: an ordinary
        // ground has the players' shouts, the reward matches' grounds their
        // own kicks and whistles.
        const SamplePackManager* packs = SamplePackManager::Instance();
        const int mode = packs ? packs->GetMode() : kSoundNormal;
        // A mode that is none of the three reward modes is played as ordinary, but the shouts need
        // kSoundNormal itself. Without a pack manager the mode is taken as normal.
        m_Variant = mode == kSoundCircus ? GameSfx::kCircus
                    : mode == kSoundFarm ? GameSfx::kFarm
                    : mode == kSoundToilet ? GameSfx::kToilet
                                           : GameSfx::kOrdinary;
        m_Shouts = mode == kSoundNormal;
        m_FollowUp = false;
        // A match's display sounds start afresh: none held back by one the
        // menus or the loading played, the voices' rotation from its start.
        m_MenuHeard = false;
        s_MenuVoice = 0;
        SubscribeMatch();
        break;
    }
    // Only the match slots are emptied; slots 56-65 were not touched by the match and remain.
    case Sound::kLeavingMatch:
        UnsubscribeMatch();
        UnloadSlots(0, kMatchSlotsEnd);
        // The front end has its display sounds back.
        LoadSlots(kLateFrontEndFirst, GameSfx::kEffects - 1);
        break;
    default:
        break;
    }
}

// Plays a menu or display sound unless one came too shortly before. With a gap of 4 and the last
// sound at frame 100, requests up to frame 104 are dropped and frame 105 is heard. A dropped
// request does not extend the gap. If the frame counter has gone back, the request passes.
void GameSfxModule::OnMusic(const void* message) {
    const int code = *static_cast<const std::int32_t*>(message);
    const std::uint32_t now = gFrameNum.load();
    if (m_MenuHeard && now >= m_LastMenuFrame && now <= m_LastMenuFrame + std::uint32_t(MenuGap())) return;
    m_MenuHeard = true;
    m_LastMenuFrame = now;
    const int rotation = kMenuVoices[s_MenuVoice];
    // The mask wraps the index through 0-3, so quick sounds land on different voices. The step is
    // taken before the code is looked up, so a fixed-voice or unknown code uses one up as well.
    s_MenuVoice = (s_MenuVoice + 1) & 3;
    int effect = 0, voice = -1;
    if (!GameSfx::MenuEffect(code, effect, voice)) return;
    PlayEffect(effect, voice < 0 ? rotation : voice, kFullPan);
}

void GameSfxModule::OnBallHit(const void* event) {
    const auto* e = static_cast<const BallEventRecord*>(event);
    // Speed becomes a loudness of 0-1. A speed of 1 or less is silent, 3 is raised to 0.5, 8 gives
    // 0.8 and anything from 10 up gives 1.
    float x = std::min(e->speed / 10.0f, 1.0f);
    if (x <= 0.1f) return;
    if (x <= 0.5f) x = 0.5f;
    float width = 0.0f, length = 0.0f;
    MatchQuery::GetPitchSize(width, length);
    Pan pan = GameSfx::PositionPan(e->position.x, e->position.z, width, length, true);
    GameSfx::ScalePan(pan, x);
    // The fader scales the pan and not x, which the net's test below still needs as the plain
    // strength of the hit.
    GameSfx::ScalePan(pan, SoundRack::Instance().GetFader(1));
    const bool circus = m_Variant == GameSfx::kCircus;
    int effect = 0;
    switch (e->code) {
    case BallEventRecord::kCollisionVolume: effect = circus ? GameSfx::kCircusHoarding : GameSfx::kBallHitAdBoard; break;
    case BallEventRecord::kPost:
    case BallEventRecord::kCrossbar: effect = circus ? GameSfx::kCircusPostHit : GameSfx::kBallHitGoal; break;
    // The circus has no net sound; elsewhere the ball needs a speed of at least 8.
    case BallEventRecord::kNet:
        // Only a firm hit swishes the net, whatever the effects' fader.
        if (circus || x < 0.8f) return;
        effect = GameSfx::kBallHitNet;
        break;
    default: break;
    }
    PlayEffect(effect, kBallVoice, pan);
}

void GameSfxModule::OnKick(const void* event) {
    const auto* e = static_cast<const PlayEventRecord*>(event);
    // With the fader at 1, a speed of 15 gives 0.5 + 0.1 = 0.6, and 27 or more gives 1. The limits
    // are applied after the fader, so the factor does not drop below 0.5.
    const float loudness = std::clamp(SoundRack::Instance().GetFader(1) * (e->kickSpeed / 30.0f + 0.1f), 0.5f, 1.0f);
    float width = 0.0f, length = 0.0f;
    MatchQuery::GetPitchSize(width, length);
    Pan pan = GameSfx::PositionPan(e->origin.x, e->origin.z, width, length, false);
    GameSfx::ScalePan(pan, loudness);
    int effect;
    // The circus draws one of four consecutive kick effects and the toilet has a single one; the
    // farm has no kicks of its own and uses the ordinary mapping.
    if (m_Variant == GameSfx::kCircus)
        effect = GameSfx::kCircusKick1 + int(PresentationRandom::IntFastRand(4));
    else if (m_Variant == GameSfx::kToilet)
        effect = GameSfx::kToiletKick;
    else
        effect = GameSfx::KickEffect(e->code);
    PlayEffect(effect, kKickVoice, pan);
}

// Turns a referee's signal into a number of blasts; codes not listed make no whistle. Code 13, for
// example, means two blasts, sent as one extra blast, which OnWhistle plays as WHISTLETWICE.
void GameSfxModule::OnRefereeSignal(const void* event) {
    const int code = *static_cast<const std::int32_t*>(event);
    int blasts = 0;
    if (code == 0 || code == 2 || code == 4 || code == 6) blasts = 1;
    else if (code == 1 || code == 3 || code == 5 || code == 7 || code == 13) blasts = 2;
    else if (code == 14) blasts = 3;
    if (blasts == 0) return;
    const WhistleEvent whistle{blasts - 1};
    // Goes through the event list, so OnWhistle handles it like a whistle sent from elsewhere.
    gEventManager.m_WhistleEvents.Send(&whistle);
}

void GameSfxModule::OnWhistle(const void* event) {
    const int n = static_cast<const WhistleEvent*>(event)->extraBlasts;
    const std::uint32_t now = m_Updates;
    if (m_FollowUp && n == 0) {
        // Cleared by the first single blast whether or not it is dropped. After a double at update
        // 100, a single at 100 or 101 is an echo, and one at 102 is played.
        m_FollowUp = false;
        // The single blast that comes with a double or triple one is its
        // echo; a later one (the next half's kick-off) is heard.
        if (now - m_FollowUpFrame <= 1) return;
    }
    // Reached after the echo test, so the observer counts only whistles that are not dropped.
    if (s_Observer.whistle) s_Observer.whistle(n + 1);
    const bool farm = m_Variant == GameSfx::kFarm;
    int effect = 0;
    if (m_Variant == GameSfx::kCircus) {
        effect = GameSfx::kCircusWhistle;
    } else if (n >= 0 && n <= 2) {
        // The once, twice and three-times effects are consecutive, so the extra blasts serve as
        // the offset. The circus has one whistle for any count and does not arm the echo test.
        effect = (farm ? GameSfx::kFarmWhistleOnce : GameSfx::kWhistleOnce) + n;
        m_FollowUp = n > 0;
        m_FollowUpFrame = now;
    }
    PlayEffect(effect, kWhistleVoice, kFullPan);
}

// The kind of event is tested before the decision, so a kind 4 incident with decision 5 gets the
// foul shout and not the red card's. Anything that matches neither stays at -1 and is silent.
void GameSfxModule::OnIncident(const void* event) {
    const auto* e = static_cast<const IncidentReport*>(event);
    int effect = -1;
    if (e->eventKind == 2 || e->eventKind == 3) effect = GameSfx::kShoutDive;
    else if (e->eventKind == 4 || e->eventKind == 5 || e->eventKind == 8) effect = GameSfx::kShoutDelFoul;
    else if (e->decision == 3) effect = GameSfx::kShoutYellow;
    else if (e->decision == 5) effect = GameSfx::kShoutRed;
    if (effect >= 0) PlayEffect(effect, kShoutVoice, kFullPan);
}

// The receiving end of sendNetworkSound: a carries the effect and b the voice. Other kinds are
// ignored.
void GameSfxModule::OnNetworkEffect(const void* event) {
    const auto* e = static_cast<const NetworkSoundEvent*>(event);
    if (e && e->kind == 0) PlayEffect(e->a, e->b, kFullPan);
}

// The code is the index into the table, so the order of the table matters. A yelp, code 0, is
// played only when the draw is below 20, about one time in five; the other shouts are played each
// time.
void GameSfxModule::OnPlayerShout(const void* event) {
    static constexpr int kShouts[] = {GameSfx::kYelp, GameSfx::kShoutAway, GameSfx::kShoutShoot, GameSfx::kShoutCross,
                                      GameSfx::kShoutKeepers};
    const int code = *static_cast<const std::int32_t*>(event);
    if (code < 0 || code > 4) return;
    if (code == 0 && PresentationRandom::IntFastRand(100) >= 20) return;
    PlayEffect(kShouts[code], kShoutVoice, kFullPan);
}
