// The online alert overlay: lobby events (an incoming challenge, an answer
// to ours, players coming and going, lobby notices) shown as a short text
// in a box floating over whatever screen is open. One alert shows at a
// time for its number of seconds; events arriving meanwhile wait in a
// queue of eight. Alerts about another player show that player's name,
// asked of the lobby's profile service first.
//
// The overlay is the general symbol "KOB_ALERT"; the box it opens and
// closes is the general symbol "kob_alert_box" (the overlay adds a plain
// box under that label when the menus' symbols hold none).
#pragma once

#include "foundation/StorableHandler.h"
#include "foundation/UnicodeString.h"
#include "menuframework/MenuInfo.h"
#include "menuframework/graphics/MenuShapes.h"
#include "menuframework/graphics/MenuString.h"
#include "menuframework/online/MenuOnline.h"
#include "platform/cdvd/CdLib.h"

#include <cstdint>
#include <string>

struct QueuedLobbyEvent;

class OnlineKobAlertString : public MenuString, public OnlineAlertOverlay {
public:
    static constexpr int kQueueSize = 8;
    // The alert types.
    enum Type : std::int32_t {
        kNone = 0, kIncomingChallenge = 1, kChallengeAnswer = 2, kLobbyNotice = 3, kKind13Notice = 4,
        kUserArrived = 5, kUserLeft = 6, kTimeOut = 7,
    };
    // The user profile's alert settings, in their order.
    enum Setting : int { kKind13Setting = 0, kChallengeSetting, kKind6Setting, kSoundSetting, kVibrationSetting };

    // The name of the user with that id: true with the name when the lookup
    // gave one. `retries`: the lobby call rule's retry loop under the lobby
    // call semaphore (else one call, also under it).
    using NameLookup = bool (*)(std::int64_t user, bool retries, std::string* name);
    // The lobby's profile service (the default).
    static bool LookUpProfileName(std::int64_t user, bool retries, std::string* name);
    static NameLookup ms_Lookup;
    // The alert settings (the user profile's by default; tests replace).
    static std::int32_t (*ms_ReadSetting)(Setting setting);
    // The pad's vibration switch and the menus' sound effect (tests replace).
    static void (*ms_Vibrate)(int pad, bool on);
    static void (*ms_PlaySound)(int effect);
    // The class record of the screen an online match waits on (the menus
    // module's, through its exports; null while none is linked).
    static const MenuInfo* (*ms_WaitingScreenInfo)();

    OnlineKobAlertString();
    ~OnlineKobAlertString() override;
    OnlineKobAlertString(const OnlineKobAlertString&) = delete;
    OnlineKobAlertString& operator=(const OnlineKobAlertString&) = delete;

    void Initialise();
    void Kill() override;
    void ShowAlertString();
    // keepQueue false: the queued alerts go too. closeBox: the box plays its
    // closing sequence.
    void Clear(bool keepQueue, bool closeBox);
    void Update() override;
    void RemoveIncomingChallengeAlerts();
    void OnLobbyEvent(const void* event);
    bool ShowNextQueued();
    static bool CanShowAlert();

    // The overlay's interface for the menus.
    bool IsShowing() const override { return m_Shown != 0; }
    void UpdateSecond() override { Update(); }
    void Clear(bool keepCurrent) override { Clear(keepCurrent, false); }

    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;

    // A type 7 (the caller's time-out): the limit in seconds, then shown.
    void ShowTimeOut(int seconds);

    // The front end's overlay: created, initialised and added to the general
    // symbols when none is there; the one there otherwise.
    static OnlineKobAlertString* CreateInGeneralSymbols();
    // In a network match the in-game menus own the overlay: a time-out's
    // screen opening puts a fresh one up with the seconds left, its closing
    // takes it down, and while the menus show it gets its update once a
    // second (call InGameFrame each frame). RemoveOnlineAlert takes it down.
    static void ShowInGameTimeOut(int secondsLeft);
    static void InGameFrame();
    // The time-out manager's line (its title and both sides' seconds left)
    // in place of the type's own text while the time-out's alert shows.
    static void ShowInGameTimeOutText(const UnicodeString& text);

    std::int32_t m_Shown = 0;
    KvoCdClock m_ShownAt{};
    QueuedLobbyEvent* m_Queue[kQueueSize] = {};
    std::uint8_t m_Limit = 0;
    UnicodeString m_Name;
    std::int32_t m_Type = kNone;
    std::int32_t m_BoxShown = 0;
    // The other player's user id (the event's Code) of the alert on show.
    std::int64_t m_UserId = -1;
    // A time-out's text given by the network game (empty: the type's own).
    UnicodeString m_TimeOutText;

    int QueuedCount() const;

private:
    UnicodeString TextOf(int secondsLeft) const;
    MenuGraphic* Box() const;
    void Subscribe();
    void Unsubscribe();

    StorableHandler m_Handler;
    bool m_Subscribed = false;
    // The plain box made when the symbols hold none (owned by the general
    // symbols' list while it is in it).
    MenuRect* m_pOwnBox = nullptr;
};
