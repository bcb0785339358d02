#include "Network/NetworkPadDevices.h"

#include <new>

namespace {

// Static storage: the devices live for the whole run and are never destroyed.
alignas(LocalPadDevice) unsigned char s_LocalPads[8][sizeof(LocalPadDevice)];
alignas(NetworkPadDevice) unsigned char s_NetworkPads[8][sizeof(NetworkPadDevice)];
bool s_Built = false;

}  // namespace

NetworkPadDevice* gNetworkPadDevices[8] = {};

void InitNetworkPadDevices() {
    if (s_Built) return;
    s_Built = true;
    for (auto& storage : s_LocalPads) new (storage) LocalPadDevice();
    for (int i = 0; i < 8; ++i) gNetworkPadDevices[i] = new (s_NetworkPads[i]) NetworkPadDevice();
}
