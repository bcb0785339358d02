// A client's snapshots in time order: the serving console's snapshots come
// every third frame, early or late. Each frame the client shows the match as
// it was at its own network frame, blended between the last snapshot before
// and the first after that moment, or carried forward from the last two for
// at most 60 frames when nothing newer came.
#pragma once

#include "Network/NetMessage.h"
#include "Network/ReplayMessage.h"

#include <cstdint>
#include <memory>
#include <vector>

class SnapshotBuffer {
public:
    static constexpr int kSlots = 20;
    static constexpr int kSlotBytes = ReplayMessage::kMaxBody;
    static constexpr int kMaxPast = 2;
    static constexpr int kMaxCarry = 60;
    static constexpr double kCyclesPerFrame = 5898240.0;

    static SnapshotBuffer* Create();
    static void Destroy();
    static SnapshotBuffer* GetInstance();

    // Files a received snapshot body (type 0, at most 768 bytes) as past or
    // future of the moment now; false when it is refused or no slot is free.
    bool Add(const NetMessageEntry& entry, int nowFrame, std::uint32_t nowCycles);
    // The snapshot to show at now, into out; false when there is none.
    bool Interpolate(int nowFrame, std::uint32_t nowCycles, ReplayMessage& out);
    // Forgets every received snapshot (a console that changes its role).
    void Clear();

    // Frames in a row the shown snapshot was carried forward (0-60).
    int GetCarryCount() const { return m_Carry; }
    bool IsExtrapolating() const { return m_Extrapolating; }
    int GetPastCount() const { return static_cast<int>(m_Past.size()); }
    int GetFutureCount() const { return static_cast<int>(m_Future.size()); }

    // The time of a stamp as a number: the frame and its cycle fraction.
    static double TimeOf(int frame, std::uint32_t cycles);
    // A and B blended at t (0-1), and the line from A to B carried on to t > 1.
    static void Blend(const ReplayMessage& a, const ReplayMessage& b, float t, ReplayMessage& out);
    static void Extend(const ReplayMessage& a, const ReplayMessage& b, float t, ReplayMessage& out);

private:
    struct Entry {
        int frame = 0;
        std::uint32_t cycles = 0;
        int length = 0;
        int slot = 0;
        double Time() const { return TimeOf(frame, cycles); }
    };
    void FilePast(const Entry& e);
    void FileFuture(const Entry& e);
    void Release(const Entry& e) { m_Free.push_back(e.slot); }
    // The decoded snapshot of an entry: a kept copy, or decoded now and kept
    // (the copy of keepFrame stays); null when the body does not decode.
    const ReplayMessage* Decoded(const Entry& e, int keepFrame);

    std::vector<Entry> m_Past;
    std::vector<Entry> m_Future;
    std::uint8_t m_Bodies[kSlots][kSlotBytes] = {};
    std::vector<int> m_Free;
    std::unique_ptr<ReplayMessage> m_Kept[2];
    int m_KeptFrame[2] = {-1, -1};
    int m_Carry = 0;
    bool m_Extrapolating = false;
};
