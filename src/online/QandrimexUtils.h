// The lobby event service. This first version holds what the screens ask
// of it while no lobby session runs: the seconds since a reading of the
// disc drive's clock, and the service's flags (calls suspended, error
// state). The polling of lobby events comes with the online lobby.
#pragma once

#include "platform/cdvd/CdLib.h"

class QandrimexUtils {
public:
    static QandrimexUtils m_sInstance;

    // Whole seconds from the clock reading to now (0 when the clock cannot
    // be read, the reading holds no valid date, or it lies ahead).
    static int GetTimeSince(const KvoCdClock& then);
    // Whole seconds from the first reading to the second, or -1 when either
    // holds no valid date.
    static long long SecondsBetween(const KvoCdClock& from, const KvoCdClock& to);

    // Set while the accept flow's lobby calls are held back.
    int m_PollSuspended = 0;
    // Set while the lobby service is in its error state: no lobby call is
    // made.
    int m_ErrorState = 0;
};
