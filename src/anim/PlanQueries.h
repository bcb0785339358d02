// What a motion plan answers about the clip its running motion plays: the
// kicking foot, the tackle window, the means of an action's ranges, and the
// start decision that weighs the asked contact time against the join time,
// the clip's own contact time and the estimated time to the destination.
// Each works on a motion database entry and the form (normal or mirrored)
// it plays in, so the plan asks them about its running selection and the
// tools about any clip of the database.
#pragma once

class MotionDatabase;
class MotionEntry;

namespace MotionUnit::PlanQueries {

// Seconds rounded to whole frames at 50 per second: round((t + 0.0001) x 50)
// / 50, ties to even; negative values round down.
float WholeFrames(float seconds);

// The kicking foot of the entry (its type-22 value, through the mirror map
// when it plays mirrored): 0 gives 10, 1 gives 11; false for any other value
// or without one.
bool FootOf(const MotionEntry& entry, bool mirrored, int* foot);

// Whether the action row is a tackle or a tackle-like keeper action.
bool IsTackleRow(int action);
// The entry's tackle window in seconds of play: its type-67 range (type 68
// outside rows 34-37 or when asked for the second), else from its type-15
// time t and the clip's length L, [0.7 t, t + 0.8 (L - t)]. False outside the
// tackle rows or when the clip has neither a range nor a time.
bool TackleWindow(const MotionEntry& entry, bool second, float* from, float* to);
// Whether `time` lies in the window; `before` (optional) whether it is still
// ahead. False also when the entry has no window.
bool InTackleWindow(const MotionEntry& entry, float time, bool second, bool* before);

// The length of the entry's clip in seconds (0 when it has none).
float ClipLength(const MotionEntry& entry);

// The means over the action's clips of their type-31 {minimum, maximum},
// type-19 {minimum, maximum} and contact offsets (ground pair), in that
// order into six floats; clips without a type-31 or type-19 range are left
// out of those means. The action becomes the database's current action.
// Answers the number of clips.
int ActionMeans(const MotionDatabase& database, int action, float out[6]);

// Whether a successor of the kind joins the running motion at once, without
// waiting for the playing clip's exit.
bool JoinsAtOnce(int kind);

// The start decision once the estimated time E to the destination is known:
// K the asked contact time (hasContact: given), J the current plan's join
// time, T the chosen clip's contact time; `contactOnly` drops T (byte
// parameter 50). 1 when the running motion serves the request, 2 when a new
// start is needed, else `state` unchanged. `lateCheck` also starts a request
// that would arrive within the margin the time fit allows.
int StartState(int state, int kind, bool hasContact, float K, float J, float T, float E, bool contactOnly,
               bool lateCheck);

}  // namespace MotionUnit::PlanQueries
