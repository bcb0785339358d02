// The selection slot of a running motion: the selection playing now for its
// owner, and the older selections it still blends from. Each frame the slot
// works out the playing clip's follow-on action, advances the clip and the
// transition, and lets go of older selections once their blend has ended.
#pragma once

class MotionBase;
class MotionRunner;

namespace MotionUnit {

class CParamIdList;
class CSelectAnim;

// The action a playing clip of action row `action` leads on to; `current`
// is the value held now. Heading chains (11 -> 52 -> 127 -> 128 -> 129 ->
// 14) move on; 14 stays for a clip whose name has 'h' in third place; the
// others keep the current value.
int FollowOnAction(int action, int current, const char* clipName, bool inBallChase, int clipState);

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
