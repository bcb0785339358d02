// Costs of the player AI's two most frequent service calls: one assessment
// rating and one open-angle search.
#include "match/AiHeap.h"
#include "match/RatingCurve.h"
#include "matchai/onball/Assessment.h"
#include "matchai/onball/OpenAngleSet.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Times two separate calculations on fixed inputs. For the rating, twelve curves are created
// through ReadValues into PassLike's static table, and Evaluate then combines them into one score.
// For the angle search, ElevenOpponents answers every query of the view interface from a fixed set
// of positions, and an OpenAngleSet goes through Setup, Compute and Collect in each iteration.
// Curves, positions and heap are prepared outside the timed loops.
struct Values {
    float a, b, c;
};

// Picks the field from the key's first characters: x1 gives a, x2 gives b, a leading i gives c.
// Any other key, the empty one included, yields 0 and still reports success.
bool ReadValues(const void* source, const char* key, bool, float* out)
{
    const auto* v = static_cast<const Values*>(source);
    if (key[0] == 'x' && key[1] == '1') {
        *out = v->a;
    } else if (key[0] == 'x' && key[1] == '2') {
        *out = v->b;
    } else if (key[0] == 'i') {
        *out = v->c;
    } else {
        *out = 0.0f;
    }
    return true;
}

// A pass-like assessment of twelve criteria: a product of two, then ten
// applied one by one.
class PassLike : public Assessment {
public:
    static RatingCurve* ms_Table[12];
    float Evaluate() override
    {
        float score = MultiplyCriteria(0, 1);
        // The loop stops once the score is exactly zero, so a zero from an early criterion makes
        // an evaluation cheaper; the inputs decide how much work is measured.
        for (int i = 2; i < 12 && score != 0.0f; ++i) {
            ApplyCriterion(&score, i);
        }
        rating = score;
        return score;
    }
    RatingCurve* const* GetCriteria() const override { return ms_Table; }
    float GetInput(int i) override { return inputs[i]; }
    float GetParameter(int) override { return 0.6f; }
    float inputs[12] = {};
};
RatingCurve* PassLike::ms_Table[12] = {};

void BM_AssessmentRating(benchmark::State& state)
{
    for (int i = 0; i < 12; ++i) {
        // For i = 3 this gives a = 3, b = 13 and c = 0.62. The matching input below is 7, so each
        // input starts 4 above its a and 6 below its b.
        const Values v{static_cast<float>(i), static_cast<float>(i) + 10.0f, 0.5f + 0.04f * static_cast<float>(i)};
        PassLike::ms_Table[i] = RatingCurve::Create(i % 2 == 0 ? "UphillLine" : "DownhillLine", ReadValues, &v);
    }
    PassLike a;
    for (int i = 0; i < 12; ++i) {
        a.inputs[i] = static_cast<float>(i) + 4.0f;
    }
    for (auto _ : state) {
        // Changes the input so that each evaluation works on a new value. Floats just above 4 are
        // about 4.8e-7 apart, so a step of 1e-6 is not rounded away there.
        a.inputs[0] += 1e-6f;
        benchmark::DoNotOptimize(a.Evaluate());
    }
    // Iterates by reference so that the table's own slots are cleared. The table is static and the
    // library may call this function several times, each call creating its curves anew.
    for (RatingCurve*& c : PassLike::ms_Table) {
        delete c;
        c = nullptr;
    }
}
BENCHMARK(BM_AssessmentRating);

// Eleven opponents spread in front of the ball.
class ElevenOpponents : public OpenAngleView {
public:
    ElevenOpponents()
    {
        for (int i = 0; i < 11; ++i) {
            // Angles run from -1.2 to 1.0 radians in steps of 0.22, and distances cycle through 8,
            // 10.5, 13 and 15.5. Opponent 5 stands at -0.1 radians, 10.5 away.
            const float a = -1.2f + 0.22f * static_cast<float>(i);
            const float d = 8.0f + 2.5f * static_cast<float>(i % 4);
            pos[i] = Vec4{d * std::cos(a), 0.0f, d * std::sin(a), 1.0f};
        }
    }
    Vec4 GetViewPoint() const override { return Vec4{0, 0, 0, 1}; }
    int GetTeamIndex() const override { return 0; }
    int GetOpponentTeamIndex() const override { return 1; }
    int GetOpponentCount() const override { return 11; }
    bool GetOpponentRecord(int i, float* distance, float* direction) const override
    {
        Measure(i, distance, direction);
        return true;
    }
    void EstimateOpponent(int i, Vec4* p, Vec4* v, float* distance, float* direction) const override
    {
        *p = pos[i];
        *v = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
        Measure(i, distance, direction);
    }
    float GetBaseTopSpeed(int) const override { return 8.0f; }
    float GetMotionLimitPositive(int) const override { return 4.0f; }
    float GetMotionLimitNegative(int) const override { return -4.0f; }
    bool OpponentsHaveKeeper() const override { return true; }

private:
    void Measure(int i, float* distance, float* direction) const
    {
        *distance = std::sqrt(pos[i].x * pos[i].x + pos[i].z * pos[i].z);
        // atan2 returns -pi to pi; adding a full turn to negative results keeps directions in 0 to
        // 2 pi. Opponent 0, at -1.2, is reported as about 5.08.
        const float a = std::atan2(pos[i].z, pos[i].x);
        *direction = a < 0.0f ? a + 6.2831855f : a;
    }
    Vec4 pos[11];
};

void BM_OpenAngleSearch(benchmark::State& state)
{
    void* area = std::aligned_alloc(128, AiHeap::GetAreaSize());
    {
        // This inner scope destroys the set, then the view, then the heap, before the area they
        // rest on is freed.
        AiHeap heap(area, AiHeap::GetAreaSize());
        ElevenOpponents view;
        OpenAngleSet set(&heap);
        const AngleInterval sector(5.0f, 1.3f);
        for (auto _ : state) {
            set.Setup(&view, sector, OpenAngleSet::Window{0.0f, 0.0f}, -1, 40.0f, 18.0f);
            set.Compute();
            set.Collect(0x7fffffff);
            benchmark::DoNotOptimize(set.GetOpen().Count());
        }
    }
    std::free(area);
}
BENCHMARK(BM_OpenAngleSearch);

}  // namespace
