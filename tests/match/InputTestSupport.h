// Helpers of the input tests: a pad input state driven frame by frame with
// button words and stick directions while the match clock advances, and
// input files compiled from text.
#pragma once

#include "foundation/PadDevice.h"
#include "match/InputEvents.h"
#include "match/MatchClock.h"
#include "match/PadInputState.h"

#include "AiWorldFixture.h"
#include "XmlFixture.h"

#include <string>

namespace inputtest {

// The pad takes a frame's button word as Update would.
inline void FeedButtons(PadInputState& pad, std::uint16_t buttons)
{
    pad.previousButtons = pad.currentButtons;
    pad.ApplyButtons(buttons);
}

// The heap, class table and clock, and the trigger pools.
class InputTest : public aiworld::HeapTest {
protected:
    void SetUp() override
    {
        aiworld::HeapTest::SetUp();
        ASSERT_TRUE(InputTrigger::CreatePools());
    }
    void TearDown() override
    {
        InputTrigger::DestroyPools();
        aiworld::HeapTest::TearDown();
    }

    // One frame: the clock moves on a frame, then the pad takes the buttons
    // (and the left stick on the pitch) as Update would.
    void Frame(std::uint16_t buttons, float stickX = 0.0f, float stickZ = 0.0f)
    {
        clock->matchTime += 0.02f;
        FeedButtons(pad, buttons);
        pad.leftStickX = stickX;
        pad.leftStickZ = stickZ;
    }

    // The trigger evaluated on the pad: the stage it fired, 0 for none; a
    // trigger answering neither 0 nor 1 is reset as the poll does.
    std::uint32_t FiredStage(InputTrigger* trigger)
    {
        const int r = trigger->Evaluate(pad);
        if (r != 0 && r != 1) {
            trigger->Reset();
        }
        return r == 1 ? trigger->stage : 0;
    }

    PadInputState pad{7};
};

// A master and configuration files for the tests.
inline std::string Config(const std::string& body, const std::string& name = "CONFIG_T")
{
    return "<InputConfig><Name>" + name + "</Name>" + body + "</InputConfig>";
}

inline std::string Trigger(const std::string& body) { return "<Trigger>" + body + "</Trigger>"; }

inline std::string Input(const std::string& event, const std::string& triggers)
{
    return "<Input><Name>" + event + "</Name>" + triggers + "</Input>";
}

inline std::string Activity(const std::string& tag, const std::string& body)
{
    return "<Activity><Name>" + tag + "</Name>" + body + "</Activity>";
}

inline std::string Event(const std::string& name, const std::string& more = "")
{
    return "<Event><Name>" + name + "</Name>" + more + "</Event>";
}

}  // namespace inputtest
