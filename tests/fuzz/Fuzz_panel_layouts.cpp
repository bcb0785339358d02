// The in-match panels' layouts: each input is a ".cml" image registered as
// every panel's layout in turn and read by that panel's own reader, then
// set up, stepped through its life and measured.
#include "menuframework/Menu.h"
#include "presentation/hud/ScorePanels.h"
#include "presentation/hud/TextBox.h"

#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kNames[] = {"ScoreBarPanel", "ScorePanel", "SimpleStatPanel", "PossessionPanel",
                                         "TextBox"};
    std::vector<std::uint8_t> image(data, data + size);
    for (const char* name : kNames)
        if (!Menu::AddLayout(image.data(), std::uint32_t(image.size()), name)) {
            Menu::ClearLayoutFiles();
            return 0;
        }
    {
        ScoreBarPanel bar;
        bar.Setup();
        bar.AddTickerMessage(UnicodeString(), UnicodeString());
        bar.StartShootOut();
        for (int i = 0; i < 8; ++i) bar.AddShootOutKick(i % 2 ? 9 : 3, i % 2);
        for (int i = 0; i < 3; ++i) bar.Update();
        bar.EndShootOut();
    }
    std::unique_ptr<InfoPanel> panels[3] = {std::make_unique<ScorePanel>(20), std::make_unique<SimpleStatPanel>(20),
                                            std::make_unique<PossessionPanel>(20)};
    for (auto& panel : panels) {
        panel->Setup();
        for (int i = 0; i < 22; ++i) panel->Update();
    }
    {
        TextBox box;
        const UnicodeString text(reinterpret_cast<const unsigned short*>(u"one two three four five six seven"));
        box.AddString(text);
        box.Setup();
        box.Exit();
    }
    Menu::ClearLayoutFiles();
    return 0;
}
