// Assessments: objects that turn a handful of measurements of the situation
// into one rating in [0, 1]. Each criterion has a rating curve that maps its
// measured input (and a parameter, usually an ability) to a rating, and an
// importance (the curve's "imp") saying how strongly that rating counts. A
// concrete assessment supplies the inputs and combines the criteria with the
// combinators below.
//
// A criterion whose curve is missing (the data had fewer curves than the
// class has criteria) rates 1 with importance 0, so it changes nothing.
#pragma once

class RatingCurve;
class XmlNode;

class Assessment {
public:
    Assessment() = default;
    virtual ~Assessment() = default;

    virtual void Reset()
    {
        rating = -1.0f;
        ratingTime = -1.0f;
    }
    virtual float Evaluate() = 0;
    virtual float GetRating() const { return rating; }
    // The class's rating table, one curve per criterion (entries may be null).
    virtual RatingCurve* const* GetCriteria() const = 0;
    virtual float GetInput(int criterion) = 0;
    virtual float GetParameter(int criterion) = 0;

    // The criterion's rating: input first, then parameter, then the table.
    float EvaluateCriterion(int i);
    // The importance of a criterion's curve (0 for a missing curve).
    float Importance(int i) const;

    float ApplyCriterion(float* score, int i);
    float MultiplyCriteria(int i, int j);
    float BlendCriterion(float* score, int i);
    float ContrastCriterion(float* score, int i);
    float ScaleCriterion(float* score, int i);
    float AverageCriteria(int i, int j);
    float AverageThreeCriteria(int i, int j, int k);
    float OrCriterion(float* score, int i);
    float OrAllCriteria(int n);

    float rating = -1.0f;
    float ratingTime = -1.0f;

private:
    // Rating and importance of criterion i, evaluated once.
    void Rate(int i, float& r, float& w);
};

// Merge two computed (rating, weight) pairs into one.
void CombineRatingsMean(float r1, float r2, float w1, float w2, float* outRating, float* outWeight);
void CombineRatingsProduct(float r1, float r2, float w1, float w2, float* outRating, float* outWeight);
void CombineRatingsOr(float r1, float r2, float w1, float w2, float* outRating, float* outWeight);

namespace RatingRanges {

// Fills table[0 .. count-1] with curves made from the first `count` child
// elements of node (null entries where the data has fewer, with one warning
// for the group), then registers the table. A curve already in an entry is
// destroyed first.
void Read(const XmlNode* node, RatingCurve** table, int count);

}  // namespace RatingRanges

// The registry of rating tables read for the current match.
class RatingTables {
public:
    struct Entry {
        RatingCurve** table;
        int count;
    };

    static RatingTables& Instance();
    static void Register(RatingCurve** table, int count);
    // Destroys every registered table's curves (last index first), clears
    // the table entries and empties the registry for the next match.
    static void DestroyAll();

    int GetCount() const { return m_count; }
    const Entry& GetEntry(int i) const { return m_entries[i]; }

private:
    RatingTables() = default;
    ~RatingTables();
    void Append(RatingCurve** table, int count);

    Entry* m_entries = nullptr;
    int m_count = 0;
    int m_capacity = 0;

    static RatingTables* ms_pInstance;
};
