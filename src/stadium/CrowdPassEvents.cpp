/*
 * Keeps pass events in a ring held in file-level state: g_First is the oldest slot and g_Count the
 * fill. g_Total numbers the events as serials, so Clear leaves it alone and no serial is handed
 * out twice.
 */
#include "stadium/CrowdPassEvents.h"

namespace CrowdPassEvents {
namespace {

PaPass::PassEvent g_Events[kCapacity];
int g_First = 0;
int g_Count = 0;
int g_Total = 0;

}  // namespace

void Install() { PaPass::ms_pPassEventSink = &Queue; }

void Queue(const PaPass::PassEvent& event)
{
    if (g_Count == kCapacity) {
        g_First = (g_First + 1) % kCapacity;
        --g_Count;
    }
    g_Events[(g_First + g_Count) % kCapacity] = event;
    ++g_Count;
    ++g_Total;
}

int Count() { return g_Count; }

bool Pop(PaPass::PassEvent* out)
{
    if (g_Count == 0) {
        return false;
    }
    if (out != nullptr) {
        *out = g_Events[g_First];
    }
    g_First = (g_First + 1) % kCapacity;
    --g_Count;
    return true;
}

void Clear()
{
    g_First = 0;
    g_Count = 0;
}

int Total() { return g_Total; }

const PaPass::PassEvent* FindBySerial(int serial)
{
    // With g_Total 20 and g_Count 16 the oldest serial is 4, so serial 6 lies two slots past
    // g_First.
    const int oldest = g_Total - g_Count;
    if (serial < oldest || serial >= g_Total) {
        return nullptr;
    }
    return &g_Events[(g_First + (serial - oldest)) % kCapacity];
}

}  // namespace CrowdPassEvents
