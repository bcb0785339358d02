#include "people/PlayerModels.h"

#include "people/PlayerModel.h"

namespace {

struct Entry {
    PlayerModel* model;
    int side;
    short playerId;
    bool goalkeeper;
};

// Two squads of 26.
constexpr int kMaxModels = 52;
Entry s_Models[kMaxModels] = {};
int s_Count = 0;

}  // namespace

void UpdateCaptainArmband(int) {}

PlayerModel* CreatePlayerModel(int side, short playerId, bool goalkeeper) {
    if (s_Count >= kMaxModels) return nullptr;
    PlayerModel* model = new PlayerModel;
    s_Models[s_Count++] = Entry{model, side, playerId, goalkeeper};
    return model;
}

PlayerModel* FindPlayerModel(int side, short playerId) {
    for (int i = 0; i < s_Count; ++i)
        if (s_Models[i].side == side && s_Models[i].playerId == playerId) return s_Models[i].model;
    return nullptr;
}

bool IsGoalkeeperModel(const PlayerModel* model) {
    for (int i = 0; i < s_Count; ++i)
        if (s_Models[i].model == model) return s_Models[i].goalkeeper;
    return false;
}

void ReleasePlayerModel(PlayerModel* model) {
    for (int i = 0; i < s_Count; ++i) {
        if (s_Models[i].model != model) continue;
        delete model;
        s_Models[i] = s_Models[--s_Count];
        return;
    }
}

void ReleaseAllPlayerModels() {
    while (s_Count > 0) ReleasePlayerModel(s_Models[s_Count - 1].model);
}

int CountPlayerModels() { return s_Count; }
