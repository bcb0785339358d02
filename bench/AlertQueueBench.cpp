// The online alert overlay: eight lobby events queued behind an alert on
// show, then shown and expired in turn, the players' names asked of a
// stand-in for the profile service (budget: 0.2 ms a round).
#include "frontend/OnlineKobAlertString.h"
#include "menuframework/Menu.h"
#include "online/session/QandrimexUtils.h"
#include "platform/cdvd/CdLib.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

bool AlertBenchLookUp(std::int64_t user, bool, std::string* name) {
    *name = "player" + std::to_string(user);
    return true;
}
std::int32_t AlertBenchSetting(OnlineKobAlertString::Setting) { return 1; }
void AlertBenchVibrate(int, bool) {}
void AlertBenchSound(int) {}

}  // namespace

static void BM_AlertQueue(benchmark::State& state) {
    OnlineKobAlertString::ms_Lookup = &AlertBenchLookUp;
    OnlineKobAlertString::ms_ReadSetting = &AlertBenchSetting;
    OnlineKobAlertString::ms_Vibrate = &AlertBenchVibrate;
    OnlineKobAlertString::ms_PlaySound = &AlertBenchSound;
    const bool wasOutGame = Menu::m_IsOutGame;
    Menu::m_IsOutGame = true;
    Menu::CurrentMenu[0] = nullptr;
    KvoCdClock start = kvoCdClockFromTime(126, 5, 1, 12, 0, 0);
    KvoCdClock later = kvoCdClockFromTime(126, 5, 1, 12, 0, 10);
    QueuedLobbyEvent events[9];
    for (int i = 0; i < 9; ++i) {
        KOBLobby::Event event;
        event.SetCode(100 + i);
        events[i] = QueuedLobbyEvent(i == 0 ? 14 : 9, event);
    }
    OnlineKobAlertString alert;
    alert.Initialise();
    for (auto _ : state) {
        kvoCdSetClockOverride(&start);
        for (const QueuedLobbyEvent& event : events) alert.OnLobbyEvent(&event);
        // Each expires ten seconds on; the next comes up at once.
        for (int i = 0; i < 9; ++i) {
            kvoCdSetClockOverride(&later);
            alert.Update();
            kvoCdSetClockOverride(&start);
            alert.m_ShownAt = start;
        }
        benchmark::DoNotOptimize(alert.m_Type);
        Menu::mStaticAnimManager.KillAll();
    }
    alert.Kill();
    kvoCdSetClockOverride(nullptr);
    Menu::m_IsOutGame = wasOutGame;
    OnlineKobAlertString::ms_Lookup = &OnlineKobAlertString::LookUpProfileName;
}
BENCHMARK(BM_AlertQueue);
