/*
 * Picks the pad that drives the menus: a recorded pad of 0 or more wins, and a negative record
 * makes each call scan the controllers afresh, so the answer follows pads coming and going.
 */
#include "menuframework/ActiveController.h"

#include "foundation/Controller.h"
#include "foundation/PadDevice.h"

int FindFirstActiveController()
{
    static const int kOrder[] = {0, 4, 1, 2, 3, 5, 6, 7};
    for (int pad : kOrder) {
        const LocalPadDevice* device = gController[pad];
        if (device != nullptr && device->m_Type != PAD_TYPE_NONE) {
            return pad;
        }
    }
    return -1;
}

namespace {
int s_MenuControllingPad = -1;
}  // namespace

int GetMenuControllingPad()
{
    return s_MenuControllingPad >= 0 ? s_MenuControllingPad : FindFirstActiveController();
}

void SetMenuControllingPad(int pad) { s_MenuControllingPad = pad; }
