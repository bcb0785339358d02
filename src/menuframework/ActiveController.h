// Which local controller drives a menu that nobody has claimed yet.
#pragma once

// The index of the first controller with a pad in it, tried in the order
// 0, 4, 1, 2, 3, 5, 6, 7 (the first slot of each port first); -1 when none.
int FindFirstActiveController();

// The controlling pad the menus recorded (the pad the camera's manual
// inputs read outside set pieces); until a menu records one, the first
// active controller.
int GetMenuControllingPad();
void SetMenuControllingPad(int pad);
