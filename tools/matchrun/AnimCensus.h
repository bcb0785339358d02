// The match's animation census (matchrun --anim-census): every frame, for
// every character on the pitch, which clips pose him and by what weight,
// counted per motion kind of his current plan. At the end a table: per
// kind its character-frames, and per clip the share of them it posed (a
// speed table's elements by their blend weights, a cross-fade's parts by
// the fade), with how often a speed table blended two elements.
#pragma once

#include "app/MatchRun.h"

#include <cstdio>
#include <map>
#include <string>

namespace MotionUnit {
class CSelectAnim;
}
class ClipPlayerBase;

class AnimCensus : public MatchRunListener {
public:
    void OnFrame(MatchLog& log) override;
    void OnMatchEnd(MatchLog& log) override;
    void Print(std::FILE* out) const;

    // Counts one character-frame of a plan of the kind posed by the
    // selection.
    void Count(int kind, const MotionUnit::CSelectAnim* selection);

    struct Kind {
        double frames = 0.0;
        double blended = 0.0;  // frames a speed table blended two elements
        std::map<std::string, double> clips;
    };
    std::map<int, Kind> kinds;

private:
    void CountPlayer(Kind& k, const std::string& entry, const ClipPlayerBase* player, double weight);
};
