// The automatic replay's state machine files: each input is a ".cml" image
// built into a director, whose states take stand-in cameras (ids 0-63, every
// fourth one missing) and which then directs 200 frames of passes of every
// kind over a few goals, shots, bookings and game-state changes.
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "presentation/GameCamera.h"
#include "presentation/camera/ActiveCameraState.h"
#include "presentation/camera/CameraBehaviourSet.h"
#include "presentation/camera/ShotSelector.h"
#include "presentation/replay/ReplayDirector.h"
#include "presentation/replay/ReplayEventList.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The time handed out by FuzzReplayNow. The run sets it by hand, so event times and frames are the
// same for each input.
std::int32_t s_FuzzReplayNow = 0;
std::int32_t FuzzReplayNow() { return s_FuzzReplayNow; }

struct FuzzCameras : CameraTaskLink {
    std::vector<std::unique_ptr<GameCamera>> cameras;
    void SelectCamera(int) override {}
    void ResetCameras(bool) override {}
    void SelectCameraWithSettings(const CameraSettings&) override {}
    // A linear search over the owned cameras. An id skipped at creation, such as 3 or 63, gives
    // null; a camera that is found stays owned by the list.
    GameCamera* FindCamera(int id) const override {
        for (const auto& c : cameras)
            if (c->id == id) return c.get();
        return nullptr;
    }
    CameraInputDefinition* FindCameraDefinition(int) const override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    XmlDocument doc;
    if (!doc.Attach(image.data(), image.size())) return 0;
    FuzzCameras link;
    for (int id = 0; id < 64; ++id)
        if (id % 4 != 3) link.cameras.emplace_back(new GameCamera(id));
    ShotSelector selector(&link);
    ActiveCameraState subject;
    ReplayDirector::SetCameraLink(&link);
    ReplayEventList::SetClock(&FuzzReplayNow);
    {
        // Declared before the director, so it is destroyed after it.
        ReplayEventList events;
        gReplayEventList = &events;
        static const int kKinds[] = {ReplayEvent::kGoal, ReplayEvent::kShot, ReplayEvent::kBooking,
                                     ReplayEvent::kGameState, ReplayEvent::kPlay};
        for (int i = 0; i < 20; ++i) {
            // Times run 10, 19, 28 and on to 181. Kinds cycle by five and teams by two, so the
            // goals at i = 0, 5, 10 and 15 alternate between the teams.
            s_FuzzReplayNow = 10 + i * 9;
            ReplayEvent e;
            e.kind = kKinds[i % 5];
            e.team = i & 1;
            e.player = std::int16_t(i % 11);
            e.hasSecond = std::uint8_t(i & 1);
            events.Add(e);
        }
        ReplayDirector director(doc.RootNode(), "fuzz");
        director.ResolveCameras();
        for (int frame = 0; frame < 200; ++frame) {
            // Passes 0, 1 and 2 start at frames 0, 70 and 140. The clock moves only afterwards, so
            // they start with it at 181, 69 and 139.
            if (frame % 70 == 0) {
                ReplayDirector::Request(frame / 70, 0);
                director.Start(frame / 70);
            }
            s_FuzzReplayNow = frame;
            director.Update();
        }
        gReplayEventList = nullptr;
    }
    // The clock and link are set statically and the link is a local, so both are dropped before it
    // dies. The early return above comes before either is set.
    ReplayEventList::SetClock(nullptr);
    ReplayDirector::SetCameraLink(nullptr);
    return 0;
}
