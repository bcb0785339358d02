#include "Network/NetworkGame.h"

namespace NetworkGame {

int GetPadTeam(int) { return 1; }
int GetPadConfig(int) { return 0; }
int GetPadOption(int) { return 0; }

Manager* Manager::GetInstance() { return nullptr; }
int Manager::FindPlayerEntity(int, short) const { return -1; }
void Manager::RefreshEntityFromSnapshot(int) {}

}  // namespace NetworkGame
