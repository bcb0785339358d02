// The in-match panels' layouts: each input is a ".cml" image registered as
// every panel's layout in turn and read by that panel's own reader, then
// set up, stepped through its life and measured.
#include "menuframework/Menu.h"
#include "presentation/hud/HudPanels.h"
#include "presentation/hud/ScorePanels.h"
#include "presentation/hud/TextBox.h"

#include <cstdint>
#include <memory>
#include <vector>

// One image serves every panel, so a single input reaches all the readers. The inner blocks fix
// the lifetimes: the panels built in them are destroyed before the layouts are cleared at the end,
// and the image outlives both.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kNames[] = {"ScoreBarPanel", "ScorePanel", "SimpleStatPanel", "PossessionPanel",
                                         "TextBox", "SimpleNamePanel", "BookingPanel", "SubstitutionPanel1",
                                         "SubstitutionPanel2", "SubstitutionPanel3", "AbandonPanel", "GameStatsPanel",
                                         "ShootingPanel_Left", "PassingPanel_Right", "PenaltyShotPanel",
                                         "NetworkConnectionErrorIcon", "SpeechBubble"};
    std::vector<std::uint8_t> image(data, data + size);
    for (const char* name : kNames)
        if (!Menu::AddLayout(image.data(), std::uint32_t(image.size()), name)) {
            // A refusal part-way through leaves the earlier names registered, so they are cleared
            // here too and the next input starts with none.
            Menu::ClearLayoutFiles();
            return 0;
        }
    {
        ScoreBarPanel bar;
        bar.Setup();
        bar.AddTickerMessage(UnicodeString(), UnicodeString());
        bar.StartShootOut();
        // The kicks alternate between two pairs of arguments: even turns pass 3 and 0, odd turns 9
        // and 1, four of each.
        for (int i = 0; i < 8; ++i) bar.AddShootOutKick(i % 2 ? 9 : 3, i % 2);
        for (int i = 0; i < 3; ++i) bar.Update();
        bar.EndShootOut();
    }
    std::unique_ptr<InfoPanel> panels[3] = {std::make_unique<ScorePanel>(20), std::make_unique<SimpleStatPanel>(20),
                                            std::make_unique<PossessionPanel>(20)};
    for (auto& panel : panels) {
        panel->Setup();
        // Two updates more than the 20 given to the constructors, so stepping goes on past that
        // number.
        for (int i = 0; i < 22; ++i) panel->Update();
    }
    {
        // The panels of the match's moments, each read from the same image.
        std::unique_ptr<InfoPanel> moments[6] = {
            std::make_unique<SimpleNamePanel>(20), std::make_unique<BookingPanel>(20),
            std::make_unique<AbandonPanel>(20),    std::make_unique<GameStatsPanel>(20, false),
            std::make_unique<PenaltyShotPanel>(20), std::make_unique<SpeechBubble>(3)};
        for (auto& panel : moments) {
            panel->Setup();
            for (int i = 0; i < 22; ++i) panel->Update();
        }
        SubstitutionPanel1 subs(20);
        // The empty braces make every pointer null, so the panel is set up with no player on
        // either side of any pair.
        const StaticPlayerData* none[SubstitutionPanel1::kPairs] = {};
        subs.SetSubstitutions(none, none);
        subs.Setup();
        subs.Update();
        ShootingPanel shooting(20, 0);
        shooting.Setup();
        // The state is set after Setup, so the four updates that follow start from charging.
        shooting.SetState(MeterPanel::kCharging);
        for (int i = 0; i < 4; ++i) shooting.Update();
        NetworkConnectionErrorIcon icon;
        icon.Setup();
        icon.Update();
    }
    {
        TextBox box;
        // The cast takes the literal's char16_t units as unsigned shorts, which relies on both
        // being 16 bits wide; the literal brings its own terminating zero. The string is added
        // before Setup, so the box already holds text when it is set up.
        const UnicodeString text(reinterpret_cast<const unsigned short*>(u"one two three four five six seven"));
        box.AddString(text);
        box.Setup();
        box.Exit();
    }
    Menu::ClearLayoutFiles();
    return 0;
}
