// The selection slot of a running motion: the selection playing now for its
// owner, and the older selections it still blends from. Each frame the slot
// works out the playing clip's follow-on action, advances the clip and the
// transition, and lets go of older selections once their blend has ended.
#pragma once

#include <cstring>

class MotionBase;
class MotionRunner;

namespace MotionUnit {

class CParamIdList;
class CSelectAnim;

// The action a playing clip of action row `action` leads on to; `current`
// is the value held now. Heading chains (11 -> 52 -> 127 -> 128 -> 129 ->
// 14) move on; 14 stays for a clip whose name has 'h' in third place; the
// others keep the current value. Inline: every running motion asks it each
// frame.
inline int FollowOnAction(int action, int current, const char* clipName, bool inBallChase, int clipState)
{
    switch (action) {
    case 11:
        return 52;
    case 52:
        return 127;
    case 127:
        return 128;
    case 128:
        return 129;
    case 129:
        return 14;
    case 8:
        return current;
    case 14:
        if (clipName != nullptr && std::strlen(clipName) >= 3 && (clipName[2] == 'h' || clipName[2] == 'H')) {
            return 14;
        }
        break;
    default:
        break;
    }
    // In a ball chase the clip's state picks between two follow-ons that
    // nothing here names; the current value stands.
    (void)inBallChase;
    (void)clipState;
    return current;
}

class SelectionSlot {
public:
    static constexpr int kFading = 3;  // older selections kept while they blend out

    SelectionSlot() = default;
    SelectionSlot(const SelectionSlot&) = delete;
    SelectionSlot& operator=(const SelectionSlot&) = delete;
    // Releases the playing selection and the fading ones.
    ~SelectionSlot();

    // Takes a reference to the selection (releasing the one held) and
    // starts its transition at the owner's time.
    void SetSelection(CSelectAnim* selection);
    // Runs the query's CreateMotion over the playing selection: on success
    // installs the created one; otherwise the query's created motion is
    // dropped and the playing selection goes on. Answers which.
    bool Start(CParamIdList& query, const MotionBase& motion);
    // Takes the query's created selection as the one playing, the old one
    // blending out, turns it to its play heading (from the character's
    // heading in the motion's kinematic record) and starts its clip at the
    // clip's own rate; a cross-fade player is fitted to a run.
    void Install(CParamIdList& query, const MotionBase& motion);
    // One frame: follow-on action, the clip, the transition.
    void Update(float dt, float now, bool inBallChase);
    int FadingCount() const;

    MotionRunner* owner = nullptr;
    const float* ownerTime = nullptr;  // the owner's time in its current motion
    CSelectAnim* selection = nullptr;
    CSelectAnim* fading[kFading] = {nullptr, nullptr, nullptr};

private:
    void Fade(CSelectAnim* old);
    void ReleaseEnded();
};

}  // namespace MotionUnit
