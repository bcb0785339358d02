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
