// The challenge from the main menu: the half length, the high scores of the
// profile, and the kick-off of a match played away against the computer,
// whose score the result screen turns into a password at full time.
#include "modules/menus/MenusModuleCalls.h"

#include "frontend/ChallengeScreens.h"
#include "frontend/MenuClassNames.h"
#include "frontend/PadMenu.h"
#include "gamedata/MatchData.h"
#include "menuframework/Menu.h"
#include "menuframework/MenuVariable.h"
#include "menuframework/SelectionItem.h"

#include <cstdio>

using MenusModule::Literal;

namespace ChallengeScreens {

namespace {

const MenuInfo s_ChallengeMenuInfo(179, &Menu::m_Info);
constexpr int kChallengeGameMode = 4;
enum : TextID { kChallengeTitle = 643, kKickOffTitle = 2092, kHighScoresTitle = 609 };

struct ChallengeChoices {
    std::int32_t halfLength = 1;
    std::int32_t minutes[5] = {1, 3, 5, 10, 45};
    UnicodeString minuteTexts[5];
    short home = -1, away = -1;
    bool made = false;
    bool played = false;  // a challenge was started since the last save
};
ChallengeChoices s_Challenge;

void MakeChallengeChoices() {
    ChallengeChoices& c = s_Challenge;
    if (c.made) return;
    c.made = true;
    const int given = MenusModule::MinutesPerHalf();
    for (int i = 0; i < 5; ++i)
        if (c.minutes[i] == given) c.halfLength = i;
    for (int i = 0; i < 5; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", int(c.minutes[i]));
        c.minuteTexts[i].BuildFromAsciiString(text);
    }
}

// The player's team is the profile's first default team, playing away; the
// computer's the other default team (or the next one when both are the same).
void ChooseChallengeTeams() {
    ChallengeChoices& c = s_Challenge;
    c.away = MenusModule::DefaultTeam(0);
    c.home = MenusModule::DefaultTeam(1);
    if (c.home == c.away) {
        const int count = MenusModule::TeamCount();
        for (int i = 0; i < count; ++i)
            if (MenusModule::TeamAt(i) == c.away) {
                c.home = MenusModule::TeamAt((i + 1) % count);
                break;
            }
    }
}

bool StartChallengeMatch() {
    const ChallengeChoices& c = s_Challenge;
    gMatchData.m_GameMode = kChallengeGameMode;
    s_Challenge.played = true;
    MenusModule::StartExhibitionMatch(c.home, c.away, int(c.minutes[c.halfLength]), -1);
    MenusModule::Print("challenge: kick off %d (home) v %d (away) half %d\n", int(c.home), int(c.away),
                       int(c.minutes[c.halfLength]));
    return true;
}

class ChallengeMenu : public Menu {
public:
    ChallengeMenu(MenuItemControl* control, Menu* (*makeStart)(MenuItemControl*, bool (*)()))
        : Menu(kChallengeTitle, control, &TrueFunc, "ChallengeMenu") {
        SetInfo(&s_ChallengeMenuInfo);
        MakeChallengeChoices();
        auto* halves = new CyclicMenuVariable;
        halves->Bind(MenuVariable::kS32, &s_Challenge.halfLength, 0, 4, nullptr);
        AddItem(new SelectionItem(Literal("Half length"), control, &TrueFunc, halves, s_Challenge.minuteTexts));
        AddItem(new ChallengeHighScoreMenu(0, kHighScoresTitle, control, &TrueFunc, "ChallengeHighScoreMenu"));
        // One row: pad 0 plays the away side; then the match.
        m_pPads = new PadMenu(kChallengeGameMode, kKickOffTitle, control, &TrueFunc);
        Menu* start = makeStart(control, &StartChallengeMatch);
        start->SetParent(m_pPads);
        m_pPads->m_pNextMenu = start;  // the pad screen owns it
        AddItem(m_pPads);
    }

    void ProcessMenu(ControllerTable& pads) override {
        if (m_InputDelay == 0 && m_State == kActive && IsEditable() && GetSelected() == m_pPads &&
            (GetKeys(pads) & MenuItemControl::MenuKeySelect)) {
            gMatchData.m_GameMode = kChallengeGameMode;
            ChooseChallengeTeams();
            gMatchData.m_HomeTeam.m_TeamId = s_Challenge.home;
            gMatchData.m_AwayTeam.m_TeamId = s_Challenge.away;
            for (int pad = 0; pad < MatchData::kPads; ++pad)
                gMatchData.SetPadTeam(pad, pad == 0 ? MatchData::PAD_TEAM_AWAY : MatchData::PAD_TEAM_NONE);
            PadMenu::SetHomeAwayCpuAvail(false, true, false);
            PadMenu::StoreInitialConfig();
            MenusModule::PrepareTeams(s_Challenge.home, s_Challenge.away);
        }
        Menu::ProcessMenu(pads);
    }

private:
    PadMenu* m_pPads = nullptr;
};

}  // namespace

Menu* MakeChallengeMenu(MenuItemControl* control, Menu* (*makeStart)(MenuItemControl*, bool (*)())) {
    return new ChallengeMenu(control, makeStart);
}

void SaveAfterPlayedMatch() {
    if (!s_Challenge.played) return;
    s_Challenge.played = false;
    MenusModule::Print("challenge: profile save: %d\n", MenusModule::SaveProfile());
}

void Register() { MenuClassNames::Register(&s_ChallengeMenuInfo, "ChallengeMenu"); }
void Unregister() { MenuClassNames::Unregister(&s_ChallengeMenuInfo); }

}  // namespace ChallengeScreens
