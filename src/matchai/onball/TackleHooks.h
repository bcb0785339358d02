// What a tackle asks of the match-wide tackle state and who hears of its
// outcome. The tackle system installs its own answers; until it does, a
// struck player's reaction is started directly and nothing is tracked.
#pragma once

class AiPlayer;
class PaTackle;

struct TackleHooks {
    // The tackle's Enter: the tackler may become the current tackler.
    void (*registerTackler)(AiPlayer* tackler);
    // The tackle's Exit, or the ball touched by someone else.
    void (*clearTackler)(AiPlayer* tackler);
    // The reaction of the class for the struck player.
    void (*startReaction)(int classId, PaTackle* tackle, AiPlayer* tackler, AiPlayer* victim);
    // The current tackle struck its opponent.
    void (*noteContact)(AiPlayer* tackler);
    // 0 right after a game-state change, 1 in the frame after, 2 later.
    int (*phase)();
    // The outcome was decided (the match log and tools listen).
    void (*outcome)(const PaTackle* tackle);

    static const TackleHooks& Get();
    // Null entries keep the defaults.
    static void Install(const TackleHooks& hooks);
    static void InstallOutcomeListener(void (*listener)(const PaTackle* tackle));
    static void ResetToDefaults();
};
