#include "match/RatingCurve.h"
#include "matchai/onball/Assessment.h"

#include "foundation/XmlDocument.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// An assessment over a table of its own whose inputs and parameters are set
// by the test; it logs the order in which it is asked.
class ProbeAssessment : public Assessment {
public:
    static RatingCurve* ms_Table[6];

    float Evaluate() override
    {
        rating = AverageCriteria(0, 1);
        return rating;
    }
    RatingCurve* const* GetCriteria() const override
    {
        log += 'T';
        return ms_Table;
    }
    float GetInput(int i) override
    {
        log += 'I';
        return inputs[i];
    }
    float GetParameter(int i) override
    {
        log += 'P';
        return params[i];
    }

    float inputs[6] = {};
    float params[6] = {};
    mutable std::string log;
};

RatingCurve* ProbeAssessment::ms_Table[6] = {};

class AssessmentTest : public ::testing::Test {
protected:
    // Reads the "RatingRanges" of a group into the probe's table.
    void ReadRanges(const std::string& curves, int count = 6)
    {
        image = testsupport::CompileXml("<G><RatingRanges>" + curves + "</RatingRanges></G>");
        ASSERT_FALSE(image.empty());
        ASSERT_TRUE(doc.Attach(image.data(), image.size()));
        RatingRanges::Read(doc.RootNode()->SelectSingleNode("RatingRanges"), ProbeAssessment::ms_Table, count);
    }
    void TearDown() override { RatingTables::DestroyAll(); }

    // A curve that rates its input as it is, with the given importance.
    static std::string Transparent(float imp)
    {
        return "<C type=\"Transparent\" imp=\"" + std::to_string(imp) + "\" var=\"0\"/>";
    }

    std::vector<std::uint8_t> image;
    XmlDocument doc;
    ProbeAssessment a;
};

}  // namespace

TEST_F(AssessmentTest, CriterionEvaluationOrderAndReset)
{
    ReadRanges(Transparent(1) + Transparent(1));
    a.inputs[0] = 0.3f;
    EXPECT_FLOAT_EQ(a.GetRating(), -1.0f);
    EXPECT_FLOAT_EQ(a.EvaluateCriterion(0), 0.3f);
    EXPECT_EQ(a.log, "IPT");
    a.inputs[1] = 0.7f;
    EXPECT_FLOAT_EQ(a.Evaluate(), 0.5f);
    EXPECT_FLOAT_EQ(a.GetRating(), 0.5f);
    a.ratingTime = 12.0f;
    a.Reset();
    EXPECT_FLOAT_EQ(a.rating, -1.0f);
    EXPECT_FLOAT_EQ(a.ratingTime, -1.0f);
}

TEST_F(AssessmentTest, Combinators)
{
    ReadRanges(Transparent(1) + Transparent(0.5f) + Transparent(0) + Transparent(1) + Transparent(0.25f) +
               Transparent(0));
    a.inputs[0] = 0.5f;
    a.inputs[1] = 0.4f;
    a.inputs[2] = 0.9f;
    a.inputs[3] = 1.0f;
    a.inputs[4] = 0.8f;
    a.inputs[5] = 0.3f;

    float s = 0.8f;
    EXPECT_FLOAT_EQ(a.ApplyCriterion(&s, 1), 0.8f * (0.4f * 0.5f + 0.5f));
    s = 0.8f;
    EXPECT_FLOAT_EQ(a.ApplyCriterion(&s, 2), 0.8f);  // importance 0: factor 1
    EXPECT_FLOAT_EQ(a.MultiplyCriteria(0, 1), 0.5f * 0.7f);
    s = 0.8f;
    EXPECT_FLOAT_EQ(a.BlendCriterion(&s, 0), 0.5f);  // importance 1 replaces the score
    s = 0.8f;
    EXPECT_FLOAT_EQ(a.BlendCriterion(&s, 1), 0.8f * 0.5f + 0.4f * 0.5f);

    s = 0.5f;
    EXPECT_FLOAT_EQ(a.ContrastCriterion(&s, 3), 0.5f);  // 0.5 stays whatever the rating
    s = 0.9f;
    EXPECT_FLOAT_EQ(a.ContrastCriterion(&s, 3), 1.0f);  // pushed away and clamped
    s = 0.3f;
    EXPECT_NEAR(a.ContrastCriterion(&s, 4), 0.3f - 0.2f * 0.8f * 0.25f, 1e-6f);

    s = 0.6f;
    EXPECT_FLOAT_EQ(a.ScaleCriterion(&s, 0), 0.6f);  // rating 0.5: unchanged
    s = 0.6f;
    EXPECT_FLOAT_EQ(a.ScaleCriterion(&s, 3), 1.0f);  // rating 1, importance 1: doubled and clamped
    s = 0.4f;
    a.inputs[0] = 0.0f;
    EXPECT_NEAR(a.ScaleCriterion(&s, 0), 0.2f, 1e-5f);  // rating 0: halved

    EXPECT_FLOAT_EQ(a.AverageCriteria(2, 5), 0.0f);  // both importances 0
    EXPECT_NEAR(a.AverageCriteria(1, 3), (0.4f * 0.5f + 1.0f) / 1.5f, 1e-6f);
    EXPECT_NEAR(a.AverageThreeCriteria(1, 3, 4), (0.2f + 1.0f + 0.2f) / 1.75f, 1e-6f);
    EXPECT_FLOAT_EQ(a.AverageThreeCriteria(2, 5, 2), 0.0f);

    s = 0.5f;
    EXPECT_NEAR(a.OrCriterion(&s, 4), 0.5f + 0.2f - 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(a.OrAllCriteria(0), 0.0f);
    EXPECT_FLOAT_EQ(a.OrAllCriteria(1), 0.0f);  // raw rating of criterion 0 (input 0 now)
    a.inputs[5] = 0.3f;
    a.inputs[0] = 0.3f;
    EXPECT_NEAR(a.OrAllCriteria(2), 0.3f + 0.2f - 0.06f, 1e-6f);

    // Every combinator asks each criterion it names exactly once.
    a.log.clear();
    a.AverageThreeCriteria(0, 1, 2);
    EXPECT_EQ(a.log, "IPTIPTIPT");
}

TEST_F(AssessmentTest, PairCombinators)
{
    float r = 0, w = 0;
    CombineRatingsMean(0.2f, 0.8f, 1.0f, 3.0f, &r, &w);
    EXPECT_FLOAT_EQ(w, 2.0f);
    EXPECT_FLOAT_EQ(r, (0.2f + 2.4f) / 4.0f);
    CombineRatingsMean(0.2f, 0.8f, 0.0f, 0.0f, &r, &w);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(w, 0.0f);

    // Or with w1 = 1, w2 = 0.5: the first is the larger, x = r2 x 0.5.
    CombineRatingsOr(0.4f, 0.6f, 1.0f, 0.5f, &r, &w);
    EXPECT_FLOAT_EQ(w, 0.75f);
    EXPECT_NEAR(r, 0.4f + 0.3f - 0.4f * 0.3f, 1e-6f);
    // Equal weights: the product takes the first as the larger, the or the second.
    CombineRatingsProduct(0.4f, 0.6f, 1.0f, 1.0f, &r, &w);
    EXPECT_NEAR(r, 0.4f * 0.6f, 1e-6f);
    CombineRatingsProduct(0.4f, 0.6f, 0.5f, 1.0f, &r, &w);
    EXPECT_NEAR(r, 0.6f * (0.4f * 0.5f + 0.5f), 1e-6f);
    CombineRatingsOr(0.4f, 0.6f, 1.0f, 1.0f, &r, &w);
    EXPECT_NEAR(r, 0.6f + 0.4f - 0.24f, 1e-6f);
    CombineRatingsOr(0.4f, 0.2f, 0.5f, 0.5f, &r, &w);
    EXPECT_NEAR(r, 0.2f + 0.4f - 0.08f, 1e-6f);  // second pair larger: rh = 0.2
    // Only the smaller weight 0: (rh, wh / 2).
    CombineRatingsProduct(0.4f, 0.6f, 0.8f, 0.0f, &r, &w);
    EXPECT_FLOAT_EQ(r, 0.4f);
    EXPECT_FLOAT_EQ(w, 0.4f);
    CombineRatingsOr(0.4f, 0.6f, 0.0f, 0.0f, &r, &w);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(w, 0.0f);
}

TEST_F(AssessmentTest, IncompleteRangesCountAsNeutral)
{
    const int inUse = RatingCurve::CountInUse();
    // Two curves for six criteria, one of them of an unknown type.
    ReadRanges(Transparent(1) + "<C type=\"Wobbly\" imp=\"1\" var=\"0\"/>");
    EXPECT_NE(ProbeAssessment::ms_Table[0], nullptr);
    for (int i = 1; i < 6; ++i) {
        EXPECT_EQ(ProbeAssessment::ms_Table[i], nullptr) << i;
    }
    a.inputs[0] = 0.4f;
    a.inputs[1] = 0.9f;
    float s = 0.7f;
    EXPECT_FLOAT_EQ(a.ApplyCriterion(&s, 1), 0.7f);  // rating 1, importance 0
    EXPECT_FLOAT_EQ(a.EvaluateCriterion(1), 1.0f);
    EXPECT_FLOAT_EQ(a.AverageCriteria(0, 1), 0.4f);
    EXPECT_EQ(RatingCurve::CountInUse(), inUse + 1);

    // A missing group: all null, and still registered.
    RatingRanges::Read(nullptr, ProbeAssessment::ms_Table, 6);
    EXPECT_EQ(ProbeAssessment::ms_Table[0], nullptr);
    EXPECT_EQ(RatingCurve::CountInUse(), inUse);  // the earlier curve went back to the pool
    EXPECT_EQ(RatingTables::Instance().GetCount(), 2);
}

TEST_F(AssessmentTest, DestroyAllEmptiesTablesAndRegistry)
{
    const int inUse = RatingCurve::CountInUse();
    ReadRanges(Transparent(1) + Transparent(1) + Transparent(1), 3);
    EXPECT_EQ(RatingCurve::CountInUse(), inUse + 3);
    EXPECT_EQ(RatingTables::Instance().GetCount(), 1);
    RatingTables::DestroyAll();
    EXPECT_EQ(RatingCurve::CountInUse(), inUse);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ProbeAssessment::ms_Table[i], nullptr);  // no pointer to a freed slot is left
    }
    // The next match re-reads into a fresh registry.
    RatingRanges::Read(doc.RootNode()->SelectSingleNode("RatingRanges"), ProbeAssessment::ms_Table, 3);
    EXPECT_EQ(RatingTables::Instance().GetCount(), 1);
    EXPECT_NE(ProbeAssessment::ms_Table[2], nullptr);
}
