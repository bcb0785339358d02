#include "matchai/onball/PlayPlan.h"

void PlayPlan::ResetDirectionRecord(DirectionRecord& record)
{
    record.count = 0;
    record.lowBound = 0.0f;
    record.highBound = 0.0f;
    record.window = nullptr;
    record.word = 0;
    record.upperLimit = 9e20f;
    record.intervalsA.clear();
    record.countA = 0;
    record.intervalsB.clear();
    record.countB = 0;
    record.lastWord = 0;
}

void PlayPlan::Reset()
{
    receiver = nullptr;
    target = Vec4{-9e20f, -9e20f, -9e20f, 1.0f};
    arrivalTime = -1.0f;
    ResetDirectionRecord(directions);
}
