// The market's knowledge: which fuzzy set files are read, the sets the
// rules test, the sets made in code, and every rule of every rule base.
#include "career/TransferDecisions.h"

#include <initializer_list>
#include <string>

// The entries line up with the zero-based order in which BuildSystems adds the bid rules that
// conclude No: 0 is the good rating rule, 15 the small squad, 33 the pairing s=1, p=0 and 50 the
// rivals rule. Adding, removing or moving a bid rule therefore means renumbering this table.
const std::uint8_t TransferDecisions::kBidReasons[17] = {0, 5, 8, 11, 14, 15, 27, 30, 31, 33, 39, 43, 44, 45, 46, 47, 50};
// The same numbering over the transfer list rules: 3 is the young player in a young squad, 21 the
// starter with a small gap. The written bound matters too, as a dropped entry would compile and
// leave a trailing 0, the position of the small squad rule.
const std::uint8_t TransferDecisions::kListReasons[11] = {3, 8, 10, 11, 12, 13, 15, 16, 17, 20, 21};

// Builds the decisions on the first call for a manager, which reads the fuzzy set files, and
// returns the same object afterwards. The downcast holds only as long as nothing but a
// TransferDecisions is ever put in m_pLogic.
TransferDecisions& TransferDecisions::Of(TransfersManager& manager) {
    if (manager.m_pLogic == nullptr) manager.m_pLogic = std::make_unique<TransferDecisions>(manager);
    return static_cast<TransferDecisions&>(*manager.m_pLogic);
}

TransferDecisions::~TransferDecisions() = default;

namespace {

// Passed by address to the function node that the desire rules conclude; an input of 0.5 gives
// 500.
float DesireScale(float x) { return 1000.0f * x; }

// The sets of one file's variables that the rules test, looked up by name;
// a file without them leaves the system refused.
struct SetTable {
    FuzzySystem& system;
    std::vector<const FuzzyNode*> found;

    // Returns null when the variable or the set is absent, and refuses the system with a reason
    // naming both. Once a system is refused, further failed lookups add no reason of their own, so
    // one bad file does not produce a message for each set.
    const FuzzyNode* Find(unsigned variable, const char* name) {
        const FuzzyVariable* v = system.GetVariable(variable);
        const FuzzyNode* set = v != nullptr ? v->FindSet(name) : nullptr;
        if (set == nullptr && !system.IsRefused()) {
            const std::string why = "the fuzzy sets have no set \"" + std::string(name) + "\" in variable " +
                                    std::to_string(variable);
            system.Refuse(why.c_str());
        }
        return set;
    }
};

// A rule base under construction: each rule's antecedent is built from the
// inputs' tests and products, its consequent named, then the rule added.
class RuleBase {
public:
    // Each source is a system whose sets these rules borrow; its refusal is passed on, since the
    // borrowed pointers may be null. The check happens once, here, so a source refused later goes
    // unnoticed: sources must have their files read, and where it matters their own rule bases
    // built, before this runs.
    RuleBase(FuzzySystem& system, FuzzyOutput& output, std::initializer_list<FuzzySystem*> sources)
        : m_System(system), m_Output(output) {
        for (FuzzySystem* s : sources)
            if (s->IsRefused()) m_System.Refuse("a rule base tests the sets of a refused file");
    }
    // input is set
    FuzzyTerm& Is(FuzzyTerm& input, const FuzzyNode* set) {
        // Refusing does not stop the build: the term is still derived and the Add call around it
        // still runs, so callers need no checks of their own between rules.
        if (set == nullptr) m_System.Refuse("a rule tests a set that is missing");
        return *FuzzyTerm::Derive(input, set);
    }
    // Takes and returns references so that calls nest: And(And(a, b), c) makes one antecedent out
    // of three tests.
    static FuzzyTerm& And(FuzzyTerm& a, FuzzyTerm& b) { return *FuzzyTerm::And(a, b); }
    static FuzzyTerm& Or(FuzzyTerm& a, FuzzyTerm& b) { return *FuzzyTerm::Or(a, b); }
    // The order of calls is the order of the rules, which kBidReasons and kListReasons rely on.
    // The consequent goes through this base's output, so a rule always concludes on the output
    // given to the constructor.
    void Add(FuzzyTerm& antecedent, const FuzzyNode* consequent, float weight) {
        if (consequent == nullptr) m_System.Refuse("a rule's consequent is missing");
        m_System.AddWeightedRule(antecedent, m_Output.SetConsequent(consequent), weight);
    }

private:
    // Only references are held, so the builder can end with its block while the rules stay with
    // the system they were added to.
    FuzzySystem& m_System;
    FuzzyOutput& m_Output;
};

}  // namespace

// The work is done in the body, when the inputs, outputs and systems already exist. The build
// hands out addresses of members, such as that of m_unitVariable, so the object must stay where it
// was constructed.
TransferDecisions::TransferDecisions(TransfersManager& records) : m_Records(records) { BuildSystems(); }

// Runs in three stages: read the six files and look up their sets, add the six rule bases, then
// set the modes. All files come first because rule bases borrow from one another's files; the
// offer level rules, for example, test bid count sets from the bid file, which is read after the
// finance file.
void TransferDecisions::BuildSystems() {
    // The general file: age, team rating, season progress, squad size,
    // standing, statistic rank, league position and squad age.
    m_generalSystem.ReadFuzzySets("fuzzysets/general.xml");
    SetTable g{m_generalSystem, {}};
    // Indices run from 0 to 8, hence nine variables. Testing the count before the lookups lets a
    // short file be refused for its length rather than for the first set that cannot be found.
    if (m_generalSystem.GetVariableCount() < 9 && !m_generalSystem.IsRefused())
        m_generalSystem.Refuse("fuzzysets/general.xml has fewer than 9 variables");
    const FuzzyNode *ageYoung = g.Find(0, "Young"), *ageMiddle = g.Find(0, "MiddleAged"), *ageOld = g.Find(0, "Old");
    const FuzzyNode *teamLow = g.Find(1, "Low"), *teamAverage = g.Find(1, "Average"), *teamHigh = g.Find(1, "High");
    const FuzzyNode *early = g.Find(2, "Early"), *midSeason = g.Find(2, "Average"), *late = g.Find(2, "Late");
    const FuzzyNode *squadSmall = g.Find(4, "Small"), *squadAverage = g.Find(4, "Average"),
                    *squadLarge = g.Find(4, "Large");
    const FuzzyNode *standLow = g.Find(5, "Low"), *standMedium = g.Find(5, "Medium"), *standHigh = g.Find(5, "High");
    // Only these two ranks are tested, so the file may lack a Low set here without being refused.
    const FuzzyNode *rankHigh = g.Find(6, "High"), *rankMedium = g.Find(6, "Medium");
    const FuzzyNode *sellerHigh = g.Find(7, "High"), *sellerLow = g.Find(7, "Low");
    // The result is dropped because no rule tests this set, but the lookup still refuses a file
    // that lacks it. The squad age lookup of MiddleAged below works the same way.
    g.Find(7, "Medium");
    const FuzzyNode *squadYoung = g.Find(8, "Young"), *squadOld = g.Find(8, "Old");
    g.Find(8, "MiddleAged");
    // Being listed is a yes or no input, so its set is a single point at 1 made in code instead of
    // a curve from the file. It hangs on the shared unit variable, as do the starter and rivals
    // sets.
    m_listedSet = m_generalSystem.MakeSet<SingletonNode>(1.0f);
    m_listedSet->AttachToVariable(&m_unitVariable);

    m_needSystem.ReadFuzzySets("fuzzysets/test1_need.xml");
    SetTable n{m_needSystem, {}};
    // Five variables are demanded although only 0 to 3 are looked up below.
    if (m_needSystem.GetVariableCount() < 5 && !m_needSystem.IsRefused())
        m_needSystem.Refuse("fuzzysets/test1_need.xml has fewer than 5 variables");
    const FuzzyNode *needNone = n.Find(0, "None"), *needAverage = n.Find(0, "Average"), *needUrgent = n.Find(0, "Urgent");
    const FuzzyNode *ratingPoor = n.Find(1, "Poor"), *ratingAverage = n.Find(1, "Average"), *ratingGood = n.Find(1, "Good");
    const FuzzyNode *linePoor = n.Find(2, "Poor"), *lineAverage = n.Find(2, "Average"), *lineGood = n.Find(2, "Good");
    const FuzzyNode *hardlyCovered = n.Find(3, "HardlyCovered"), *wellCovered = n.Find(3, "WellCovered"),
                    *tooCovered = n.Find(3, "TooCovered");

    m_desireSystem.ReadFuzzySets("fuzzysets/test2_desire.xml");
    SetTable d{m_desireSystem, {}};
    if (m_desireSystem.GetVariableCount() < 3 && !m_desireSystem.IsRefused())
        m_desireSystem.Refuse("fuzzysets/test2_desire.xml has fewer than 3 variables");
    const FuzzyNode* desireNeedHigh = d.Find(0, "High");
    // Kept in a member because no rule below tests or concludes it, unlike the other sets, which
    // are needed only while the rules are built.
    m_desireHigh = d.Find(1, "High");
    m_candidateRatingSet = m_desireSystem.MakeSet<IndependentTriangularSet>();
    // The variable can be null only for a file that the count check has already refused; the test
    // lets the build carry on to its end. The same goes for the attachment of m_desireFunction.
    if (FuzzyVariable* d2 = m_desireSystem.GetVariable(2)) m_candidateRatingSet->AttachToVariable(d2);
    m_candidateRatingSet->Define(5.0f, 0.0f, 10.0f);
    m_desireFunction = m_desireSystem.MakeSet<FunctionNode>(DesireScale);
    if (FuzzyVariable* d1 = m_desireSystem.GetVariable(1)) m_desireFunction->AttachToVariable(d1);

    m_financeSystem.ReadFuzzySets("fuzzysets/test1_finance.xml");
    SetTable m{m_financeSystem, {}};
    if (m_financeSystem.GetVariableCount() < 5 && !m_financeSystem.IsRefused())
        m_financeSystem.Refuse("fuzzysets/test1_finance.xml has fewer than 5 variables");
    const FuzzyNode *increased = m.Find(0, "Increased"), *decreased = m.Find(0, "Decreased"),
                    *unchanged = m.Find(0, "Unchanged");
    // Variables 1 and 2 hold separate Poor, Average and Good curves for starters and reserves, so
    // the same offer can be good for a reserve and poor for a starter. The offer level rules and
    // the bid rules both use them.
    const FuzzyNode *starterPoor = m.Find(1, "Poor"), *starterAverage = m.Find(1, "Average"),
                    *starterGood = m.Find(1, "Good");
    const FuzzyNode *reservePoor = m.Find(2, "Poor"), *reserveAverage = m.Find(2, "Average"),
                    *reserveGood = m.Find(2, "Good");
    const FuzzyNode* valueGreat = m.Find(3, "Great");
    // One set serves both cases: rules test it for a starter and its complement for a reserve.
    m_starterSet = m_financeSystem.MakeSet<SingletonNode>(1.0f);
    m_starterSet->AttachToVariable(&m_unitVariable);

    m_bidSystem.ReadFuzzySets("fuzzysets/test1_bidDescision.xml");
    SetTable b{m_bidSystem, {}};
    if (m_bidSystem.GetVariableCount() < 8 && !m_bidSystem.IsRefused())
        m_bidSystem.Refuse("fuzzysets/test1_bidDescision.xml has fewer than 8 variables");
    const FuzzyNode *no = b.Find(0, "No"), *maybe = b.Find(0, "Maybe"), *yes = b.Find(0, "Yes");
    const FuzzyNode *countLow = b.Find(1, "Low"), *countAverage = b.Find(1, "Average"), *countHigh = b.Find(1, "High");
    const FuzzyNode *needed = b.Find(2, "NeededPlayer"), *quiteNeeded = b.Find(2, "QuiteNeededPlayer"),
                    *notNeeded = b.Find(2, "NotNeededPlayer");
    const FuzzyNode *rise25 = b.Find(3, "Around25Percent"), *rise50 = b.Find(3, "Around50Percent"),
                    *rise75 = b.Find(3, "Around75Percent");
    const FuzzyNode *wealthLow = b.Find(4, "Low"), *wealthMedium = b.Find(4, "Medium"), *wealthHigh = b.Find(4, "High");
    const FuzzyNode *samePoor = b.Find(5, "Poor"), *sameOk = b.Find(5, "Ok"), *sameGood = b.Find(5, "Good");
    const FuzzyNode *placesPoor = b.Find(6, "Poor"), *placesOk = b.Find(6, "Ok"), *placesGood = b.Find(6, "Good");
    const FuzzyNode *gapSmall = b.Find(7, "Small"), *gapMedium = b.Find(7, "Medium"), *gapLarge = b.Find(7, "Large");
    m_rivalsSet = m_bidSystem.MakeSet<SingletonNode>(1.0f);
    m_rivalsSet->AttachToVariable(&m_unitVariable);

    m_transferListSystem.ReadFuzzySets("fuzzysets/test1_transferList.xml");
    SetTable t{m_transferListSystem, {}};
    if (m_transferListSystem.GetVariableCount() < 2 && !m_transferListSystem.IsRefused())
        m_transferListSystem.Refuse("fuzzysets/test1_transferList.xml has fewer than 2 variables");
    const FuzzyNode *smallDiff = t.Find(0, "SmallDiff"), *mediumDiff = t.Find(0, "MediumDiff"),
                    *bigDiff = t.Find(0, "BigDiff");
    const FuzzyNode *listNo = t.Find(1, "No"), *listMaybe = t.Find(1, "Maybe"), *listYes = t.Find(1, "Yes");

    using R = RuleBase;
    // Need of a starter's place.
    {
        // The need file is this system's own, so only the general file, which supplies age, team
        // rating and season progress, is named as a source.
        R r(m_needSystem, m_needOutput, {&m_generalSystem});
        r.Add(r.Is(m_ratingVsTeamInput, ratingPoor), needUrgent, 0.8f);
        r.Add(r.Is(m_ratingVsTeamInput, ratingAverage), needAverage, 0.8f);
        r.Add(r.Is(m_ratingVsTeamInput, ratingGood), needNone, 0.8f);
        r.Add(r.Is(m_lineVsTeamInput, linePoor), needUrgent, 0.7f);
        r.Add(r.Is(m_lineVsTeamInput, lineAverage), needAverage, 0.7f);
        r.Add(r.Is(m_lineVsTeamInput, lineGood), needNone, 0.7f);
        const FuzzyNode* progress[3] = {early, midSeason, late};
        // Rows follow the season (early, middle, late) and columns the team rating (high, average,
        // low). A low rated team late in the season takes weights[2][2], so its need is urgent at
        // 0.9, against 0.6 early on.
        const float weights[3][3] = {{0.8f, 0.7f, 0.6f}, {0.6f, 0.6f, 0.7f}, {0.6f, 0.7f, 0.9f}};
        for (int p = 0; p < 3; ++p) {
            r.Add(R::And(r.Is(m_seasonProgressInput, progress[p]), r.Is(m_teamRatingInput, teamHigh)), needNone,
                  weights[p][0]);
            r.Add(R::And(r.Is(m_seasonProgressInput, progress[p]), r.Is(m_teamRatingInput, teamAverage)), needAverage,
                  weights[p][1]);
            r.Add(R::And(r.Is(m_seasonProgressInput, progress[p]), r.Is(m_teamRatingInput, teamLow)), needUrgent,
                  weights[p][2]);
        }
        r.Add(r.Is(m_ageInput, ageYoung), needNone, 0.8f);
        r.Add(r.Is(m_ageInput, ageMiddle), needAverage, 0.8f);
        r.Add(r.Is(m_ageInput, ageOld), needUrgent, 0.8f);
    }
    // Need of a reserve's place.
    {
        // This system reads no file: its tests and its consequents are all sets of the need file.
        // Because the need rule base was built just before, a refused general file reaches this
        // system as well, through m_needSystem.
        R r(m_reserveNeedSystem, m_reserveNeedOutput, {&m_needSystem});
        r.Add(r.Is(m_ratingVsTeamInput, ratingPoor), needUrgent, 1.0f);
        r.Add(r.Is(m_ratingVsTeamInput, ratingAverage), needAverage, 1.0f);
        r.Add(r.Is(m_ratingVsTeamInput, ratingGood), needNone, 1.0f);
        r.Add(r.Is(m_lineCoverInput, hardlyCovered), needUrgent, 0.6f);
        r.Add(r.Is(m_lineCoverInput, wellCovered), needAverage, 0.6f);
        r.Add(r.Is(m_lineCoverInput, tooCovered), needNone, 0.6f);
        r.Add(r.Is(m_lineVsTeamInput, linePoor), needUrgent, 0.6f);
        r.Add(r.Is(m_lineVsTeamInput, lineAverage), needAverage, 0.6f);
        r.Add(r.Is(m_lineVsTeamInput, lineGood), needNone, 0.6f);
    }
    // Desire for a candidate.
    {
        R r(m_desireSystem, m_desireOutput, {&m_generalSystem});
        // All three rules conclude the same function node instead of separate levels, so they
        // differ only in what they test and in weight; youth counts for 0.7 against 1.0 for rating
        // and need.
        r.Add(r.Is(m_candidateRatingInput, m_candidateRatingSet), m_desireFunction, 1.0f);
        r.Add(r.Is(m_needInput, desireNeedHigh), m_desireFunction, 1.0f);
        r.Add(r.Is(m_ageInput, ageYoung), m_desireFunction, 0.7f);
    }
    // Not const, unlike the looked-up sets, because the rules call AddComplement on it to test for
    // a reserve.
    FuzzyNode* starter = m_starterSet;
    // Offer level.
    {
        // The bid system is a source for its count sets only. Its own rule base is built later, so
        // what can be passed on here is a refusal from reading its file.
        R r(m_financeSystem, m_financeOutput, {&m_needSystem, &m_desireSystem, &m_bidSystem, &m_generalSystem});
        r.Add(r.Is(m_needInput, needUrgent), increased, 1.0f);
        r.Add(r.Is(m_needInput, needAverage), unchanged, 1.0f);
        r.Add(r.Is(m_needInput, needNone), decreased, 1.0f);
        r.Add(r.Is(m_valueToBalanceInput, valueGreat), increased, 0.3f);
        // The need input is tested here against a set of the desire file, and above against sets
        // of the need file. The scales of those variables have to agree, or one need value would
        // mean different things to different rules.
        r.Add(R::And(r.Is(m_needInput, desireNeedHigh), r.Is(m_starterInput, starter)), increased, 0.4f);
        r.Add(r.Is(m_starterInput, starter->AddComplement()), decreased, 0.8f);
        // Ordered from good to poor, the reverse of the lookups, and the result and weight arrays
        // below share that index. Reordering one of them alone would pair levels with the wrong
        // conclusions.
        const FuzzyNode* starterLevels[3] = {starterGood, starterAverage, starterPoor};
        const FuzzyNode* reserveLevels[3] = {reserveGood, reserveAverage, reservePoor};
        const FuzzyNode* urgentResults[3] = {increased, unchanged, decreased};
        const FuzzyNode* noneResults[3] = {decreased, unchanged, unchanged};
        const float noneWeights[3] = {0.6f, 0.7f, 0.7f};
        // Pass 0 covers starters and pass 1 reserves, each with three rules for urgent need and
        // three for none, twelve in all. With pass 1 and k = 2, a poor offer for a reserve nobody
        // needs concludes unchanged at 0.7, while with urgent need it concludes decreased at 0.6.
        for (int pass = 0; pass < 2; ++pass) {
            const FuzzyNode* const* levels = pass == 0 ? starterLevels : reserveLevels;
            for (int k = 0; k < 3; ++k)
                r.Add(R::And(R::And(r.Is(m_offerPercentInput, levels[k]), r.Is(m_needInput, needUrgent)),
                             r.Is(m_starterInput, pass == 0 ? starter : starter->AddComplement())),
                      urgentResults[k], 0.6f);
            for (int k = 0; k < 3; ++k)
                r.Add(R::And(R::And(r.Is(m_offerPercentInput, levels[k]), r.Is(m_needInput, needNone)),
                             r.Is(m_starterInput, pass == 0 ? starter : starter->AddComplement())),
                      noneResults[k], noneWeights[k]);
        }
        r.Add(r.Is(m_bidCountInput, countLow), decreased, 0.5f);
        r.Add(r.Is(m_bidCountInput, countAverage), unchanged, 0.5f);
        r.Add(r.Is(m_bidCountInput, countHigh), increased, 0.5f);
        // The loop adds one identical rule three times, so k plays no part in it. A listed player
        // thus lowers the offer level through three rules of weight 1.0.
        for (int k = 0; k < 3; ++k) r.Add(r.Is(m_listedInput, m_listedSet), decreased, 1.0f);
        r.Add(r.Is(m_ageInput, ageYoung), increased, 1.0f);
    }
    // The seller's answer to a bid.
    {
        // The finance system is a source because the offer curves and the starter set belong to
        // it.
        R r(m_bidSystem, m_bidOutput, {&m_needSystem, &m_generalSystem, &m_financeSystem});
        r.Add(r.Is(m_ratingVsTeamInput, ratingGood), no, 0.8f);
        r.Add(r.Is(m_ratingVsTeamInput, ratingAverage), maybe, 0.8f);
        r.Add(r.Is(m_ratingVsTeamInput, ratingPoor), yes, 0.8f);
        // These three qualify the plain rule for a good rating above: a weak team leans towards
        // selling its good player (yes at 0.6), while a strong one has its refusal confirmed.
        r.Add(R::And(r.Is(m_ratingVsTeamInput, ratingGood), r.Is(m_teamRatingInput, teamLow)), yes, 0.6f);
        r.Add(R::And(r.Is(m_ratingVsTeamInput, ratingGood), r.Is(m_teamRatingInput, teamAverage)), maybe, 0.6f);
        r.Add(R::And(r.Is(m_ratingVsTeamInput, ratingGood), r.Is(m_teamRatingInput, teamHigh)), no, 0.6f);
        r.Add(r.Is(m_needInput, notNeeded), yes, 0.8f);
        r.Add(r.Is(m_needInput, quiteNeeded), maybe, 0.9f);
        r.Add(r.Is(m_needInput, needed), no, 1.0f);
        // The weights run opposite ways for starters and reserves. A good offer says yes at 0.7
        // for a starter but at 0.9 for a reserve, and a poor one says no at 0.9 and 0.7, so a
        // starter is harder to buy.
        r.Add(R::And(r.Is(m_offerToValueInput, starterGood), r.Is(m_starterInput, starter)), yes, 0.7f);
        r.Add(R::And(r.Is(m_offerToValueInput, starterAverage), r.Is(m_starterInput, starter)), maybe, 0.8f);
        r.Add(R::And(r.Is(m_offerToValueInput, starterPoor), r.Is(m_starterInput, starter)), no, 0.9f);
        r.Add(R::And(r.Is(m_offerToValueInput, reserveGood), r.Is(m_starterInput, starter->AddComplement())), yes, 0.9f);
        r.Add(R::And(r.Is(m_offerToValueInput, reserveAverage), r.Is(m_starterInput, starter->AddComplement())), maybe,
              0.8f);
        r.Add(R::And(r.Is(m_offerToValueInput, reservePoor), r.Is(m_starterInput, starter->AddComplement())), no, 0.7f);
        r.Add(r.Is(m_squadSizeInput, squadSmall), no, 0.6f);
        r.Add(r.Is(m_squadSizeInput, squadAverage), maybe, 0.6f);
        r.Add(r.Is(m_squadSizeInput, squadLarge), yes, 0.6f);
        // Any of the three rises is enough, but only together with a high bid count; the Or has to
        // stay inside the And for that.
        r.Add(R::And(R::Or(R::Or(r.Is(m_offerIncreaseInput, rise25), r.Is(m_offerIncreaseInput, rise50)),
                           r.Is(m_offerIncreaseInput, rise75)),
                     r.Is(m_bidCountInput, countHigh)),
              yes, 0.5f);
        r.Add(R::And(r.Is(m_bidCountInput, countAverage), r.Is(m_offerIncreaseInput, rise50)), maybe, 0.5f);
        r.Add(R::And(R::And(r.Is(m_offerIncreaseInput, rise75), r.Is(m_offerToValueInput, starterGood)),
                     r.Is(m_starterInput, starter)),
              yes, 0.9f);
        r.Add(R::And(R::And(r.Is(m_offerIncreaseInput, rise75), r.Is(m_offerToValueInput, reserveGood)),
                     r.Is(m_starterInput, starter->AddComplement())),
              yes, 0.9f);
        r.Add(r.Is(m_sellerWealthInput, wealthLow), yes, 0.9f);
        r.Add(r.Is(m_sellerWealthInput, wealthMedium), maybe, 0.7f);
        r.Add(r.Is(m_sellerWealthInput, wealthHigh), no, 0.7f);
        // Standing matters only for starters; for a reserve these three rules do not argue either
        // way.
        r.Add(R::And(r.Is(m_standingInput, standLow), r.Is(m_starterInput, starter)), yes, 0.6f);
        r.Add(R::And(r.Is(m_standingInput, standMedium), r.Is(m_starterInput, starter)), maybe, 0.6f);
        r.Add(R::And(r.Is(m_standingInput, standHigh), r.Is(m_starterInput, starter)), no, 0.7f);
        r.Add(r.Is(m_listedInput, m_listedSet), yes, 0.9f);
        // Not being listed argues for maybe, not for no, so it does not by itself speak against a
        // sale.
        r.Add(r.Is(m_listedInput, m_listedSet->AddComplement()), maybe, 0.8f);
        const FuzzyNode* same[3] = {samePoor, sameOk, sameGood};
        const FuzzyNode* places[3] = {placesPoor, placesOk, placesGood};
        // Rows are the cover in the same position, columns the places in the line, each from poor
        // to good. Good cover with ok places reads [2][1], which is yes at 0.8. The loop adds the
        // nine rules at positions 30 to 38, as 30 + 3 * s + p.
        const FuzzyNode* placeResults[3][3] = {{no, no, maybe}, {no, maybe, yes}, {maybe, yes, yes}};
        const float placeWeights[3][3] = {{0.9f, 0.8f, 0.6f}, {0.7f, 0.9f, 0.7f}, {0.6f, 0.8f, 0.9f}};
        for (int s = 0; s < 3; ++s)
            for (int p = 0; p < 3; ++p)
                r.Add(R::And(r.Is(m_samePositionInput, same[s]), r.Is(m_linePlacesInput, places[p])),
                      placeResults[s][p], placeWeights[s][p]);
        // The rule stands twice, at positions 39 and 40. Taking one out would shift every later
        // bid rule down by one, away from the entries 43 to 50 of kBidReasons.
        r.Add(r.Is(m_ageInput, ageYoung), no, 1.0f);
        r.Add(r.Is(m_ageInput, ageYoung), no, 1.0f);
        r.Add(r.Is(m_ageInput, ageMiddle), maybe, 0.7f);
        r.Add(r.Is(m_ageInput, ageOld), yes, 0.8f);
        // High and medium ranks both speak against selling; no rule covers a lower one.
        r.Add(r.Is(m_statRankInput, rankHigh), no, 0.9f);
        r.Add(r.Is(m_statRankInput, rankMedium), no, 0.8f);
        // Adds the conditions late season and starter to one further test. The return type is
        // spelled out because a lambda would otherwise deduce a plain FuzzyTerm and return a copy
        // instead of the term just built.
        auto lateStarter = [&](FuzzyTerm& last) -> FuzzyTerm& {
            return R::And(R::And(r.Is(m_seasonProgressInput, late), r.Is(m_starterInput, starter)), last);
        };
        // Both ends of the table hold on to a starter late in the season, so high and low conclude
        // no alike. A medium position has no rule, which is why its set was only checked for
        // presence.
        r.Add(lateStarter(r.Is(m_sellerLeaguePositionInput, sellerHigh)), no, 0.8f);
        r.Add(lateStarter(r.Is(m_sellerLeaguePositionInput, sellerLow)), no, 0.8f);
        r.Add(lateStarter(r.Is(m_leagueGapInput, gapSmall)), no, 0.8f);
        r.Add(lateStarter(r.Is(m_leagueGapInput, gapMedium)), maybe, 0.7f);
        r.Add(lateStarter(r.Is(m_leagueGapInput, gapLarge)), yes, 0.6f);
        // Must remain the last bid rule, at position 50, to match the last entry of kBidReasons.
        r.Add(R::And(r.Is(m_rivalsInput, m_rivalsSet), r.Is(m_starterInput, starter)), no, 0.9f);
    }
    // Whether a player goes on the list.
    {
        // The starter set comes from the finance system, which is not named here. Its refusal
        // still arrives, because the bid rule base, built before this one, has taken it over from
        // finance; building this block earlier would lose that.
        R r(m_transferListSystem, m_transferListOutput, {&m_needSystem, &m_generalSystem, &m_bidSystem});
        r.Add(r.Is(m_squadSizeInput, squadSmall), listNo, 0.6f);
        r.Add(r.Is(m_squadSizeInput, squadAverage), listMaybe, 0.6f);
        r.Add(r.Is(m_squadSizeInput, squadLarge), listYes, 0.8f);
        // These six weigh the player's age against the squad's. A player of the squad's own age
        // group is a candidate for the list (yes at 0.7), and one from the opposite group is kept
        // (no at 0.8). A middle-aged squad has no rule.
        r.Add(R::And(r.Is(m_squadAgeInput, squadYoung), r.Is(m_ageInput, ageYoung)), listYes, 0.7f);
        r.Add(R::And(r.Is(m_squadAgeInput, squadYoung), r.Is(m_ageInput, ageMiddle)), listMaybe, 0.7f);
        r.Add(R::And(r.Is(m_squadAgeInput, squadYoung), r.Is(m_ageInput, ageOld)), listNo, 0.8f);
        r.Add(R::And(r.Is(m_squadAgeInput, squadOld), r.Is(m_ageInput, ageYoung)), listNo, 0.8f);
        r.Add(R::And(r.Is(m_squadAgeInput, squadOld), r.Is(m_ageInput, ageMiddle)), listNo, 0.7f);
        r.Add(R::And(r.Is(m_squadAgeInput, squadOld), r.Is(m_ageInput, ageOld)), listYes, 0.7f);
        r.Add(R::And(r.Is(m_ageInput, ageYoung), r.Is(m_starterInput, starter)), listNo, 0.8f);
        r.Add(R::And(r.Is(m_ageInput, ageMiddle), r.Is(m_starterInput, starter->AddComplement())), listYes, 0.6f);
        r.Add(R::And(r.Is(m_ageInput, ageOld), r.Is(m_starterInput, starter->AddComplement())), listYes, 0.8f);
        r.Add(r.Is(m_sellerWealthInput, wealthLow), listYes, 0.8f);
        r.Add(r.Is(m_sellerWealthInput, wealthMedium), listMaybe, 0.7f);
        r.Add(r.Is(m_sellerWealthInput, wealthHigh), listNo, 0.7f);
        // A poor rating speaks for listing starters and reserves alike, slightly less for a
        // reserve (0.7 against 0.8), while a poor line counts only against a starter.
        r.Add(R::And(r.Is(m_starterInput, starter), r.Is(m_ratingVsTeamInput, ratingPoor)), listYes, 0.8f);
        r.Add(R::And(r.Is(m_starterInput, starter), r.Is(m_lineVsTeamInput, linePoor)), listYes, 0.7f);
        r.Add(R::And(r.Is(m_starterInput, starter->AddComplement()), r.Is(m_ratingVsTeamInput, ratingPoor)), listYes,
              0.7f);
        r.Add(r.Is(m_samePositionInput, samePoor), listNo, 0.6f);
        r.Add(r.Is(m_samePositionInput, sameOk), listMaybe, 0.6f);
        r.Add(r.Is(m_samePositionInput, sameGood), listYes, 0.8f);
        // The gap is tested only for starters: a small one makes the starter replaceable and
        // argues for listing, a big one argues against it.
        r.Add(R::And(r.Is(m_starterInput, starter), r.Is(m_starterGapInput, smallDiff)), listYes, 0.8f);
        r.Add(R::And(r.Is(m_starterInput, starter), r.Is(m_starterGapInput, mediumDiff)), listMaybe, 0.6f);
        r.Add(R::And(r.Is(m_starterInput, starter), r.Is(m_starterGapInput, bigDiff)), listNo, 0.8f);
    }
    // Only these four systems change modes; desire and finance keep the ones they were constructed
    // with. A new rule system has to be added here if it is to combine its rules in the same way.
    for (FuzzySystem* s : {&m_needSystem, &m_reserveNeedSystem, &m_bidSystem, &m_transferListSystem}) {
        s->m_ImplicationMode = 1;
        s->m_AggregationMode = 1;
    }
}
