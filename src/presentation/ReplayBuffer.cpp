/*
 * Counts recorded frames. Reset and RestartRecord both zero the count, but only RestartRecord
 * raises the flag, which stays up until the next Reset.
 */
#include "presentation/ReplayBuffer.h"

namespace {

std::int32_t s_RecordedFrames = 0;
bool s_Restarted = false;

}  // namespace

void ReplayBuffer::Reset() {
    s_RecordedFrames = 0;
    s_Restarted = false;
}

void ReplayBuffer::RestartRecord() {
    s_Restarted = true;
    s_RecordedFrames = 0;
}

void ReplayBuffer::RecordFrame() { ++s_RecordedFrames; }
std::int32_t ReplayBuffer::GetRecordedFrames() { return s_RecordedFrames; }
bool ReplayBuffer::WasRestarted() { return s_Restarted; }
