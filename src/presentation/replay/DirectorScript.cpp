/*
 * Turns the XML of a replay script into objects that steer the replay director, and runs them. A
 * DirectorActionList builds one entry per ACTION; an entry holds either a single action or a set
 * of WHEN alternatives, each pairing a condition tree with further actions. Two name tables map
 * element names to factories for the concrete actions and conditions. When run, conditions read
 * the director's counters, the replay event list and the ball, while actions change the director
 * and the camera subject. Faulty script parts are reported through DirectorScriptProblem, then
 * left out or counted as false. The check-once conditions share a list through which they are all
 * rearmed.
 */
#include "presentation/replay/DirectorScript.h"

#include "foundation/Clock.h"
#include "foundation/XmlNode.h"
#include "match/MatchQuery.h"
#include "platform/kernel/Kernel.h"
#include "presentation/camera/ActiveCameraState.h"
#include "presentation/camera/CameraBehaviourSet.h"
#include "presentation/replay/ReplayDirector.h"
#include "presentation/replay/ReplayEventList.h"
#include "render/PresentationRandom.h"
#include "stadium/ball/BallNode.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Ignores case, unlike the lookup in the action and condition tables: "when" is accepted as WHEN,
// but "stay" is not found as STAY.
bool DirectorNameIs(const XmlNode* node, const char* name) {
    return node != nullptr && strcasecmp(node->NodeName(), name) == 0;
}

// An absent attribute silently becomes the fallback. A condition without its operator therefore
// gets 0, which DirectorCompare reads as "equal".
int DirectorIntAttr(const XmlNode* e, const char* name, int fallback = 0) {
    const XmlNode* a = e->GetAttribute(name);
    return a != nullptr ? a->AttributeIntValue() : fallback;
}

float DirectorFloatAttr(const XmlNode* e, const char* name, float fallback = 0.0f) {
    const XmlNode* a = e->GetAttribute(name);
    return a != nullptr ? a->AttributeFloatValue() : fallback;
}

// Looks at direct children only, not at deeper levels.
bool DirectorHasChild(const XmlNode* e, const char* name) {
    for (const XmlNode* c = e->FirstChild(); c; c = c->NextSibling())
        if (DirectorNameIs(c, name)) return true;
    return false;
}

// Seconds as whole frames at the display rate; out-of-range values are held
// to what a 32-bit count can say.
std::int32_t DirectorSecondsToFrames(float seconds) {
    const float frames = seconds * float(FramesPerSecond);
    // Written as a negated test so that NaN, which fails every comparison, lands here too and
    // becomes 0. The cast at the end drops the fraction: 12.5 frames become 12.
    if (!(frames > -2.0e9f)) return std::isnan(frames) ? 0 : -2000000000;
    if (!(frames < 2.0e9f)) return 2000000000;
    return std::int32_t(frames);
}

ReplayDirector* TheDirector() { return ReplayDirector::Instance(); }
CameraTaskLink* DirectorLink() { return ReplayDirector::GetCameraLink(); }

// ------------------------------------------------------------------ actions

class ChangeIdiomAction final : public DirectorAction {
public:
    explicit ChangeIdiomAction(const XmlNode* e) : m_Name(DirectorIntAttr(e, "name")) {}
    void Execute() override {
        if (ReplayDirector* d = TheDirector()) d->ChangeIdiom(m_Name);
    }
    int m_Name;
};

class ChangeStateAction final : public DirectorAction {
public:
    explicit ChangeStateAction(const XmlNode* e) : m_Name(DirectorIntAttr(e, "name")) {}
    void Execute() override {
        if (ReplayDirector* d = TheDirector()) d->ChangeState(m_Name);
    }
    int m_Name;
};

// Does nothing, yet counts as an action that ran. As the action of a matching WHEN it therefore
// keeps the later alternatives of its entry from being tried.
class StayAction final : public DirectorAction {
public:
    void Execute() override {}
};

class ChangeSpeedAction final : public DirectorAction {
public:
    // The speed is the element's own value, not an attribute.
    explicit ChangeSpeedAction(const XmlNode* e) : m_Speed(e->NodeFloatValue()) {}
    void Execute() override {
        if (ReplayDirector* d = TheDirector()) d->SetSpeed(m_Speed);
    }
    float m_Speed;
};

// Takes plain numbers instead of an element because its value is binary and can be refused;
// MakeChangeSpeedGrad decodes it first.
class ChangeSpeedGradAction final : public DirectorAction {
public:
    ChangeSpeedGradAction(float target, float frames) : m_Target(target), m_Frames(frames) {}
    void Execute() override {
        if (ReplayDirector* d = TheDirector()) d->SetSpeedBlend(m_Target, m_Frames);
    }
    float m_Target, m_Frames;
};

// Points the camera at a player of an upcoming event. Targets 0 and 1 are the first and second
// player of a booking, 2 the player of a goal, 3 player 0 of the other side at a goal, and 4 the
// player of a play event. An APPEND child adds the player to the present targets instead of
// replacing them.
class ChangeTargetAction final : public DirectorAction {
public:
    explicit ChangeTargetAction(const XmlNode* e)
        : m_Target(DirectorIntAttr(e, "target")), m_Append(DirectorHasChild(e, "APPEND")) {}
    void Execute() override {
        const ReplayEventList* events = gReplayEventList;
        if (events == nullptr) return;
        static const int kKinds[5] = {ReplayEvent::kBooking, ReplayEvent::kBooking, ReplayEvent::kGoal,
                                      ReplayEvent::kGoal, ReplayEvent::kPlay};
        if (m_Target < 0 || m_Target > 4) return;
        const ReplayEvent* e = nullptr;
        // Without such an event within the look-ahead the action ends here, leaving both the
        // targets and the cameras alone.
        if (!events->FindSoon(kKinds[m_Target], ReplayEventList::kLookAhead, &e)) return;
        int team = e->team, player = e->player;
        if (m_Target == 1) {
            if (!e->hasSecond) return;
            team = e->secondTeam;
            player = e->secondPlayer;
        } else if (m_Target == 3) {
            // Teams are numbered 0 and 1, so a goal by team 0 gives team 1.
            team = 1 - e->team;
            player = 0;
        }
        CharacterModel* model = MatchQuery::GetPlayerModel(std::int16_t(player), team);
        if (model != nullptr) {
            if (ActiveCameraState* subject = ActiveCameraState::Instance()) {
                if (m_Append)
                    subject->AddTargetEntity(model);
                else
                    subject->SetTargetEntity(model, 1);
            }
            if (ReplayDirector* d = TheDirector()) d->NoteTarget(team, player);
        }
        // Also reached when no model was found: the cameras are then reset on the old target.
        if (CameraTaskLink* link = DirectorLink()) link->ResetCameras(false);
    }
    int m_Target;
    bool m_Append;
};

class ChooseStateAction final : public DirectorAction {
public:
    explicit ChooseStateAction(const XmlNode* e) : m_Type(DirectorIntAttr(e, "type")) {}
    void Execute() override {
        ReplayDirector* d = TheDirector();
        if (d == nullptr) return;
        // The type only narrows the choice; the director picks the state, which is then entered as
        // with CHANGESTATE.
        d->ChangeState(d->ChooseState(m_Type));
    }
    int m_Type;
};

class ChangeFocusModeAction final : public DirectorAction {
public:
    explicit ChangeFocusModeAction(const XmlNode* e)
        : m_Frame(DirectorIntAttr(e, "frame")), m_WithBall(DirectorHasChild(e, "WITHBALL")) {}
    void Execute() override {
        ActiveCameraState* subject = ActiveCameraState::Instance();
        if (subject == nullptr) return;
        subject->SetVolumeKind(m_Frame);
        // Comes after the volume kind is set, and only when the element has a WITHBALL child.
        if (m_WithBall) subject->SetGroupMode();
    }
    int m_Frame;
    bool m_WithBall;
};

// Gives each constructor the one function signature that the table stores, so a new action taking
// an element needs only its class and a table row.
template <class T>
DirectorAction* MakeDirectorAction(const XmlNode* e) {
    return new T(e);
}

DirectorAction* MakeDirectorStay(const XmlNode*) { return new StayAction; }

// The speed change's two words after the byte count: the target speed and
// the length in frames. A value without both is no action.
DirectorAction* MakeChangeSpeedGrad(const XmlNode* e) {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    // The null return reaches DirectorActionEntry, which reports the element as making no action.
    if (!e->BinaryValue(data, size) || size < 8) return nullptr;
    float target = 0.0f, frames = 0.0f;
    // Copied bytewise because the data pointer carries no promise of float alignment.
    std::memcpy(&target, data, 4);
    std::memcpy(&frames, data + 4, 4);
    return new ChangeSpeedGradAction(target, frames);
}

struct DirectorActionRecord {
    char name[64];
    DirectorAction* (*factory)(const XmlNode*);
};

// The names are matched in exact case. The closing row has no factory, so the lookup passes over
// it even if an element bears its name.
const DirectorActionRecord kDirectorActions[] = {
    {"CHANGEIDIOM", &MakeDirectorAction<ChangeIdiomAction>},
    {"CHANGESTATE", &MakeDirectorAction<ChangeStateAction>},
    {"STAY", &MakeDirectorStay},
    {"CHANGESPEED", &MakeDirectorAction<ChangeSpeedAction>},
    {"CHANGESPEEDGRAD", &MakeChangeSpeedGrad},
    {"CHANGETARGET", &MakeDirectorAction<ChangeTargetAction>},
    {"CHOOSESTATE", &MakeDirectorAction<ChooseStateAction>},
    {"CHANGEFOCUSMODE", &MakeDirectorAction<ChangeFocusModeAction>},
    {"EndOfList", nullptr},
};

// --------------------------------------------------------------- conditions

class DefaultCondition final : public DirectorCondition {
public:
    bool Evaluate() override { return true; }
};

// The limit is turned into frames once, at load, so each evaluation compares whole frame counts.
// An "equal" operator holds only while the counter stands on exactly that frame.
class TimeInIdiomCondition final : public DirectorCondition {
public:
    explicit TimeInIdiomCondition(const XmlNode* e)
        : m_Op(DirectorIntAttr(e, "operator")), m_Limit(DirectorSecondsToFrames(DirectorFloatAttr(e, "time"))) {}
    bool Evaluate() override { return DirectorCompare(m_Op, ReplayDirector::ms_FramesInIdiom, m_Limit); }
    int m_Op;
    std::int32_t m_Limit;
};

// Works like the idiom timer but reads its limit from "seconds", not "time"; under the wrong name
// the limit would be 0.
class TimeInStateCondition final : public DirectorCondition {
public:
    explicit TimeInStateCondition(const XmlNode* e)
        : m_Op(DirectorIntAttr(e, "operator")), m_Limit(DirectorSecondsToFrames(DirectorFloatAttr(e, "seconds"))) {}
    bool Evaluate() override { return DirectorCompare(m_Op, ReplayDirector::ms_FramesInState, m_Limit); }
    int m_Op;
    std::int32_t m_Limit;
};

// Draws anew at each evaluation, so a condition tested every frame gets a fresh chance every
// frame. A percentage of 0 or less cannot be met by a draw that starts at 0.
class ChanceCondition final : public DirectorCondition {
public:
    explicit ChanceCondition(const XmlNode* e) : m_Percentage(e->NodeIntValue()) {}
    // The presentation's own generator: a replay never moves the match's.
    bool Evaluate() override { return std::int32_t(PresentationRandom::IntFastRand(100)) < m_Percentage; }
    std::int32_t m_Percentage;
};

class RunningAtSpeedCondition final : public DirectorCondition {
public:
    explicit RunningAtSpeedCondition(const XmlNode* e)
        : m_Op(DirectorIntAttr(e, "operator")), m_Speed(DirectorFloatAttr(e, "speed")) {}
    bool Evaluate() override {
        const ReplayDirector* d = TheDirector();
        return d != nullptr && DirectorCompare(m_Op, d->GetSpeed(), m_Speed);
    }
    int m_Op;
    float m_Speed;
};

class ReplayLoopCondition final : public DirectorCondition {
public:
    explicit ReplayLoopCondition(const XmlNode* e) : m_Op(DirectorIntAttr(e, "operator")), m_Loop(DirectorIntAttr(e, "loop")) {}
    bool Evaluate() override {
        const ReplayDirector* d = TheDirector();
        // Scripts count loops from 1 while the director counts passes from 0: during pass 0 a loop
        // value of 1 is equal.
        return d != nullptr && DirectorCompare(m_Op, std::int32_t(d->GetPass() + 1), m_Loop);
    }
    int m_Op;
    std::int32_t m_Loop;
};

// The shown ball, in the scene's centimetres (the centre spot without one).
Vec4 DirectorBall() {
    const BallNode* ball = BallNode::Current();
    return ball != nullptr ? ball->m_Position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

// Compares one coordinate of the ball. Along x and z the distance from the centre counts, so one
// rule serves both halves: an x of -3000 is greater than 2500. The y value keeps its sign.
class BallCondition final : public DirectorCondition {
public:
    BallCondition(const XmlNode* e, int axis, const char* name)
        : m_Op(DirectorIntAttr(e, "operator")), m_Value(DirectorFloatAttr(e, name)), m_Axis(axis) {}
    bool Evaluate() override {
        const Vec4 ball = DirectorBall();
        const float v = m_Axis == 0 ? std::fabs(ball.x) : m_Axis == 1 ? ball.y : std::fabs(ball.z);
        return DirectorCompare(m_Op, v, m_Value);
    }
    int m_Op;
    float m_Value;
    int m_Axis;
};

// True while an event of the kind lies within the window that "time" gives in seconds; the event
// itself is not needed, hence the null out-pointer.
class EventSoonCondition : public DirectorCondition {
public:
    explicit EventSoonCondition(const XmlNode* e)
        : m_Kind(DirectorIntAttr(e, "event")), m_Window(DirectorSecondsToFrames(DirectorFloatAttr(e, "time"))) {}
    bool Evaluate() override {
        const ReplayEventList* events = gReplayEventList;
        return events != nullptr && events->FindSoon(m_Kind, m_Window, nullptr);
    }
    int m_Kind;
    std::int32_t m_Window;
};

// Holds plain pointers to the living check-once conditions, which add themselves when built and
// remove themselves when destroyed. The list owns none of them.
std::vector<class EventSoonCheckOnceCondition*>& DirectorOnceConditions() {
    static std::vector<EventSoonCheckOnceCondition*> s_List;
    return s_List;
}

class EventSoonCheckOnceCondition final : public EventSoonCondition {
public:
    explicit EventSoonCheckOnceCondition(const XmlNode* e) : EventSoonCondition(e) { DirectorOnceConditions().push_back(this); }
    ~EventSoonCheckOnceCondition() override {
        auto& list = DirectorOnceConditions();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    // Answers true once, then false until RearmDirectorConditions clears the flag. The flag is set
    // by this condition's own result, even if the rest of its tree then comes out false.
    bool Evaluate() override {
        if (m_Fired) return false;
        if (!EventSoonCondition::Evaluate()) return false;
        m_Fired = true;
        return true;
    }
    bool m_Fired = false;
};

class EventNowCondition final : public DirectorCondition {
public:
    explicit EventNowCondition(const XmlNode* e) : m_Kind(DirectorIntAttr(e, "event")) {}
    bool Evaluate() override {
        const ReplayEventList* events = gReplayEventList;
        return events != nullptr && events->HasEventNow(m_Kind);
    }
    int m_Kind;
};

// The element's value is a class id, which the event list compares with the next game state.
class IsInGameStateCondition final : public DirectorCondition {
public:
    explicit IsInGameStateCondition(const XmlNode* e) : m_ClassId(e->NodeIntValue()) {}
    bool Evaluate() override {
        const ReplayEventList* events = gReplayEventList;
        return events != nullptr && events->IsNextGameState(m_ClassId);
    }
    int m_ClassId;
};

template <class T>
DirectorCondition* MakeDirectorCondition(const XmlNode* e) {
    return new T(e);
}
DirectorCondition* MakeDirectorDefault(const XmlNode*) { return new DefaultCondition; }
// The three ball conditions differ only in axis and attribute name, so they share one class and
// need small factories of their own.
DirectorCondition* MakeDirectorBallX(const XmlNode* e) { return new BallCondition(e, 0, "x"); }
DirectorCondition* MakeDirectorBallY(const XmlNode* e) { return new BallCondition(e, 1, "y"); }
DirectorCondition* MakeDirectorBallZ(const XmlNode* e) { return new BallCondition(e, 2, "z"); }

struct DirectorConditionRecord {
    char name[32];
    DirectorCondition* (*factory)(const XmlNode*);
};

const DirectorConditionRecord kDirectorConditions[] = {
    {"DEFAULT", &MakeDirectorDefault},
    {"TIMEINIDIOM", &MakeDirectorCondition<TimeInIdiomCondition>},
    {"TIMEINSTATE", &MakeDirectorCondition<TimeInStateCondition>},
    {"CHANCE", &MakeDirectorCondition<ChanceCondition>},
    {"RUNNINGATSPEED", &MakeDirectorCondition<RunningAtSpeedCondition>},
    {"REPLAYLOOP", &MakeDirectorCondition<ReplayLoopCondition>},
    {"BALLX", &MakeDirectorBallX},
    {"BALLY", &MakeDirectorBallY},
    {"BALLZ", &MakeDirectorBallZ},
    {"EVENTSOON", &MakeDirectorCondition<EventSoonCondition>},
    {"EVENTSOONCHECKONCE", &MakeDirectorCondition<EventSoonCheckOnceCondition>},
    {"EVENTNOW", &MakeDirectorCondition<EventNowCondition>},
    {"ISINGAMESTATE", &MakeDirectorCondition<IsInGameStateCondition>},
    {"EndOfList", nullptr},
};

}  // namespace

// ------------------------------------------------------------------ tables

namespace {

// The record of a name in a table ended by "EndOfList" (exact case).
template <class Record, std::size_t N>
const Record* FindDirectorRecord(const Record (&table)[N], const char* name) {
    if (name == nullptr) return nullptr;
    // Rows without a factory are skipped, so a hit can always be called.
    for (const Record& r : table)
        if (r.factory != nullptr && std::strcmp(r.name, name) == 0) return &r;
    return nullptr;
}

// Operators 0 to 4 are equal, greater, less, at least and at most. For 50 against 50, operators 0,
// 3 and 4 hold while 1 and 2 do not. An unknown operator is false for all values.
template <class T>
bool DirectorCompareAs(int op, T measured, T parameter) {
    switch (op) {
    case 0: return measured == parameter;
    case 1: return measured > parameter;
    case 2: return measured < parameter;
    case 3: return measured >= parameter;
    case 4: return measured <= parameter;
    default: return false;
    }
}

}  // namespace

bool IsDirectorActionName(const char* name) { return FindDirectorRecord(kDirectorActions, name) != nullptr; }

// Returns null for a null element, for an unknown name, and for a factory that refuses the
// element's value. The caller owns the result.
DirectorAction* CreateDirectorAction(const XmlNode* element) {
    const DirectorActionRecord* r = element != nullptr ? FindDirectorRecord(kDirectorActions, element->NodeName()) : nullptr;
    return r != nullptr ? r->factory(element) : nullptr;
}

bool IsDirectorConditionName(const char* name) { return FindDirectorRecord(kDirectorConditions, name) != nullptr; }

// The caller takes ownership, as ConditionNode does by putting the result into its leaf.
DirectorCondition* CreateDirectorCondition(const XmlNode* element) {
    const DirectorConditionRecord* r =
        element != nullptr ? FindDirectorRecord(kDirectorConditions, element->NodeName()) : nullptr;
    return r != nullptr ? r->factory(element) : nullptr;
}

bool DirectorCompare(int op, float measured, float parameter) { return DirectorCompareAs(op, measured, parameter); }

// Integers get their own overload so that frame counts compare exactly; a float cannot tell all
// whole numbers apart above 16777216.
bool DirectorCompare(int op, std::int32_t measured, std::int32_t parameter) {
    return DirectorCompareAs(op, measured, parameter);
}

// Reaches every check-once condition alive, whichever script it came from.
void RearmDirectorConditions() {
    for (EventSoonCheckOnceCondition* c : DirectorOnceConditions()) c->m_Fired = false;
}

// Counts the problem on the source and prints it with file and idiom. Messages longer than 199
// characters are cut. A null source is allowed: it is printed as "?" and -1, and nothing is
// counted.
void DirectorScriptProblem(DirectorScriptSource* source, const char* format, ...) {
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (source != nullptr) ++source->problems;
    kvoPrintf("ReplayDirector: %s idiom %d: %s\n", source != nullptr ? source->file : "?",
              source != nullptr ? source->idiom : -1, text);
}

// ---------------------------------------------------------- condition trees

bool ConditionLeaf::Evaluate() const {
    // Tested before the negation, so a NOT around a missing condition stays false instead of
    // turning true.
    if (condition == nullptr) return false;
    const bool value = condition->Evaluate();
    return negate ? !value : value;
}

// Reads a node whose first child is its own condition, optionally wrapped in NOT, and whose
// further children are AND or OR nodes built the same way. An element of another name, such as
// CONDITION, keeps the default kind. The element must not be null.
ConditionNode::ConditionNode(const XmlNode* element, DirectorScriptSource* source) {
    if (DirectorNameIs(element, "OR"))
        m_Kind = kOr;
    else if (DirectorNameIs(element, "AND"))
        m_Kind = kAnd;
    const XmlNode* child = element->FirstChild();
    if (child != nullptr) {
        const XmlNode* leaf = child;
        bool negate = false;
        if (DirectorNameIs(child, "NOT")) {
            negate = true;
            // Only the first child of a NOT is looked at.
            leaf = child->FirstChild();
        }
        if (leaf != nullptr && IsDirectorConditionName(leaf->NodeName())) {
            m_Leaf.negate = negate;
            m_Leaf.condition.reset(CreateDirectorCondition(leaf));
            child = child->NextSibling();
        } else if (negate) {
            DirectorScriptProblem(source, "a NOT holds no condition; its node counts false");
            child = child->NextSibling();
        } else if (!DirectorNameIs(child, "AND") && !DirectorNameIs(child, "OR")) {
            DirectorScriptProblem(source, "\"%s\" is no condition; its node counts false", child->NodeName());
            child = child->NextSibling();
        } else {
            // The child is not stepped over here: it is an AND or OR itself, and the loop below
            // must still take it as a sub-node.
            DirectorScriptProblem(source, "a condition node without its own condition counts false");
        }
    } else {
        DirectorScriptProblem(source, "an empty condition node counts false");
    }
    for (; child != nullptr; child = child->NextSibling()) {
        if (DirectorNameIs(child, "AND") || DirectorNameIs(child, "OR"))
            m_Children.push_back(std::make_unique<ConditionNode>(child, source));
        else
            DirectorScriptProblem(source, "\"%s\" in a condition is neither AND nor OR; skipped", child->NodeName());
    }
}

// Folds the children from left to right without precedence: A, OR B, AND C means (A or B) and C.
// With A false, B true and C false it goes false, true, false. A node finishes its own children
// before joining the accumulated value, so nesting works as brackets. Nothing is short-circuited:
// each leaf is evaluated, so chance draws and check-once flags are spent even when the result is
// already settled.
bool ConditionNode::Evaluate(bool accumulated) const {
    bool b = m_Leaf.Evaluate();
    for (const auto& c : m_Children) b = c->Evaluate(b);
    switch (m_Kind) {
    case kOr: return b || accumulated;
    case kAnd: return b && accumulated;
    default: return b;
    }
}

// ------------------------------------------------------------- action lists

DirectorActionEntry::DirectorActionEntry(const XmlNode* element, DirectorScriptSource* source) {
    // A single WHEN makes the whole entry a choice between alternatives; children of other names
    // are then passed over without a report.
    if (DirectorHasChild(element, "WHEN")) {
        for (const XmlNode* c = element->FirstChild(); c; c = c->NextSibling()) {
            if (!DirectorNameIs(c, "WHEN")) continue;
            auto when = std::make_unique<DirectorWhen>(c, source);
            if (when->Valid()) m_Alternatives.push_back(std::move(when));
        }
        return;
    }
    // Only the first child names the action; any later ones are ignored.
    const XmlNode* first = element->FirstChild();
    if (first == nullptr) {
        DirectorScriptProblem(source, "an ACTION names no action; left out");
        return;
    }
    m_pAction.reset(CreateDirectorAction(first));
    if (m_pAction == nullptr)
        DirectorScriptProblem(source, "\"%s\" makes no action; left out", first->NodeName());
}

// An entry owns WHENs and a WHEN owns an entry or a list, so these destructors are defined here,
// where all the types are complete.
DirectorActionEntry::~DirectorActionEntry() = default;

// Returns whether something ran. A plain action counts as run even if its Execute found nothing to
// act on. Among alternatives the first whose Run gives true wins; one whose condition holds but
// whose actions all decline lets the next be tried.
bool DirectorActionEntry::Run() {
    if (m_pAction != nullptr) {
        m_pAction->Execute();
        return true;
    }
    for (const auto& when : m_Alternatives)
        if (when->Run()) return true;
    return false;
}

DirectorActionList::DirectorActionList(const XmlNode* element, DirectorScriptSource* source) {
    // A null element is allowed and leaves an empty list, whose Run gives false.
    if (element == nullptr) return;
    for (const XmlNode* c = element->FirstChild(); c; c = c->NextSibling()) {
        if (!DirectorNameIs(c, "ACTION")) {
            DirectorScriptProblem(source, "\"%s\" in an action list is no ACTION; skipped", c->NodeName());
            continue;
        }
        auto entry = std::make_unique<DirectorActionEntry>(c, source);
        if (entry->Valid()) m_Entries.push_back(std::move(entry));
    }
}

DirectorActionList::~DirectorActionList() = default;

// Unlike the alternatives of an entry, the entries of a list are all run in script order; an early
// success does not end the loop.
bool DirectorActionList::Run() {
    bool any = false;
    for (const auto& e : m_Entries)
        if (e->Run()) any = true;
    return any;
}

DirectorWhen::DirectorWhen(const XmlNode* element, DirectorScriptSource* source) {
    const XmlNode* condition = nullptr;
    const XmlNode* list = nullptr;
    const XmlNode* action = nullptr;
    for (const XmlNode* c = element->FirstChild(); c; c = c->NextSibling()) {
        // The first child of each kind is kept, and repeated or unknown ones are ignored without a
        // report.
        if (condition == nullptr && DirectorNameIs(c, "CONDITION")) condition = c;
        else if (list == nullptr && DirectorNameIs(c, "ACTIONLIST")) list = c;
        else if (action == nullptr && DirectorNameIs(c, "ACTION")) action = c;
    }
    if (condition == nullptr) {
        DirectorScriptProblem(source, "a WHEN without a CONDITION; left out");
        return;
    }
    m_pCondition = std::make_unique<ConditionNode>(condition, source);
    // An ACTIONLIST takes precedence, so an ACTION beside it is never built.
    if (list != nullptr) {
        m_pList = std::make_unique<DirectorActionList>(list, source);
    } else if (action != nullptr) {
        m_pEntry = std::make_unique<DirectorActionEntry>(action, source);
        // Dropping an entry that holds nothing lets the test below report the WHEN as being
        // without actions.
        if (!m_pEntry->Valid()) m_pEntry.reset();
    }
    if (m_pList == nullptr && m_pEntry == nullptr) DirectorScriptProblem(source, "a WHEN without actions; left out");
}

DirectorWhen::~DirectorWhen() = default;

bool DirectorWhen::Run() {
    // A CONDITION root ignores the accumulated value it is passed, so the true is only a neutral
    // start. The null test covers a WHEN that was built without a condition.
    if (m_pCondition == nullptr || !m_pCondition->Evaluate(true)) return false;
    if (m_pList != nullptr) return m_pList->Run();
    return m_pEntry != nullptr && m_pEntry->Run();
}
