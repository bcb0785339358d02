/*
 * Turns crisp numbers into one crisp decision by fuzzy logic. Sets are read from XML, linked into
 * each variable in order of peak and given their feet only once the whole list is known. Terms
 * test an input against a set and chain through And and Or; a rule copies the head of such a chain
 * and scales its degree by a weight. The output methods then combine the rules and leave the
 * answer in the first rule's output. Terms, inputs and outputs are held by plain pointer, so they
 * must outlive the rules that use them.
 */
#include "career/Fuzzy.h"

#include "foundation/MathUtil.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

float FuzzyProduct(float a, float b) { return a * b; }
// Or adds the two degrees and stops at 1: 0.6 and 0.5 give 1, while 0.3 and 0.4 give 0.7.
float FuzzyBoundedSum(float a, float b) { return std::min(1.0f, a + b); }

// The "x" of a point element, as a float.
float PointValue(const XmlNode* point) {
    const XmlNode* x = point != nullptr ? point->GetAttribute("x") : nullptr;
    return x != nullptr ? x->AttributeFloatValue() : 0.0f;
}

// An attribute's value as a float (0 when absent).
float FloatAttribute(const XmlNode* node, const char* name) {
    const XmlNode* a = node->GetAttribute(name);
    return a != nullptr ? a->AttributeFloatValue() : 0.0f;
}

}  // namespace

// ---- variables

FuzzyNode* FuzzyVariable::FindSet(const char* name) const {
    for (FuzzyNode* s = m_pFirst; s != nullptr; s = s->m_pNext)
        if (s->m_Name == name) return s;
    return nullptr;
}

// Links the set before the first one with a greater peak: 20 added to 10 and 30 stops at 30 and
// goes between them. Only the links are kept here; the caller keeps ownership of the set.
void FuzzyVariable::AddSet(FuzzySet* set) {
    set->AttachToVariable(this);
    set->m_pPrevious = set->m_pNext = nullptr;
    FuzzyNode* last = nullptr;
    for (FuzzyNode* q = m_pFirst; q != nullptr; last = q, q = q->m_pNext) {
        if (q->Peak() > set->Peak() && (q == m_pFirst || q->m_pPrevious->Peak() < set->Peak())) {
            set->m_pNext = q;
            set->m_pPrevious = q->m_pPrevious;
            if (q->m_pPrevious != nullptr)
                q->m_pPrevious->m_pNext = set;
            else
                m_pFirst = set;
            q->m_pPrevious = set;
            return;
        }
    }
    set->m_pPrevious = last;
    if (last != nullptr)
        last->m_pNext = set;
    else
        m_pFirst = set;
}

// Must run after the last AddSet, because a neighbour's peak is a foot and a later insertion would
// change the neighbours.
bool FuzzyVariable::ResolveSets() {
    for (FuzzyNode* n = m_pFirst; n != nullptr; n = n->m_pNext) {
        // The cast holds because AddSet, which builds this list, takes nothing but a FuzzySet.
        auto* set = static_cast<FuzzySet*>(n);
        if (set->m_Dependent && set->m_Defined == 0.0f && !set->ResolveFromNeighbours()) return false;
        // Gaussian sets also have m_OwnFeet but use no feet, so the cast below leaves them out of
        // the test.
        for (int side = 0; side < 2 && set->m_OwnFeet; ++side)
            if (!set->HasFoot(side) && dynamic_cast<IndependentTriangularSet*>(set) != nullptr) return false;
    }
    return true;
}

// ---- nodes

void FuzzyNode::AttachToVariable(FuzzyVariable* variable) {
    // Stored before the sampling below, since GetMembership clamps x to this variable's range.
    m_pVariable = variable;
    if (m_pModifier == nullptr || variable == nullptr) return;
    const float lo = variable->m_Minimum, hi = variable->m_Maximum;
    // Written as a negation so that a NaN bound also returns here, as an empty range does.
    if (!(lo < hi)) return;
    const float step = (hi - lo) / 1000.0f;
    float total = 0.0f, area = 0.0f, moment = 0.0f;
    // A thousand steps; the count bounds a range too wide for its steps.
    float x = lo;
    for (int i = 0; i <= 1000 && x < hi; ++i, x += step) {
        const float m0 = GetMembership(x), m1 = GetMembership(x + 1.0f);
        total += m0;
        area += m0 * step + (m1 - m0) * step;
        moment += x * m0;
    }
    m_Area = area;
    // The centroid is the mean of the sampled x weighted by membership; a node that is 0 at every
    // sample gets 0 instead of a division by zero.
    m_Centroid = total != 0.0f ? moment / total : 0.0f;
}

float FuzzyNode::AreaTimesStrength(float strength) const {
    return m_pModifier != nullptr && m_pVariable != nullptr ? m_Area * strength : 0.0f;
}

float FuzzyNode::Centroid() const {
    return m_pModifier != nullptr && m_pVariable != nullptr && m_pParent != nullptr ? m_Centroid : 0.0f;
}

float FuzzyNode::GetMembership(float x) const {
    if (m_pVariable != nullptr) {
        // An input outside the range counts as the nearest end, so with a range of 0 to 100 an
        // input of 130 is tested as 100.
        if (x < m_pVariable->m_Minimum) x = m_pVariable->m_Minimum;
        if (x > m_pVariable->m_Maximum) x = m_pVariable->m_Maximum;
    }
    if (m_pParent != nullptr) {
        const float m = m_pParent->GetMembership(x);
        return m_pModifier != nullptr ? m_pModifier->Apply(m) : m;
    }
    return Membership(x);
}

// The child is owned by this node and samples its area and centroid once, here. The parent
// therefore needs its variable and its final shape first; later changes to the parent reach
// GetMembership but not those two values.
FuzzyNode* FuzzyNode::AddChild(std::unique_ptr<FuzzyModifier> modifier) {
    auto child = std::make_unique<FuzzyNode>();
    child->m_pParent = this;
    child->m_pModifier = std::move(modifier);
    FuzzyNode* raw = child.get();
    m_Children.push_back(std::move(child));
    // Comes after the parent and modifier are set, because the sampling evaluates the child
    // through both.
    raw->AttachToVariable(m_pVariable);
    return raw;
}

// ---- triangles

float FuzzySet::Foot(int side) const {
    const FuzzyNode* n = side == 0 ? m_pPrevious : m_pNext;
    // With no neighbour the foot falls on the peak itself, which Membership treats as a vertical
    // side for sets with their own feet.
    return n != nullptr ? n->Peak() : m_Peak;
}

// Falls in a straight line from 1 at the peak to 0 at the foot on the side of x. With a peak of 20
// and a right foot of 30, x = 25 gives 1 - 5/10 = 0.5.
float FuzzySet::Membership(float x) const {
    const float dx = x - m_Peak;
    if (dx == 0.0f) return 1.0f;
    const int side = dx < 0.0f ? 0 : 1;
    if (!m_OwnFeet && (side == 0 ? m_pPrevious : m_pNext) == nullptr) return 1.0f;  // a shoulder
    const float foot = Foot(side);
    if (foot == m_Peak) return 0.0f;  // a vertical side
    // On the left both differences are negative, so the quotient is positive on either side; past
    // the foot it exceeds 1 and the degree is cut to 0.
    const float degree = 1.0f - dx / (foot - m_Peak);
    return degree < 0.0f ? 0.0f : degree;
}

void FuzzySet::SetDependentPeak(float x) {
    m_Peak = x;
    m_Dependent = true;
    m_Resolved = false;
    MarkDefined();
}

// Expects the set to be linked and attached to its variable. An end set is treated as a triangle
// from its peak to its one neighbour plus a flat shoulder out to the end of the range.
bool FuzzySet::ResolveFromNeighbours() {
    m_Resolved = true;
    if (m_pPrevious == nullptr && m_pNext == nullptr) return false;
    if (m_pPrevious != nullptr && m_pNext != nullptr) {
        SetFeet(m_pPrevious->Peak(), m_pNext->Peak());
        ComputeCentroid();
    } else if (m_pPrevious == nullptr) {
        SetFeet(m_Peak, m_pNext->Peak());
        ComputeCentroid();
        // For a minimum of 0, a peak of 20 and a neighbour at 50, the triangle has area 15 and
        // centroid 30. The shoulder of 20 then moves the centroid by 10 to 20 and raises the area
        // to 35.
        const float shoulder = m_Peak - m_pVariable->m_Minimum;
        m_Centroid -= shoulder / 2.0f;
        m_Area += shoulder;
    } else {
        SetFeet(m_pPrevious->Peak(), m_Peak);
        ComputeCentroid();
        const float shoulder = m_pVariable->m_Maximum - m_Peak;
        m_Centroid += shoulder / 2.0f;
        m_Area += shoulder;
    }
    return true;
}

// Reads m_Peak, so the peak must be set first, and ComputeCentroid must follow to use the new
// middle. The height is 1, so the area is half the width.
void FuzzySet::SetFeet(float left, float right) {
    m_Width = right - left;
    m_HalfWidth = m_Width / 2.0f;
    m_Mid = left + m_HalfWidth;
    m_Symmetric = m_Mid == m_Peak;
    m_Area = m_HalfWidth;
    // Signed distance from peak to middle. Feet 0 and 50 with a peak of 10 give a middle of 25 and
    // a distance of 15, so ComputeCentroid answers 25 - 5 = 20, the mean of the three corners.
    m_D = m_Mid - m_Peak;
    m_D2 = m_D * m_D;
    m_PeakBelowMid = m_Peak < m_Mid;
}

bool IndependentTriangularSet::HasFoot(int side) const {
    // -1 is the mark for a foot not given, so it cannot serve as a real foot position.
    return (side == 0 ? m_LeftFoot : m_RightFoot) != -1.0f || FuzzySet::HasFoot(side);
}

float IndependentTriangularSet::Foot(int side) const {
    const float own = side == 0 ? m_LeftFoot : m_RightFoot;
    return own != -1.0f ? own : FuzzySet::Foot(side);
}

void IndependentTriangularSet::Define(float peak, float left, float right) {
    m_LeftFoot = left;
    m_RightFoot = right;
    m_Dependent = false;
    m_Resolved = false;
    m_Peak = peak;
    MarkDefined();
    // Foot may fall back on a neighbour's peak or on m_Peak, so the peak and both feet are stored
    // before this call and the set must already be linked if a foot is -1.
    SetFeet(Foot(0), Foot(1));
    ComputeCentroid();
}

float GaussianSet::Membership(float x) const {
    // A zero sigma would divide by zero below, so such a set answers 0 everywhere, its centre
    // included.
    if (m_Sigma == 0.0f) return 0.0f;
    const float d = x - m_Peak;
    // One sigma from the centre the exponent is -0.5, a degree of about 0.61.
    return MathUtil::FastExp(-(d * d) / (2.0f * m_Sigma * m_Sigma));
}

// ---- terms

FuzzyTerm* FuzzyTerm::Derive(FuzzyTerm& input, const FuzzyNode* set) {
    auto term = std::make_unique<FuzzyTerm>();
    term->m_Value = input.m_Value;
    term->m_pNext = input.m_pNext;
    term->m_Combine = input.m_Combine;
    // Shares the pointer to the original value, so a later Set on the input is seen by the terms
    // derived from it and no rule has to be rebuilt.
    term->m_pInput = input.m_pInput;
    term->m_pSet = set;
    FuzzyTerm* raw = term.get();
    input.m_Derived.push_back(std::move(term));
    return raw;
}

// Copies only the other term's own test and hangs the existing chain behind it, so a chain grows
// through the first argument: And(And(a, b), c) evaluates as c * (b * a). The result is owned by
// the first argument.
FuzzyTerm* FuzzyTerm::Joined(FuzzyTerm& term, FuzzyTerm& other, Combine combine) {
    auto joined = std::make_unique<FuzzyTerm>();
    joined->m_pSet = other.m_pSet;
    joined->m_Value = other.m_Value;
    joined->m_pInput = other.m_pInput;
    joined->m_Combine = combine;
    joined->m_pNext = &term;
    FuzzyTerm* raw = joined.get();
    term.m_Derived.push_back(std::move(joined));
    return raw;
}

FuzzyTerm* FuzzyTerm::And(FuzzyTerm& term, FuzzyTerm& other) { return Joined(term, other, FuzzyProduct); }
FuzzyTerm* FuzzyTerm::Or(FuzzyTerm& term, FuzzyTerm& other) { return Joined(term, other, FuzzyBoundedSum); }

float FuzzyTerm::Evaluate() const {
    // A term without a set, such as a plain input, passes its raw value on as the degree.
    if (m_pSet == nullptr) return m_Value;
    float degree = m_pSet->GetMembership(m_pInput != nullptr ? *m_pInput : m_Value);
    // The rest of the chain is evaluated first and then combined with this test: 0.6 here and 0.5
    // behind it give 0.3 for And and 1 for Or.
    if (m_pNext != nullptr && m_Combine != nullptr) degree = m_Combine(degree, m_pNext->Evaluate());
    return degree;
}

FuzzyOutput& FuzzyOutput::SetConsequent(const FuzzyNode* set) {
    // Stays pending after a rule is added, so following rules take the same consequent until
    // another is named.
    m_pPending = set;
    if (set != nullptr) m_pRange = set->m_pVariable;
    return *this;
}

// ---- rules and systems

float FuzzyRule::Degree() const {
    if (m_pSet == nullptr) return m_Value;
    float degree = m_pSet->GetMembership(m_pInput != nullptr ? *m_pInput : m_Value);
    if (m_pNext != nullptr && m_Combine != nullptr) degree = m_Combine(degree, m_pNext->Evaluate());
    return degree;
}

float FuzzyRule::ComputeStrength() const {
    const float v = Degree();
    // The threshold is compared before the weight is applied: a degree of 0.5 with weight 0.8
    // gives 0.4.
    return v < m_Threshold ? 0.0f : v * m_Weight;
}

FuzzySystem::FuzzySystem(unsigned capacity) : m_Capacity(std::min(capacity, 255u)) { m_Rules.reserve(m_Capacity); }

FuzzySystem::~FuzzySystem() = default;

// Only the first reason is printed. The flag is never cleared, so a later successful read does not
// bring the system back.
void FuzzySystem::Refuse(const char* why) {
    if (!m_Refused) kvoPrintf("FuzzySystem: %s; its decisions answer 0\n", why);
    m_Refused = true;
}

bool FuzzySystem::ReadFuzzySets(const char* fileName) {
    XmlFile file;
    file.Load(fileName);
    // The tree is needed only during this call, since the sets copy their names and numbers out of
    // it.
    return ReadFuzzySets(file.RootNode(), fileName);
}

bool FuzzySystem::ReadFuzzySets(const XmlNode* root, const char* fileName) {
    std::string why;
    if (root == nullptr) {
        why = std::string(fileName) + " is missing or damaged";
        Refuse(why.c_str());
        return false;
    }
    // Everything is built in these locals and moved into the system only when the whole file has
    // passed, so a refused file leaves no half-read variables behind.
    std::vector<std::unique_ptr<FuzzyVariable>> variables;
    std::vector<std::unique_ptr<FuzzyNode>> sets;
    for (const XmlNode* v = root->FirstChild(); v != nullptr && why.empty(); v = v->NextSibling()) {
        const std::string label = std::string(fileName) + " variable " + std::to_string(variables.size());
        const float lo = FloatAttribute(v, "minimum"), hi = FloatAttribute(v, "maximum");
        // Equal bounds are accepted; a bound that is not finite, reversed bounds or a 256th
        // variable in the file are not.
        if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi || variables.size() >= 255) {
            why = label + " has no usable range";
            break;
        }
        auto variable = std::make_unique<FuzzyVariable>(lo, hi);
        for (const XmlNode* s = v->FirstChild(); s != nullptr; s = s->NextSibling()) {
            const XmlNode* typeNode = s->GetAttribute("type");
            const char* type = typeNode != nullptr ? typeNode->AttributeValue() : nullptr;
            const XmlNode* first = s->FirstChild();
            const XmlNode* second = first != nullptr ? first->NextSibling() : nullptr;
            const XmlNode* third = second != nullptr ? second->NextSibling() : nullptr;
            std::unique_ptr<FuzzySet> set;
            if (type != nullptr && std::strcmp(type, "Triangular") == 0) {
                // This type looks for its first POINT by name, in any letter case, while the other
                // two take their children by position. If there is none, the peak is 0.
                const XmlNode* point = first;
                while (point != nullptr && (point->NodeName() == nullptr || strcasecmp(point->NodeName(), "POINT") != 0)) point = point->NextSibling();
                set = std::make_unique<FuzzySet>();
                set->SetDependentPeak(PointValue(point));
            } else if (type != nullptr && std::strcmp(type, "IndependentTriangular") == 0) {
                auto independent = std::make_unique<IndependentTriangularSet>();
                // The feet are set once the neighbours are known.
                independent->m_LeftFoot = PointValue(first);
                independent->m_Peak = PointValue(second);
                independent->m_RightFoot = PointValue(third);
                independent->MarkDefined();
                set = std::move(independent);
            } else if (type != nullptr && std::strcmp(type, "Gaussian") == 0) {
                auto gaussian = std::make_unique<GaussianSet>();
                gaussian->m_Peak = PointValue(first);
                // The second point lies one sigma from the centre: points 50 and 60 give a sigma
                // of 10.
                gaussian->m_Sigma = PointValue(second) - gaussian->m_Peak;
                gaussian->MarkDefined();
                set = std::move(gaussian);
            } else {
                why = label + " has a set of a type not known";
                break;
            }
            if (const XmlNode* name = s->GetAttribute("name"); name != nullptr && name->AttributeValue() != nullptr)
                set->m_Name = name->AttributeValue();
            // Checked before AddSet, whose ordering depends on comparing peaks and would not hold
            // with NaN.
            if (!std::isfinite(set->m_Peak)) {
                why = label + " has a set without a usable peak";
                break;
            }
            // The list keeps the raw pointer; moving the owner into the vector does not move the
            // set itself.
            variable->AddSet(set.get());
            sets.push_back(std::move(set));
        }
        if (why.empty() && !variable->ResolveSets()) why = label + " has a triangle without the neighbour it needs";
        // Independent triangles take their feet now that the list is whole.
        for (FuzzyNode* n = variable->m_pFirst; n != nullptr && why.empty(); n = n->m_pNext)
            if (auto* t = dynamic_cast<IndependentTriangularSet*>(n)) t->Define(t->m_Peak, t->m_LeftFoot, t->m_RightFoot);
        variables.push_back(std::move(variable));
    }
    if (!why.empty()) {
        Refuse(why.c_str());
        return false;
    }
    // Appends, so the variables of a second file are numbered after those of the first.
    for (auto& v : variables) m_Variables.push_back(std::move(v));
    for (auto& s : sets) m_Sets.push_back(std::move(s));
    return true;
}

// The rule's index is also its slot in the output's consequents, so an output needs room for the
// system's rule number, not just for its own rules: the third rule writes slot 2.
void FuzzySystem::AddWeightedRule(const FuzzyTerm& antecedent, FuzzyOutput& output, float weight) {
    const unsigned index = unsigned(m_Rules.size());
    if (index >= m_Capacity || index >= output.m_Consequents.size()) {
        Refuse("a rule past the system's capacity");
        return;
    }
    auto rule = std::make_unique<FuzzyRule>();
    rule->m_Index = index;
    rule->m_Value = antecedent.m_Value;
    rule->m_pSet = antecedent.m_pSet;
    rule->m_pNext = antecedent.m_pNext;
    rule->m_Combine = antecedent.m_Combine;
    rule->m_pInput = antecedent.m_pInput;
    rule->m_pOutput = &output;
    rule->m_Weight = weight;
    // Fixes the consequent for this rule, so naming another one later affects only the rules still
    // to come.
    output.m_Consequents[index] = output.m_pPending;
    m_Rules.push_back(std::move(rule));
}

// The result goes to the output of the first rule alone; without rules it is only returned.
float FuzzySystem::Store(float result) {
    if (!m_Rules.empty()) m_Rules[0]->m_pOutput->m_Result = result;
    return result;
}

template <bool kSum>
float FuzzySystem::Aggregate(bool& recompute, float x) {
    float acc = 0.0f;
    // Rules share a few consequents: each one's membership at x is taken once.
    const FuzzyNode* seen[4] = {};
    float seenMembership[4] = {};
    int seenCount = 0;
    for (auto& rule : m_Rules) {
        if (recompute) rule->m_Strength = rule->ComputeStrength();
        // A rule that does not fire adds nothing under either implication.
        if (rule->m_Strength == 0.0f) continue;
        const FuzzyNode* c = rule->Consequent();
        float m = 0.0f;
        int k = 0;
        while (k < seenCount && seen[k] != c) ++k;
        if (k < seenCount) {
            m = seenMembership[k];
        } else {
            m = c != nullptr ? c->GetMembership(x) : 0.0f;
            // A fifth distinct consequent is not remembered, only evaluated again for each rule
            // that uses it.
            if (seenCount < 4) {
                seen[seenCount] = c;
                seenMembership[seenCount++] = m;
            }
        }
        // With a membership of 0.5 and a strength of 0.4, mode 0 cuts to 0.4 and mode 1 scales to
        // 0.2.
        const float a = m_ImplicationMode == 0   ? std::min(m, rule->m_Strength)
                        : m_ImplicationMode == 1 ? m * rule->m_Strength
                                                 : 0.0f;
        acc = kSum ? acc + a : std::max(acc, a);
    }
    recompute = false;
    return acc;
}

float FuzzySystem::AggregateMax(bool& recompute, float x) { return Aggregate<false>(recompute, x); }
float FuzzySystem::AggregateSum(bool& recompute, float x) { return Aggregate<true>(recompute, x); }

// Answers the mean of x weighted by the aggregate. Samples at 0, 5 and 10 with heights 0, 0.5 and
// 0.5 give 7.5 / 1 = 7.5.
float FuzzySystem::CentroidOverRange(float step, float from, float to) {
    if (m_Refused || m_Rules.empty()) return Store(0.0f);
    bool recompute = true;
    float moment = 0.0f, total = 0.0f;
    // The count bounds a range too wide for its step (the market's widest
    // takes a thousand and one samples).
    int samples = 0;
    for (float x = from; x <= to && samples < 20000; x += step, ++samples) {
        const float mu = m_AggregationMode == 0   ? AggregateMax(recompute, x)
                         : m_AggregationMode == 1 ? AggregateSum(recompute, x)
                                                  : 0.0f;
        moment += x * mu;
        total += mu;
        // A step that is not positive, or too small to change x in float precision, would sample
        // the same point again, so one sample is enough.
        if (!(step > 0.0f) || x + step == x) break;
    }
    return Store(total != 0.0f ? moment / total : 0.0f);
}

float FuzzySystem::Defuzzify(float step) {
    // The test for no rules must come before the first rule is read. The range is that of the
    // variable last named through SetConsequent.
    if (m_Refused || m_Rules.empty() || m_Rules[0]->m_pOutput->m_pRange == nullptr) return Store(0.0f);
    const FuzzyVariable& range = *m_Rules[0]->m_pOutput->m_pRange;
    return CentroidOverRange(step, range.m_Minimum, range.m_Maximum);
}

// Needs no sampling: each consequent counts by area times strength. Weighted areas of 5 at
// centroid 20 and 5 at centroid 50 give 350 / 10 = 35.
float FuzzySystem::WeightedSetOutput() {
    if (m_Refused) return Store(0.0f);
    float numerator = 0.0f, denominator = 0.0f;
    for (auto& rule : m_Rules) {
        const FuzzyNode* c = rule->Consequent();
        if (c == nullptr) continue;
        const float a = c->AreaTimesStrength(rule->ComputeStrength());
        numerator += a * c->Centroid();
        denominator += a;
    }
    return Store(denominator != 0.0f ? numerator / denominator : 0.0f);
}

float FuzzySystem::WeightedAverageOutput(const FuzzyNode& set) {
    if (m_Refused || m_Rules.empty()) return Store(0.0f);
    // The first rule's function is applied to the strengths of all rules, so the consequents of
    // the others are not looked at.
    const auto* f = dynamic_cast<const FunctionNode*>(m_Rules[0]->Consequent());
    if (f == nullptr || f->m_Function == nullptr) return Store(0.0f);
    float numerator = 0.0f, denominator = 0.0f;
    for (auto& rule : m_Rules) {
        numerator += f->m_Function(rule->ComputeStrength()) * rule->m_Weight;
        denominator += rule->m_Weight;
    }
    if (denominator == 0.0f) return Store(0.0f);
    // The weighted mean is not the answer itself; the answer is its membership in the given set.
    return Store(set.GetMembership(numerator / denominator));
}
