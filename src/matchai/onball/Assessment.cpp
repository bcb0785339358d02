/*
 * Turns a situation's criteria into scores: each criterion's input and parameter go through a
 * rating curve, giving a rating and a weight that the combining methods fold into a score. The
 * free functions merge two such pairs into one pair. RatingRanges fills the curve tables from XML
 * and registers them with RatingTables, which deletes the curves at the end through DestroyAll. An
 * absent curve is allowed and carries weight 0.
 */
#include "matchai/onball/Assessment.h"

#include "foundation/MathUtil.h"
#include "foundation/XmlNode.h"
#include "match/RatingCurve.h"
#include "platform/kernel/Kernel.h"

#include <cstring>
#include <new>

namespace {

inline float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

// The index must lie within the table from GetCriteria. Input and parameter are fetched, in that
// order, even when the curve is absent.
void Assessment::Rate(int i, float& r, float& w)
{
    const float input = GetInput(i);
    const float parameter = GetParameter(i);
    const RatingCurve* curve = GetCriteria()[i];
    if (curve == nullptr) {
        // Weight 0 with rating 1 leaves the score unchanged in the methods that fold a criterion
        // into a running score.
        r = 1.0f;
        w = 0.0f;
        return;
    }
    r = curve->Rate(input, parameter);
    w = curve->imp;
}

float Assessment::EvaluateCriterion(int i)
{
    float r, w;
    Rate(i, r, w);
    return r;
}

float Assessment::Importance(int i) const
{
    const RatingCurve* curve = GetCriteria()[i];
    return curve != nullptr ? curve->imp : 0.0f;
}

// The weight says how far the rating can pull the score down. A score of 0.8 with rating 0.5 and
// weight 0.5 is multiplied by 0.25 + 0.5 = 0.75, giving 0.6.
float Assessment::ApplyCriterion(float* score, int i)
{
    float r, w;
    Rate(i, r, w);
    *score = *score * (r * w + 1.0f - w);
    return *score;
}

float Assessment::MultiplyCriteria(int i, int j)
{
    float ri, wi, rj, wj;
    Rate(i, ri, wi);
    Rate(j, rj, wj);
    return (ri * wi + 1.0f - wi) * (rj * wj + 1.0f - wj);
}

float Assessment::BlendCriterion(float* score, int i)
{
    float r, w;
    Rate(i, r, w);
    *score = *score * (1.0f - w) + r * w;
    return *score;
}

float Assessment::ContrastCriterion(float* score, int i)
{
    float r, w;
    Rate(i, r, w);
    *score = Clamp01(*score + (*score - 0.5f) * r * w);
    return *score;
}

// The factor runs from one half at rating 0 to two at rating 1 for weight 1; rating 0.5 changes
// nothing. The constant is the natural logarithm of 2, and 0.6 doubled is cut to 1.
float Assessment::ScaleCriterion(float* score, int i)
{
    float r, w;
    Rate(i, r, w);
    // 2^x through the program's exponential (exactly 1 at x = 0).
    const float x = (2.0f * r - 1.0f) * w;
    *score = Clamp01(*score * MathUtil::FastExp(x * 0.6931472f));
    return *score;
}

float Assessment::AverageCriteria(int i, int j)
{
    float ri, wi, rj, wj;
    Rate(i, ri, wi);
    Rate(j, rj, wj);
    const float w = wi + wj;
    // Without any weight the average is 0, not the neutral 1 that Rate gives for an absent curve.
    return w == 0.0f ? 0.0f : (ri * wi + rj * wj) / w;
}

float Assessment::AverageThreeCriteria(int i, int j, int k)
{
    float ri, wi, rj, wj, rk, wk;
    Rate(i, ri, wi);
    Rate(j, rj, wj);
    Rate(k, rk, wk);
    const float w = wi + wj + wk;
    return w == 0.0f ? 0.0f : (ri * wi + rj * wj + rk * wk) / w;
}

// Raises the score by the weighted rating's share of what is missing to 1: 0.5 with rating 0.4 and
// weight 0.5 becomes 0.5 + 0.2 - 0.1 = 0.6.
float Assessment::OrCriterion(float* score, int i)
{
    float r, w;
    Rate(i, r, w);
    const float x = r * w;
    *score = *score + x - *score * x;
    return *score;
}

float Assessment::OrAllCriteria(int n)
{
    if (n <= 0) {
        return 0.0f;
    }
    // The first rating enters without its weight; the later ones are scaled by theirs.
    float score = EvaluateCriterion(0);
    for (int i = 1; i < n; ++i) {
        OrCriterion(&score, i);
    }
    return score;
}

// ------------------------------------------------------ pair combinators

void CombineRatingsMean(float r1, float r2, float w1, float w2, float* outRating, float* outWeight)
{
    // Avoids dividing by a zero sum and returns the neutral pair.
    if (w1 == 0.0f && w2 == 0.0f) {
        *outRating = 1.0f;
        *outWeight = 0.0f;
        return;
    }
    *outWeight = (w1 + w2) * 0.5f;
    *outRating = (r1 * w1 + r2 * w2) / (w1 + w2);
}

namespace {

// (rh, wh) the pair of larger weight, (rl, wl) the other; false when the
// merged pair is already decided (a zero weight).
bool Order(float r1, float r2, float w1, float w2, bool firstOnTie, float& rh, float& wh, float& rl, float& wl,
           float* outRating, float* outWeight)
{
    if (w1 == 0.0f && w2 == 0.0f) {
        *outRating = 1.0f;
        *outWeight = 0.0f;
        return false;
    }
    // The tie rule only settles which pair takes which role; with equal weights both callers'
    // formulas are symmetric in the two ratings.
    const bool firstLarger = firstOnTie ? w2 <= w1 : w2 < w1;
    rh = firstLarger ? r1 : r2;
    wh = firstLarger ? w1 : w2;
    rl = firstLarger ? r2 : r1;
    wl = firstLarger ? w2 : w1;
    // The larger pair's rating stands alone, but the weight is still averaged over both. Past this
    // point wh is non-zero for non-negative weights, so callers can divide by it.
    if (wl == 0.0f) {
        *outRating = rh;
        *outWeight = wh * 0.5f;
        return false;
    }
    *outWeight = (w1 + w2) * 0.5f;
    return true;
}

}  // namespace

// The lesser rating counts by its relative weight. Pairs (0.8, 1) and (0.5, 0.5) give q = 0.5 and
// rating 0.8 x 0.75 = 0.6, with weight 0.75.
void CombineRatingsProduct(float r1, float r2, float w1, float w2, float* outRating, float* outWeight)
{
    float rh, wh, rl, wl;
    if (!Order(r1, r2, w1, w2, true, rh, wh, rl, wl, outRating, outWeight)) {
        return;
    }
    const float q = wl / wh;
    *outRating = rh * (rl * q + 1.0f - q);
}

// For the same pairs, x = 0.25 and the rating is 0.8 + 0.25 - 0.2 = 0.85.
void CombineRatingsOr(float r1, float r2, float w1, float w2, float* outRating, float* outWeight)
{
    float rh, wh, rl, wl;
    if (!Order(r1, r2, w1, w2, false, rh, wh, rl, wl, outRating, outWeight)) {
        return;
    }
    const float x = rl * wl / wh;
    *outRating = rh + x - rh * x;
}

// ------------------------------------------------------- rating ranges

void RatingRanges::Read(const XmlNode* node, RatingCurve** table, int count)
{
    int made = 0;
    const XmlNode* child = node != nullptr ? node->FirstChild() : nullptr;
    for (int i = 0; i < count; ++i) {
        // Entries must be null or owned curves on entry, since a repeated read replaces them.
        delete table[i];
        table[i] = nullptr;
        if (child != nullptr) {
            table[i] = RatingCurve::Create(child);
            made += table[i] != nullptr ? 1 : 0;
            // Children match entries by position. One that yields no curve still uses up its
            // index, so later curves do not shift.
            child = child->NextSibling();
        }
    }
    if (made < count) {
        kvoPrintf("RatingRanges: %s gives %d of %d curves; the others count as neutral\n",
                  node == nullptr ? "a missing group" : node->NodeName(), made, count);
    }
    // Only the table's address is kept, so the array must stay valid until DestroyAll.
    RatingTables::Register(table, count);
}

// -------------------------------------------------------- rating tables

RatingTables* RatingTables::ms_pInstance = nullptr;

RatingTables& RatingTables::Instance()
{
    if (ms_pInstance == nullptr) {
        ms_pInstance = new RatingTables();
    }
    return *ms_pInstance;
}

// Frees the list of entries only; the curves are deleted by DestroyAll.
RatingTables::~RatingTables()
{
    delete[] m_entries;
}

void RatingTables::Append(RatingCurve** table, int count)
{
    if (m_count == m_capacity) {
        const int capacity = m_capacity == 0 ? 32 : m_capacity * 2;
        Entry* grown = new Entry[static_cast<std::size_t>(capacity)];
        for (int i = 0; i < m_count; ++i) {
            grown[i] = m_entries[i];
        }
        delete[] m_entries;
        m_entries = grown;
        m_capacity = capacity;
    }
    m_entries[m_count++] = Entry{table, count};
}

void RatingTables::Register(RatingCurve** table, int count)
{
    Instance().Append(table, count);
}

// A table registered twice is harmless to walk again, because its entries are null after the first
// pass. A later Register starts a new list.
void RatingTables::DestroyAll()
{
    if (ms_pInstance == nullptr) {
        return;
    }
    RatingTables* r = ms_pInstance;
    for (int e = 0; e < r->m_count; ++e) {
        RatingCurve** table = r->m_entries[e].table;
        for (int i = r->m_entries[e].count - 1; i >= 0; --i) {
            if (table[i] != nullptr) {
                delete table[i];
                // The table outlives the match: leave no pointer to a freed slot.
                table[i] = nullptr;
            }
        }
    }
    delete r;
    ms_pInstance = nullptr;
}
