// The catalogue of trophies read from "Trophies/Trophies.xml": for each its
// competition, category, 3D model and token award. Built on first use.
#pragma once

#include <vector>

class TrophyInfo {
public:
    static constexpr int kModelSize = 64;
    enum ModelSize : int { MODEL_SMALL = 0, MODEL_MEDIUM = 1, MODEL_LARGE = 2 };

    int GetCompetitionId() const { return m_CompetitionId; }
    int GetCategory() const { return m_Category; }
    const char* GetModel() const { return m_Model; }
    int GetModelSize() const { return m_ModelSize; }
    int GetTokenAward() const { return m_TokenAward; }
    bool GetSubtractsTeamRating() const { return m_SubtractsTeamRating; }
    bool GetHasCustomCompetitionBonus() const { return m_HasCustomCompetitionBonus; }

private:
    friend class TrophyStore;

    int m_CompetitionId = -1;
    int m_Category = -1;
    char m_Model[kModelSize] = {};
    int m_ModelSize = MODEL_SMALL;
    int m_TokenAward = 0;
    bool m_SubtractsTeamRating = false;
    bool m_HasCustomCompetitionBonus = false;
};

class TrophyStore {
public:
    static constexpr int kMaxTrophies = 85;

    // The store, reading the trophy file on first use.
    static TrophyStore& Instance();

    // The trophies of a category (all for -1), in file order.
    std::vector<const TrophyInfo*> GetTrophies(int category) const;
    // The trophy of a competition; null when none.
    const TrophyInfo* FindTrophy(int competition) const;
    int GetNumTrophies() const { return m_Count; }

    // The trophies' mesh descriptions ("TrophyModels.xml" from "\Trophies\")
    // for the trophy screens; kept until UnloadGraphics.
    void LoadGraphics();
    void UnloadGraphics();
    bool GraphicsLoaded() const { return m_GraphicsLoaded; }

    // Reads the trophy file again (the store is emptied first).
    void Load(const char* path);

private:
    int m_Count = 0;
    TrophyInfo m_Trophies[kMaxTrophies];
    bool m_GraphicsLoaded = false;
};

// For every trophy with a competition and every user record in use, one win
// at each difficulty 0-3 (with its tokens).
void AwardAllTrophies();
