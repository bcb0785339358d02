// Which local controller drives a menu that nobody has claimed yet.
#pragma once

// The index of the first controller with a pad in it, tried in the order
// 0, 4, 1, 2, 3, 5, 6, 7 (the first slot of each port first); -1 when none.
int FindFirstActiveController();
