// The squad screens' formation display: eleven player markers laid out on a
// pitch by the squad's formation (a disc by role with the shirt number or
// the name under it), with a captain marker and a highlight marker, gliding
// to new places after every change of formation or line-up.
#pragma once

#include "menuframework/graphics/MenuGraphic.h"
#include "menuframework/graphics/MenuString.h"

#include <cstdint>

class Menu;
class TeamManager;
struct StaticPlayerData;

class MenuPlayerMarker : public MenuGraphicList {
public:
    enum Type : std::int32_t { kNeutral = 0, kDefault = 1, kDefence = 2, kMidfield = 3, kAttack = 4 };
    enum LabelMode : std::int32_t { kNoLabel = 0, kNumber = 1, kName = 2, kNameAndNumber = 3 };

    MenuPlayerMarker();
    void Setup() override;

    void SetType(int type);
    void SetPlayer(StaticPlayerData* player);
    void BuildLabels();
    void SetLabelMode(int mode) { m_LabelMode = mode; }

    // The role of a position code (0-5); -1 for other codes.
    static int RoleType(int positionCode);
    // The disc symbol of a type 0-4; null otherwise.
    static const char* SymbolOf(int type);

    MenuGraphicInstance m_Marker;
    MenuString m_NameText;
    MenuString m_NumberText;
    std::int32_t m_Type = kNeutral;
    StaticPlayerData* m_pPlayer = nullptr;
    std::int32_t m_LabelMode = kNumber;
};

class FormationDisplayMarkers : public MenuGraphicList {
public:
    static constexpr int kSlots = 11;

    explicit FormationDisplayMarkers(Menu* menu);
    void Setup() override;
    // Stores the scale that multiplies every layout offset (the list itself
    // is not scaled).
    void SetScale(float scale) override { m_MarkerScale = scale; }

    void SetTeamManager(TeamManager* team) { m_pTeam = team; }
    void UpdatePositions(int glideFrames);
    void UpdateMarkers();
    void SetupMarkers();
    // After the two players were exchanged in the squad.
    void AnimateSwap(int a, int b);
    // The captain marker (played looping) and the highlight marker; a slot
    // of 11 or more hides them.
    void SetHighlightSlot(int slot);
    void SetMarkedSlot(int slot);
    void SetHighlightPlayer(short id);
    void SetMarkedPlayer(short id);
    void SetLabelMode(int mode) { m_LabelMode = mode; }

    // Only the slot positions, from the formation (UpdatePositions without
    // moving anything).
    void LayOutSlots();

    // One line of the formation: its reference point, the goalkeeper's
    // place, its players' formation flags and its central range (-1: none).
    struct FormationLine {
        NDCPoint point, keeper;
        int count = 0;
        int flags[kSlots] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        int centreFirst = -1, centreLast = -1;
        int firstSlot = 1;
    };
    // Writes the line's players into their slots (1-10).
    static void LayOutFormationLine(const FormationLine& line, bool reversed, bool horizontal, float scale,
                                    NDCPoint* slots);

    NDCPoint m_LinePoints[3];
    std::int32_t m_Reversed = 1;
    std::int32_t m_Horizontal = 0;
    float m_MarkerScale = 1.0f;
    MenuPlayerMarker m_Markers[kSlots];
    NDCPoint m_SlotPositions[kSlots];
    TeamManager* m_pTeam = nullptr;
    Menu* m_pMenu;
    std::int32_t m_CaptainSlot = -1;
    MenuGraphicInstance m_CaptainMarker;
    std::int32_t m_HighlightSlot = -1;
    MenuGraphicInstance m_HighlightMarker;
    std::int32_t m_LabelMode = MenuPlayerMarker::kNumber;
    std::int32_t m_GlideFrames = 8;

private:
    void LayOutLine(int line, int firstSlot);
    void PlaceSlotMarker(MenuGraphicInstance& marker, std::int32_t& stored, int slot, bool play);
    int SlotOfPlayer(short id) const;
};
