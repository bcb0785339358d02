// The team role of either side at a kick-off. The kicking-off team picks a
// taker and a receiver from its attack line; every other player, keepers
// included, stands in his kick-off place, and a human may move him only
// within his own half and outside the centre circle.
#pragma once

#include "matchai/team/setpieces/TrSetPiece.h"

class FormationLine;

class TrKickOff : public TrSetPiece {
public:
    static constexpr int kClassId = AiClassId::TRKICKOFF;
    // Attack-line slots searched for taker and receiver, centre first.
    static constexpr int kSlotOrder[9] = {4, 5, 3, 6, 2, 7, 1, 8, 0};

    explicit TrKickOff(AiTeam* owner);

    void Enter() override;
    // Taker and receiver get their roles until the ball is played; the rest
    // get SelectPlayerRole's.
    int ChoosePlayerRole(AiPlayer* player) override;
    int SelectPlayerRole(AiPlayer* player) override;
    // A pad goes to the taker, then the receiver, then the base's choice.
    AiPlayer* ChoosePadPlayer(PadInputState* pad, int flag, const Vec4& direction) override;
    int IsExclusive() override { return 1; }

    // Every player at once in his kick-off place, taker and receiver on
    // their marks, all facing the ball.
    void LineUp();
    // Writes taker and receiver: the first two occupied attack-line slots
    // in kSlotOrder, else the two outfield players fit to play whose
    // formation targets lie nearest the attacked goal's centre, else (so
    // that the kick-off is always taken) the first outfield players on the
    // pitch, an injured one only when nobody else can.
    void ChooseKickOffPlayers();
    static void PickKickOffPlayers(const AiTeam* team, AiPlayer** taker, AiPlayer** receiver);
    // Where they stand (endSign as AiTeam::GetEndSign): the taker on the
    // half-way line 0.55 m to one side of the ball, the receiver 0.5 m
    // inside his half, 1.5 m to the other side.
    static Vec4 TakerMark(float endSign) { return Vec4{0.0f, 0.0f, 0.55f * endSign, 1.0f}; }
    static Vec4 ReceiverMark(float endSign) { return Vec4{0.5f * endSign, 0.0f, -1.5f * endSign, 1.0f}; }
    // The first two occupied slots of the line in kSlotOrder (null when
    // fewer than two are occupied: a line of one player names nobody).
    static void PickFromLine(const FormationLine& line, AiPlayer** first, AiPlayer** second);

    // The stick of a human-moved player while the kick-off waits: the point
    // it leads to is kept outside the centre circle (radius) and short of
    // the half-way line (0.1 m inside the half the team defends, endSign +1
    // for the +x half). Answers 1 when the movement stands; otherwise 0 with
    // the new direction and length written.
    static int FilterStickMovement(const Vec4& position, Vec4& direction, float* length, float radius, float endSign);
    // The stick question of the kick-off's other players: the limits above
    // with the pitch's centre circle.
    int FilterStickMovement(AiPlayer* player, Vec4& direction, float* length) override;

    AiPlayer* receiver = nullptr;
};
