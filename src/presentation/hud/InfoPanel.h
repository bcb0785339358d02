// The in-match panels' base: a retained menu graphic that takes its layout
// from a named entry of the loaded menu layouts, stands where the layout
// puts it and plays a fixed life: its symbols' intro, a group of graphics
// fading in after it, and at its end the intro backwards while the group
// fades out, with an opening and a closing sound. While a panel with a
// life is on show the pitch radar is kept hidden.
//
// The program-wide objects of the in-match panels live here too: the list
// the panels on show are put in each frame and the animation manager that
// shows them, and the interface through which the network game answers
// what the score bar asks of it.
#pragma once

#include "menuframework/Menu.h"

#include <cstddef>
#include <cstdint>

class XmlNode;

namespace HudIds {
enum : MenuGraphicInfo::Id {
    kInfoPanel = 29, kSimpleStatPanel = 30, kScorePanel = 31, kScoreBarPanel = 32, kPossessionPanel = 33,
    kTextBox = 34, kBidOfferBox = 35, kSimpleNamePanel = 36, kGameStatsPanel = 37, kBookingPanel = 39,
    kSubstitutionPanel = 40, kAbandonPanel = 41, kMeterPanel = 45, kShootingPanel = 46, kPassingPanel = 47,
    kHudIcon = 48, kPenaltyShotPanel = 67,
};
// The identity record of a panel class (null for another id).
const MenuGraphicInfo* Record(MenuGraphicInfo::Id id);
}  // namespace HudIds

class InfoPanel : public MenuGraphicList {
public:
    InfoPanel();
    explicit InfoPanel(std::uint32_t duration);
    ~InfoPanel() override;

    void Update() override;
    void Setup() override;

    virtual void ReadXml(const char* name);
    virtual void ReadDefaultValues(const XmlNode* node);
    virtual void ReadList(MenuGraphicList& list, const XmlNode* node);
    virtual void Exit();
    virtual void AddToAlphaList(MenuGraphic* graphic);
    virtual void TriggerStart();

    // A graphic read from the layout moves with the panel as the symbols do.
    void PlaceRelative(MenuGraphic& graphic) const;
    // True when the last ReadXml found its layout.
    bool HasLayout() const { return m_HasLayout; }

    // A new match: a missing layout is told of once more.
    static void ForgetReportedLayouts();
    // What the panel shows, for the run's log when it comes on screen
    // (empty: its name alone).
    virtual void Describe(char* out, std::size_t size) const {
        if (size > 0) out[0] = 0;
    }

    MenuInstanceList m_Symbols;
    MenuGraphicList m_AlphaList;
    MenuAnimManager m_AnimManager;
    std::uint32_t m_Duration = 1;
    const char* m_XmlName = nullptr;

private:
    void Build();
    bool m_HasLayout = false;
};

// A call-back that lowers the radar suppression count once its delay has
// passed (the end of a panel's life).
class HudRadarReleaseAnim : public MenuAnim {
public:
    explicit HudRadarReleaseAnim(std::uint16_t delay) : MenuAnim(nullptr, delay, 1) {}
    // A panel taken down before its time gives the radar back as it goes.
    ~HudRadarReleaseAnim() override;
    void Update() override;

private:
    bool m_Done = false;
};

// The network game's answers to the score bar; absent, a console on its own
// answers (no network match, its own clock and controlled players).
class HudNetwork {
public:
    virtual ~HudNetwork() = default;
    virtual bool IsNetworkMatch() const = 0;
    virtual bool IsClient() const = 0;
    // The frame counter all consoles of the session share.
    virtual std::uint32_t SynchronisedFrame() const = 0;
    // The server's match clock word, unpacked.
    virtual void ServerClock(int& minutes, int& seconds, bool& timeUp) const = 0;
    // The player the server reports under control for the side.
    virtual int ControlledPlayer(int side) const = 0;
    // The console serves the session (it decides what the panels show).
    virtual bool IsServer() const { return false; }
    // The server hands a panel event on to the other consoles with what it
    // decided by chance (the list's index in the panels' order, the record,
    // the statistic panel's and the possession panel's decisions).
    virtual void RelayPanelEvent(int list, const void* event, int statDecision, int possessionDecision) {
        (void)list, (void)event, (void)statDecision, (void)possessionDecision;
    }
    virtual void SetPenaltySyncActive(bool active) { (void)active; }
    // The game slot (0-7) of a client id, 255 for none, and the user name
    // of the client in a slot (false when there is none).
    virtual int SlotOfClient(int clientId) const {
        (void)clientId;
        return 255;
    }
    virtual bool SlotClientName(int slot, char* out, std::size_t size) const {
        (void)slot, (void)out, (void)size;
        return false;
    }
};
void SetHudNetwork(HudNetwork* network);
HudNetwork* GetHudNetwork();

class ScoreBarPanel;

namespace Hud {
// The panels on show this frame (emptied at the start of each frame) and
// the animations that show them; both live for the run.
MenuGraphicList& PanelList();
MenuAnimManager& AnimManager();
// The animations of the panels that show at once and stay until told to go
// (the meters, the penalty aim, the icons), apart from the queue.
MenuAnimManager& HeldAnimManager();
// Built at start-up; deleting them is the run's end.
void CreateProgramObjects();
// The match's score bar (null outside a match), kept by the display task.
ScoreBarPanel* GetScoreBar();
void SetScoreBar(ScoreBarPanel* bar);
// One frame of the panels on show: the list emptied, the animations stepped.
// With the picture held (a cut-scene's second frame of one of its
// pictures), the panels' animations hold still too: their fades move on
// with the cut-scene's pictures, 25 a second.
void UpdateHud(bool pictureHeld = false);
// The sponsor logo of the score bar shown or hidden.
void ShowSponsorLogo(bool shown);
}  // namespace Hud
