/*
 * Searches a ball prediction for an entry the player can reach in time. Solve picks the search
 * order by kind and puts entries through Evaluate, which asks the listener first and then the
 * installed motion query. Candidates that come back become best, and the answer codes and any
 * reported height steer what is tried next. Prediction, plan and candidates are reference counted,
 * and the search holds its own reference to each. UpdateTimes afterwards evaluates the fixed
 * target to set the arrival time, which GetTargetPosition and HasTarget then take into account.
 */
#include "match/BallInterception.h"

#include "anim/ServerSidePlan.h"
#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/BallPrediction.h"
#include "match/BallTrajectory.h"
#include "match/BallVector.h"

#include <cmath>

InterceptionMotionQuery* InterceptionMotionQuery::ms_pInstalled = nullptr;
int InterceptionDiagnostic::code = 0;
int InterceptionDiagnostic::count = 0;

namespace {

constexpr float kFrame = 0.02f;

void MarkNoFirstEntry()
{
    InterceptionDiagnostic::code = 4;
    ++InterceptionDiagnostic::count;
}

}  // namespace

// ------------------------------------------------------------------ candidates

void* InterceptionCandidate::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }

void InterceptionCandidate::operator delete(void* block) noexcept { AiFree(block); }

// A new candidate starts at count zero, so a holder must call AddRef before keeping it. A Release
// without one deletes it at once.
void InterceptionCandidate::Release()
{
    if (--refCount <= 0) {
        delete this;
    }
}

InterceptionMotionQuery& InterceptionMotionQuery::Get()
{
    static StraightRunQuery s_StraightRun;
    return ms_pInstalled != nullptr ? *ms_pInstalled : s_StraightRun;
}

// Code stays 0 for reachable and unreachable entries alike. Narrow therefore looks earlier after a
// candidate and later without one, which closes in on the earliest reachable entry.
InterceptionMotionQuery::Answer StraightRunQuery::Evaluate(const BallInterception& search, AiPlayer* player,
                                                           MotionUnit::CServerSidePlan*, const Vec4& target,
                                                           float timeFromNow, int entry)
{
    Answer answer;
    if (player == nullptr) {
        answer.code = 3;
        return answer;
    }
    // A ball above his reach (head height, a keeper's hands) passes over
    // him there: he meets it later, as it comes down.
    const float reach = player->IsKeeper() != 0 ? kKeeperReachHeight : kReachHeight;
    // The fixed target, entry -1, is not tested for height.
    if (entry >= 0 && target.y > reach) {
        return answer;
    }
    const float speed = player->runSpeed * search.factor;
    const float distance = BallVec::HorizontalLength(BallVec::Sub(target, player->position));
    // A player without speed gets a huge run time instead of a division by zero. At speed 8 and
    // distance 12 the run takes 1.5, so an entry 1.6 from now is reachable and one 1.4 from now is
    // not.
    const float runTime = speed > 0.0f ? distance / speed : 9e20f;
    if (runTime <= timeFromNow) {
        answer.candidate = new InterceptionCandidate(runTime, entry);
    }
    return answer;
}

// ------------------------------------------------------------------ life

void* BallInterception::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }

void BallInterception::operator delete(void* block) noexcept { AiFree(block); }

BallInterception::BallInterception() = default;

BallInterception::BallInterception(AiPlayer* owner, int searchKind) : player(owner), kind(searchKind) {}

BallInterception::BallInterception(const BallInterception& other)
    : player(other.player),
      prediction(other.prediction),
      predictionCount(other.predictionCount),
      kind(other.kind),
      low(other.low),
      high(other.high),
      chosen(other.chosen),
      step(other.step),
      flagWord(other.flagWord),
      stepTime(other.stepTime),
      arrivalTime(other.arrivalTime),
      fixedTarget(other.fixedTarget),
      targetValue(other.targetValue),
      targetTime(other.targetTime),
      searchingTowards(other.searchingTowards),
      hasFixedTarget(other.hasFixedTarget),
      solved(other.solved),
      fixedPosition(other.fixedPosition),
      factor(other.factor),
      reportedHeight(other.reportedHeight),
      reportedEntry(other.reportedEntry),
      best(other.best),
      previous(other.previous),
      plan(other.plan)
{
    // The copy shares the counted objects and takes its own reference to each, because its
    // destructor releases them. The test on predictionCount matches the one in SetPrediction, so
    // references taken and released balance.
    if (prediction != nullptr && predictionCount > 0) {
        prediction->AddRef();
    }
    if (best != nullptr) {
        best->AddRef();
    }
    if (previous != nullptr) {
        previous->AddRef();
    }
    if (plan != nullptr) {
        plan->AddRef();
    }
}

BallInterception::~BallInterception()
{
    SetPrediction(nullptr);
    ReleaseCandidates();
    if (plan != nullptr) {
        plan->Release();
        plan = nullptr;
    }
}

void BallInterception::SetPrediction(BallPrediction* next)
{
    // The new reference is taken before the old one is released, so setting the same prediction
    // again cannot drop its last reference in between.
    if (next != nullptr) {
        next->AddRef();
    }
    if (prediction != nullptr && predictionCount > 0) {
        prediction->Release();
    }
    prediction = next;
    predictionCount = next != nullptr ? 1 : 0;
}

void BallInterception::ReleaseCandidates()
{
    if (best != nullptr) {
        best->Release();
        best = nullptr;
    }
    if (previous != nullptr) {
        previous->Release();
        previous = nullptr;
    }
}

// Kind, prediction, plan and targets stay as they are. Solve does not drop candidates itself, so
// releasing them here is what lets its return value speak for the next search alone.
void BallInterception::Clear()
{
    ReleaseCandidates();
    reportedEntry = -9999;
    reportedHeight = kUnset;
    chosen = -1;
    arrivalTime = -1.0f;
    factor = 1.0f;
    step = 0;
    high = -1;
    flagWord = 0;
    solved = 0;
}

// ------------------------------------------------------------------ evaluation

void BallInterception::EnsurePlan()
{
    if (plan != nullptr) {
        return;
    }
    plan = MotionUnit::CServerSidePlan::Create();
    if (plan != nullptr) {
        plan->AddRef();
        plan->SetParam(0, MotionUnit::CServerSidePlan::kKindLocomotion);
        plan->SetParam(10, 6);
        plan->speedFactor = 1.0f;
    }
}

// Entry -1 uses the fixed target and its time and needs no prediction. Other entries take both
// from the prediction, and without one the answer is code 3, which ends a forward scan.
BallInterception::Result BallInterception::Evaluate(int entry)
{
    EnsurePlan();
    Vec4 target = fixedTarget;
    float time = targetTime;
    const BallPrediction* p = GetPrediction();
    if (entry >= 0) {
        if (p == nullptr) {
            return Result{nullptr, 3};
        }
        target = p->GetEntryPosition(entry);
        time = p->GetEntryTimeFromNow(entry);
    }
    if (listener != nullptr) {
        MotionUnit::CServerSidePlan* trial = nullptr;
        const int code = listener->EvaluateCandidate(*this, target, time, entry, &trial);
        if (code == 3) {
            // The trial plan becomes the search's plan.
            if (trial != nullptr) {
                if (plan != nullptr) {
                    plan->Release();
                }
                // The listener hands over one reference with the trial plan, so the old plan is
                // released and the new one stored without AddRef. When no trial comes back the
                // current plan stays.
                plan = trial;
            }
            // The class's operator new is noexcept, so a failed allocation gives null here and not
            // an exception. The arrival time is the ball's own time at the entry, whereas the
            // straight run stores the running time.
            InterceptionCandidate* accepted = new InterceptionCandidate(time, entry);
            if (accepted != nullptr) {
                accepted->AddRef();
            }
            return Result{accepted, 3};
        }
        if (trial != nullptr) {
            trial->Release();
        }
        if (code == 0) {
            // Refused: the motion query's code still steers the search.
            const InterceptionMotionQuery::Answer steer =
                InterceptionMotionQuery::Get().Evaluate(*this, player, plan, target, time, entry);
            // The refused candidate is freed by this pair, as it arrives with a count of zero.
            // Afterwards its pointer is only compared with null.
            if (steer.candidate != nullptr) {
                steer.candidate->AddRef();
                steer.candidate->Release();
            }
            // An entry the player could reach but the listener refused becomes code 2 without a
            // candidate, so Narrow goes on to later entries and a scan simply continues.
            return Result{nullptr, steer.code == 3 ? 3 : (steer.candidate != nullptr ? 2 : steer.code)};
        }
    }
    const InterceptionMotionQuery::Answer answer =
        InterceptionMotionQuery::Get().Evaluate(*this, player, plan, target, time, entry);
    // A reported height outlasts this call: the scans check it after each entry and switch to
    // HeightFallback once it is set.
    if (answer.reportsHeight) {
        reportedHeight = answer.height;
        reportedEntry = answer.entry;
    }
    Result result{answer.candidate, answer.code};
    if (result.candidate != nullptr) {
        result.candidate->AddRef();
    }
    return result;
}

void BallInterception::MakeBest(InterceptionCandidate* candidate)
{
    // Best moves to previous with its reference, so only the older previous is released. The
    // candidate passed in must already carry a reference.
    if (best != nullptr) {
        best->StandDown();
        if (previous != nullptr) {
            previous->Release();
        }
        previous = best;
    }
    best = candidate;  // the caller's reference passes to the search
}

void BallInterception::Choose(int entry, InterceptionCandidate* candidate)
{
    chosen = static_cast<std::int16_t>(entry);
    MakeBest(candidate);
}

// Returns 1 when the search should end, which includes code 3 without a candidate. A caller must
// look at best to learn whether anything was found.
int BallInterception::Try(int entry)
{
    const Result r = Evaluate(entry);
    if (r.candidate != nullptr) {
        Choose(entry, r.candidate);
        return 1;
    }
    return r.code == 3 ? 1 : 0;
}

// Entries within the band around the reported height form runs, as where the ball rises through it
// and later falls through it. From each run only the entry nearest the player on the ground is
// tried, and the first success ends the search. For a height of 1.0 the band is 0.65 to 1.35.
void BallInterception::HeightFallback(int from, int to)
{
    const BallPrediction* p = GetPrediction();
    if (p == nullptr || player == nullptr) {
        return;
    }
    const float height = reportedHeight;
    int guess = -1;
    float guessDistance = 0.0f;
    for (int e = from; e <= to; ++e) {
        const Vec4 pos = p->GetEntryPosition(e);
        if (std::fabs(pos.y - height) <= kHeightBand) {
            const float dx = pos.x - player->position.x;
            const float dz = pos.z - player->position.z;
            const float d = dx * dx + dz * dz;
            if (guess < 0 || d < guessDistance) {
                guess = e;
                guessDistance = d;
            }
        } else if (guess >= 0) {
            // The run has just ended, so its nearest entry is tried before a later run can start.
            // The test after the loop does the same for a run that reaches the last entry.
            if (Try(guess) != 0) {
                return;
            }
            guess = -1;
        }
    }
    if (guess >= 0) {
        Try(guess);
    }
}

void BallInterception::ForwardScan(int from, int to)
{
    for (int e = from; e <= to; ++e) {
        if (Try(e) != 0) {
            return;
        }
        // The exact comparison holds because kUnset is assigned and never computed. Kind 1 goes on
        // beyond the reported entry, while the other kinds that scan forward turn to the entries
        // before it.
        if (reportedHeight != kUnset) {
            if (kind == 1) {
                HeightFallback(reportedEntry + 1, to);
            } else {
                HeightFallback(from, reportedEntry - 1);
            }
            return;
        }
    }
}

// Counts the halvings needed for the range, the base 2 logarithm of high - low rounded up: 8 gives
// 3, 9 gives 4. An empty or single-entry range gives -1 early, since __builtin_clz is undefined
// for zero.
int BallInterception::StepCount(int divisor)
{
    const int diff = high - low;
    if (diff <= 0) {
        step = -1;
        return -1;
    }
    const unsigned u = static_cast<unsigned>(diff);
    const int leading = __builtin_clz(u);
    const bool power = (u & (u - 1)) == 0;
    const int steps = power ? 31 - leading : 32 - leading;
    if (divisor < 1) {
        step = static_cast<std::int16_t>(steps);
        stepTime = 0.0f;
    } else {
        const int s = steps / divisor;
        step = static_cast<std::int16_t>(s > 1 ? s : 1);
        stepTime = static_cast<float>(divisor) * kFrame;
    }
    return step;
}

void BallInterception::Narrow(int entry)
{
    const Result r = Evaluate(entry);
    if (r.candidate != nullptr) {
        Choose(entry, r.candidate);
        if (r.code == 2) {
            low = static_cast<std::int16_t>(entry + 1);
        } else {
            high = static_cast<std::int16_t>(entry - 1);
        }
    } else if (r.code == 1) {
        high = static_cast<std::int16_t>(entry - 1);
    } else {
        low = static_cast<std::int16_t>(entry + 1);
    }
}

void BallInterception::BinarySearch()
{
    // Narrow moves one bound past the tested entry every time, so the range shrinks and the loop
    // ends. The last candidate found is the one left as best.
    while (low <= high) {
        Narrow((low + high) / 2);
    }
}

// ------------------------------------------------------------------ the search

int BallInterception::Solve()
{
    searchingTowards = 0;
    chosen = -1;
    reportedEntry = -1;
    reportedHeight = kUnset;
    flagWord = 0;
    high = -1;
    if (kind > 7 || kind < 0) {
        return 0;
    }
    BallPrediction* p = GetPrediction();
    // Kinds 0 and 7 leave a diagnostic mark without a first future entry.
    const bool marks = kind == 0 || kind == 7;
    // Limits the search to entries still in the future. It sets low and high as a side effect, so
    // it must run before either is read.
    const auto bounds = [&]() -> bool {
        if (p == nullptr) {
            return false;
        }
        const int first = p->FindFirstFutureEntry();
        if (first < 0) {
            if (marks) {
                MarkNoFirstEntry();
            }
            return false;
        }
        low = static_cast<std::int16_t>(first);
        high = static_cast<std::int16_t>(p->GetEntryCount() - 1);
        return high >= 0;
    };
    switch (kind) {
    case 0: {
        if (!bounds()) {
            return 0;
        }
        if (high - low <= 2) {
            ForwardScan(low, high);
            break;
        }
        int guess = p->GuessEntry(player);
        if (guess < 0) {
            return 0;
        }
        // A guess already in the past is moved just inside the range. With low 10, high 30 and a
        // guess of 4, entry 12 is tried; if it yields a candidate with code 0, high becomes 11 and
        // a forward scan covers 10 and 11.
        if (guess < low) {
            guess = low + 2;
        }
        Narrow(guess);
        // One Narrow may leave the range empty or with a single entry. ForwardScan does nothing
        // for the former and tries the latter.
        if (low >= high) {
            if (p->GetEntryCount() > 0) {
                ForwardScan(low, high);
            }
        } else if (high - low > 2) {
            if (StepCount(0) == -1) {
                break;
            }
            BinarySearch();
        } else {
            ForwardScan(low, high);
        }
        break;
    }
    case 1:
    case 3:
        if (bounds()) {
            ForwardScan(low, high);
        }
        break;
    case 2:
        if (bounds()) {
            // Starts from the end, so the first candidate met is the latest reachable entry.
            for (int e = high; e >= low; --e) {
                const Result r = Evaluate(e);
                if (r.candidate != nullptr) {
                    Choose(e, r.candidate);
                    break;
                }
                if (reportedHeight != kUnset) {
                    HeightFallback(low, reportedEntry - 1);
                    break;
                }
            }
        }
        break;
    case 4:
        if (bounds()) {
            // Does not stop at a candidate: each one replaces the last, so the latest found wins
            // unless code 3 ends the scan.
            for (int e = low; e <= high; ++e) {
                const Result r = Evaluate(e);
                if (r.candidate != nullptr) {
                    Choose(e, r.candidate);
                }
                if (r.code == 3) {
                    break;
                }
            }
        }
        break;
    case 7:
        if (bounds() && targetTime > 0.0f && targetTime != 9e20f) {
            const int centre = p->FindEntryClosestToTime(targetTime);
            if (centre >= 0 && Try(centre) == 0) {
                // Steps outward one entry at a time, the earlier side first. With centre 20, low
                // 18 and high 22 the order is 20, 19, 21, 18, 22. When one side runs out, the
                // other goes on alone.
                for (int d = 1; centre - d >= low || centre + d <= high; ++d) {
                    if (centre - d >= low && Try(centre - d) != 0) {
                        break;
                    }
                    if (centre + d <= high && Try(centre + d) != 0) {
                        break;
                    }
                }
            }
        }
        break;
    default:
        break;  // kinds 5 and 6 search nothing
    }
    // The height counts for one search only, and clearing it keeps it from steering a later one.
    reportedHeight = kUnset;
    if (best != nullptr && listener != nullptr && plan != nullptr) {
        listener->FillCandidateMotion(plan);
    }
    return best != nullptr ? 1 : 0;
}

int BallInterception::SolveTowards(const Vec4& target, int value, int useTarget, float time)
{
    // Without useTarget equal to 1 the fixed target from before stays in force. The time must be
    // stored before Solve runs, because kind 7 searches around it.
    if (useTarget == 1) {
        fixedTarget = target;
        hasFixedTarget = 1;
    }
    targetTime = time;
    targetValue = value;
    searchingTowards = 1;
    flagWord = 0;
    return Solve();
}

// Evaluates the fixed target, not the chosen entry. When it cannot be reached, best and
// arrivalTime stay unchanged and 0 is returned.
int BallInterception::UpdateTimes()
{
    const Result r = Evaluate(-1);
    if (r.candidate == nullptr) {
        return 0;
    }
    MakeBest(r.candidate);
    arrivalTime = best->GetArrivalTime();
    // A candidate flagged with its own later time can only delay the arrival: 1.2 with a later
    // time of 1.5 gives 1.5, while a later time of 1.0 leaves 1.2.
    if ((best->flags & InterceptionCandidate::kOwnLaterTime) != 0 && best->laterTime > arrivalTime) {
        arrivalTime = best->laterTime;
    }
    return 1;
}

// From here on GetTargetPosition returns fixedPosition, which this method does not fill in. The
// flag stays set even if UpdateTimes finds no candidate.
void BallInterception::MarkSolved()
{
    solved = 1;
    UpdateTimes();
}

Vec4 BallInterception::GetTargetPosition() const
{
    if (solved != 0) {
        return fixedPosition;
    }
    const BallPrediction* p = GetPrediction();
    // An arrivalTime of -1 means no time has been set yet, and the chosen entry is used only in
    // that state. The tolerance allows for rounding.
    if (std::fabs(arrivalTime + 1.0f) < 1e-5f && p != nullptr && chosen >= 0) {
        return p->GetEntryPosition(chosen);
    }
    // Nothing chosen: where the ball is, or where its flight ends.
    const AiBall* ball = gAiGame != nullptr ? gAiGame->ball : nullptr;
    // Without a running game the ball's body comes from the prediction side, and if that is
    // missing too the origin is returned.
    const BallTrajectory* body = ball != nullptr ? &ball->body : BallPrediction::GetBallBody();
    if (body == nullptr) {
        return Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    }
    const bool held = ball != nullptr && ball->state == AiBall::kHeld;
    // A resting or held ball is met where it is now, not at the end of its samples.
    if (body->m_State == BallPhysics::kAtRest || held) {
        return body->m_Position;
    }
    return body->GetSamplePosition(body->m_SampleCount);
}

int BallInterception::HasTarget() const
{
    if (solved != 0) {
        return 1;
    }
    // Once an arrival time is set this answers 0, unless the search was marked solved.
    if (!(std::fabs(arrivalTime + 1.0f) < 1e-5f)) {
        return 0;
    }
    const BallPrediction* p = GetPrediction();
    return p != nullptr ? p->IsReachable(chosen) : 0;
}
