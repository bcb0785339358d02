#pragma once
// The in-game menus' calls up to the match process, the program and the
// network game (frontend/InGameMenuLink.h), installed while a match process
// exists, beside the match engine's link.
class GameManager;

namespace InGameMenuCalls {
void Install(GameManager* match);
void Remove(GameManager* match);
}  // namespace InGameMenuCalls
