// The shot at a dead ball (PASETPIECESHOT): a shot whose target and speed
// the taker has already chosen (the free kick's direct shot, the penalty).
// It keeps them: no open-angle search, no keeper placement, no power cap.
#pragma once

#include "matchai/onball/PaShot.h"

class PaSetPieceShot : public PaShot {
public:
    static constexpr int kClassId = AiClassId::PASETPIECESHOT;

    explicit PaSetPieceShot(AiCharacter* owner);

    // The standing kick at the target at the speed (m/s). False when no
    // kick motion can be made.
    bool PlanAt(const Vec4& target, float speedMs);
    // A restart shot of the player made, planned and started; false with
    // nothing started.
    // curl: the foot's spin handed to the launch (x side spin, y the curl's
    // height), none unless given.
    static bool StartAt(AiPlayer* player, const Vec4& target, float speedMs, float curlSide = 0.0f,
                        float curlHeight = 0.0f);

    void LaunchBall() override;
};

// Installs the restart shot's factory in the class table.
void RegisterSetPieceShotClass();
