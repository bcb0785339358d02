/*
 * Tallies which animation clips the match's characters play, as weighted shares per motion kind.
 * Each frame, every character with a motion plan adds one frame to its plan's kind, and that frame
 * is split among the clips its player mixes. The totals build up in kinds over the whole match and
 * are printed at its end.
 */
#include "AnimCensus.h"

#include "anim/CharacterMotionTable.h"
#include "anim/ClipPlayer.h"
#include "anim/MotionEntry.h"
#include "anim/MotionKinds.h"
#include "anim/SelectAnim.h"
#include "anim/ServerSidePlan.h"
#include "match/AiCharacter.h"

void AnimCensus::OnFrame(MatchLog&)
{
    for (int i = 0; i < CharacterMotionTable::GetCount(); ++i) {
        const AiCharacter* c = CharacterMotionTable::GetCharacter(i);
        const MotionUnit::CServerSidePlan* plan = c != nullptr ? c->motionPlan : nullptr;
        if (plan == nullptr) {
            continue;
        }
        Count(plan->GetParam(0), plan->GetRunningSelection());
    }
}

void AnimCensus::Count(int kind, const MotionUnit::CSelectAnim* selection)
{
    Kind& k = kinds[kind];
    k.frames += 1.0;
    // The frame is already counted above, so the kind's shares still add up to its frames.
    if (selection == nullptr || selection->entry == nullptr || selection->entry->clip == nullptr) {
        k.clips["(nothing)"] += 1.0;
        return;
    }
    const char* name = selection->entry->clip->name;
    // A mirrored play is counted apart: a dive to the left played mirrored
    // is a dive to the right.
    const std::string entry = std::string(name != nullptr ? name : "?") + (selection->mirrored ? " (mirrored)" : "");
    CountPlayer(k, entry, selection->player, 1.0);
}

// Splits weight without losing any: a cross-fade recurses into both parts, a sequence shares
// between neighbouring elements, and anything else, a null player included, books it all on entry.
void AnimCensus::CountPlayer(Kind& k, const std::string& entry, const ClipPlayerBase* player, double weight)
{
    if (const auto* s = dynamic_cast<const SequencePlayer*>(player); s != nullptr && s->table != nullptr) {
        const SpeedTableClip& t = *s->table;
        const int a = s->index < 0 ? 0 : s->index;
        // At the last element b falls back to a, so both shares land on the same clip.
        const int b = a + 1 < t.count ? a + 1 : a;
        const auto element = [&](int i) {
            const char* n = t.elements[i].clip != nullptr ? t.elements[i].clip->name : nullptr;
            return entry + "/" + (n != nullptr ? n : "?");
        };
        k.clips[element(a)] += weight * (1.0 - s->weight);
        k.clips[element(b)] += weight * s->weight;
        // Near-pure mixes don't count as blended; cross-fades alone never do.
        if (a != b && s->weight > 0.05f && s->weight < 0.95f) {
            k.blended += weight;
        }
        return;
    }
    if (const auto* x = dynamic_cast<const CrossFadePlayer*>(player); x != nullptr) {
        // With weight 1 and fade 0.25, parts[0] gets 0.75 and parts[1] 0.25.
        CountPlayer(k, entry, x->parts[0], weight * (1.0 - x->fade));
        CountPlayer(k, entry, x->parts[1], weight * x->fade);
        return;
    }
    k.clips[entry] += weight;
}

void AnimCensus::OnMatchEnd(MatchLog&) { Print(stdout); }

void AnimCensus::Print(std::FILE* out) const
{
    double all = 0.0;
    for (const auto& [id, k] : kinds) all += k.frames;
    std::fprintf(out, "census character-frames %.0f\n", all);
    for (const auto& [id, k] : kinds) {
        const MotionUnit::MotionKindRow* row = MotionUnit::MotionKinds::Get(id);
        std::fprintf(out, "kind %d %s frames %.0f (%.1f%%) blended %.1f%%\n", id,
                     row != nullptr && row->motion != nullptr ? row->motion : "?", k.frames,
                     all > 0.0 ? 100.0 * k.frames / all : 0.0, k.frames > 0.0 ? 100.0 * k.blended / k.frames : 0.0);
        for (const auto& [clip, n] : k.clips) {
            // Clips totalling under half a frame are dropped, so the printed shares can sum to
            // less than 100%.
            if (n >= 0.5) std::fprintf(out, "  %-44s %6.2f%%\n", clip.c_str(), 100.0 * n / k.frames);
        }
    }
}
