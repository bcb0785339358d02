// The front-end process: runs the menus and draws them each frame. The
// front end's resources, screens and menus module come with the menus.
#pragma once

#include "app/TaskProcess.h"

class FrontEndMenuTask : public TaskBase {
public:
    FrontEndMenuTask() : TaskBase(1) {}
    void Update() override;
};

class FrontEndRenderTask : public TaskBase {
public:
    FrontEndRenderTask() : TaskBase(1) {}
    void Update() override;
};

class FrontEndManager : public TaskProcess {
public:
    FrontEndManager();
};
