// The role of the player who takes a restart, with the icons a human taker
// chooses his target by and the record of his aim's charge; and the
// penalty taker's role with its meter.
//
// This first version holds what the match-state queries read; the restart
// code grows them into the roles that take the kick.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"

class AiPlayer;

// The taker's target icons: the kind of choice (1 choosing between zone and
// team-mate icons), its state (0 aiming, 1 showing the icons, 4 done), the
// direction aimed along, and what each of the four icons shows: a zone (its
// index among the set's zones) or a team-mate.
struct SetPieceIconSet {
    static constexpr int kIcons = 4;

    // The zone on the icon, -1 when the icon shows none (or is past the
    // four).
    int FindZoneIcon(int index) const { return index >= 0 && index < kIcons ? zoneIcons[index] : -1; }
    // The team-mate on the icon, null when it shows none.
    AiPlayer* FindPlayerIcon(int index) const { return index >= 0 && index < kIcons ? playerIcons[index] : nullptr; }

    int kind = 0;
    int state = 0;
    Vec4 aimDirection{1.0f, 0.0f, 0.0f, 0.0f};
    int zoneIcons[kIcons] = {-1, -1, -1, -1};
    AiPlayer* playerIcons[kIcons] = {};
};

// The charge of the taker's aim while he holds the kick button.
struct SetPieceAimRecord {
    int active = 0;
    float value = 0.0f;
    float maximum = 1.0f;
};

class PrSetPieceTaker : public AiPlayerRole {
public:
    static constexpr int kClassId = AiClassId::PRSETPIECETAKER;

    explicit PrSetPieceTaker(AiCharacter* owner) : AiPlayerRole(owner) { SetClass(kClassId); }
    int OnGroupAssigned(AiTeamRole*) override { return 0; }

    SetPieceIconSet iconSet;
    SetPieceAimRecord aim;
};

class PrPenaltyTaker : public AiPlayerRole {
public:
    static constexpr int kClassId = AiClassId::PRPENALTYTAKER;

    explicit PrPenaltyTaker(AiCharacter* owner) : AiPlayerRole(owner) { SetClass(kClassId); }
    int OnGroupAssigned(AiTeamRole*) override { return 0; }

    // The kick's power meter, 0 to 1.
    float meter = 0.0f;
};
