#include "app/FrontEndManager.h"

#include "gamedata/StatsDatabase.h"
#include "menuframework/Menu.h"

void FrontEndMenuTask::Update() { Menu::ProcessMenuStreams(); }

void FrontEndRenderTask::Update() { Menu::DisplayMenus(); }

FrontEndManager::FrontEndManager() {
    auto append = [this](TaskBase* task) {
        if (!Append(task)) delete task;
    };
    append(new FrontEndMenuTask);
    append(new FrontEndRenderTask);
    // The statistics database for the front end (the ageing curves are read
    // once, when first used).
    gStatsDatabase.LoadDataForOutgame();
}
