// A small fuzzy-logic engine for the career's transfer decisions: linguistic
// variables with named fuzzy sets read from compiled XML files, crisp inputs
// tested against sets and combined into rule antecedents, weighted rules, and
// three ways of turning the fired rules into one crisp number.
//
// A fuzzy set file holds one root whose children are the variables (any
// element name; attributes "minimum" and "maximum"), each of whose children
// is one set (attributes "type" and "name", and "POINT"-like children with an
// attribute "x"): "Triangular" (one point: the peak of a triangle whose feet
// are the neighbouring sets' peaks), "IndependentTriangular" (three points:
// left foot, peak, right foot; -1 takes the neighbour's peak) and "Gaussian"
// (two points: the centre, and the centre plus sigma).
//
// A file whose sets cannot be resolved (a triangle with no neighbour on a
// side it needs, a set type not known, a range that is not a range) is
// refused as a whole: the system holds no variables and every output of it
// answers 0. So does a system given a rule past its capacity.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FuzzyNode;
class FuzzySet;
class XmlNode;

class FuzzyVariable {
public:
    FuzzyVariable(float minimum, float maximum) : m_Minimum(minimum), m_Maximum(maximum) {}

    // The set whose name equals name exactly, or null.
    FuzzyNode* FindSet(const char* name) const;
    // Attaches the set and inserts it into the list in ascending order of
    // peak (a set whose peak equals the one before goes to the end).
    void AddSet(FuzzySet* set);
    // Gives every dependent triangle its feet; false when one has no
    // neighbour on a side it needs, or an independent foot of -1 has none.
    bool ResolveSets();

    float m_Minimum, m_Maximum;
    FuzzyNode* m_pFirst = nullptr;
};

class FuzzyModifier {
public:
    virtual ~FuzzyModifier() = default;
    virtual float Apply(float degree) const = 0;
};

class ComplementModifier : public FuzzyModifier {
public:
    float Apply(float degree) const override { return 1.0f - degree; }
};

class FuzzyNode {
public:
    FuzzyNode() = default;
    FuzzyNode(const FuzzyNode&) = delete;
    FuzzyNode& operator=(const FuzzyNode&) = delete;
    virtual ~FuzzyNode() = default;

    // Stores the variable; a node with a modifier samples its area and
    // centroid over the variable's range.
    virtual void AttachToVariable(FuzzyVariable* variable);
    virtual float AreaTimesStrength(float strength) const;
    virtual float Centroid() const;
    void MarkDefined() { m_Defined = 0.0f; }
    virtual float Peak() const { return 0.0f; }
    virtual void SetPeak(float) {}
    // The node's own membership function.
    virtual float Membership(float x) const { (void)x; return 0.0f; }

    // The membership of x clamped to the variable's range; a modifier node
    // passes its parent's through its modifier.
    float GetMembership(float x) const;
    // A new child that applies the modifier to this node's membership.
    FuzzyNode* AddChild(std::unique_ptr<FuzzyModifier> modifier);
    // A new complement (1 - membership) of this node; each call makes one.
    FuzzyNode* AddComplement() { return AddChild(std::make_unique<ComplementModifier>()); }

    const FuzzyNode* m_pParent = nullptr;
    std::unique_ptr<FuzzyModifier> m_pModifier;
    std::string m_Name;
    float m_Peak = 0.0f;
    float m_Defined = -1.0f;  // -1 until the peak is given
    FuzzyVariable* m_pVariable = nullptr;
    bool m_OwnFeet = false;
    FuzzyNode* m_pPrevious = nullptr;
    FuzzyNode* m_pNext = nullptr;
    float m_Area = 0.0f;
    float m_Centroid = 0.0f;
    std::vector<std::unique_ptr<FuzzyNode>> m_Children;
};

// A triangle; a dependent one takes its feet from its neighbours' peaks and
// is a shoulder at either end of its variable.
class FuzzySet : public FuzzyNode {
public:
    float AreaTimesStrength(float strength) const override { return m_Area * strength; }
    float Centroid() const override { return m_Centroid; }
    float Peak() const override { return m_Peak; }
    void SetPeak(float peak) override { m_Peak = peak; }
    float Membership(float x) const override;

    // Whether the set has a foot on a side (0 left, 1 right), and where.
    virtual bool HasFoot(int side) const { return (side == 0 ? m_pPrevious : m_pNext) != nullptr; }
    virtual float Foot(int side) const;

    void SetDependentPeak(float x);
    // Feet from the neighbours (shoulders at the ends); false when a side
    // the set needs has no neighbour.
    bool ResolveFromNeighbours();
    void SetFeet(float left, float right);
    void ComputeCentroid() { m_Centroid = m_Symmetric ? m_Peak : m_Mid - m_D / 3.0f; }

    float m_HalfWidth = 0.0f, m_Width = 0.0f;
    bool m_Symmetric = false, m_PeakBelowMid = false;
    float m_D = 0.0f, m_D2 = 0.0f, m_Mid = 0.0f;
    bool m_Resolved = false, m_Dependent = false;
};

class IndependentTriangularSet : public FuzzySet {
public:
    IndependentTriangularSet() { m_OwnFeet = true; }
    bool HasFoot(int side) const override;
    float Foot(int side) const override;
    // Left foot, peak, right foot (-1: the neighbour's peak).
    void Define(float peak, float left, float right);

    float m_LeftFoot = -1.0f, m_RightFoot = -1.0f;
};

class GaussianSet : public FuzzySet {
public:
    GaussianSet() { m_OwnFeet = true; }
    float AreaTimesStrength(float) const override { return 0.0f; }
    float Centroid() const override { return m_Peak; }
    float Membership(float x) const override;

    float m_Sigma = 0.0f;
};

// A crisp value: membership 1 at exactly that value.
class SingletonNode : public FuzzyNode {
public:
    explicit SingletonNode(float value) { m_Peak = value; MarkDefined(); }
    float Membership(float x) const override { return x == m_Peak ? 1.0f : 0.0f; }
};

// A consequent whose function the weighted-average output applies to the
// rules' strengths.
class FunctionNode : public FuzzyNode {
public:
    using Function = float (*)(float);
    explicit FunctionNode(Function f) : m_Function(f) {}
    Function m_Function;
};

// An antecedent term, also a crisp input (a term that tests its own value).
class FuzzyTerm {
public:
    using Combine = float (*)(float, float);
    FuzzyTerm() : m_pInput(&m_Value) {}
    FuzzyTerm(const FuzzyTerm&) = delete;
    FuzzyTerm& operator=(const FuzzyTerm&) = delete;

    // The input tested against the set.
    static FuzzyTerm* Derive(FuzzyTerm& input, const FuzzyNode* set);
    // The other term's test times (And) or bounded-plus (Or) this one's.
    static FuzzyTerm* And(FuzzyTerm& term, FuzzyTerm& other);
    static FuzzyTerm* Or(FuzzyTerm& term, FuzzyTerm& other);
    float Evaluate() const;
    void Set(float value) { m_Value = value; }

    float m_Value = 0.0f;
    const FuzzyNode* m_pSet = nullptr;
    const FuzzyTerm* m_pNext = nullptr;
    Combine m_Combine = nullptr;
    const float* m_pInput;
    std::vector<std::unique_ptr<FuzzyTerm>> m_Derived;

private:
    static FuzzyTerm* Joined(FuzzyTerm& term, FuzzyTerm& other, Combine combine);
};

class FuzzyOutput {
public:
    explicit FuzzyOutput(unsigned capacity) : m_Consequents(capacity, nullptr) {}
    // Names the consequent of the next rule.
    FuzzyOutput& SetConsequent(const FuzzyNode* set);

    float m_Result = 0.0f;
    const FuzzyNode* m_pPending = nullptr;
    std::vector<const FuzzyNode*> m_Consequents;
    const FuzzyVariable* m_pRange = nullptr;
};

struct FuzzyRule {
    unsigned m_Index = 0;
    // A private copy of the antecedent (its lists stay with the original).
    float m_Value = 0.0f;
    const FuzzyNode* m_pSet = nullptr;
    const FuzzyTerm* m_pNext = nullptr;
    FuzzyTerm::Combine m_Combine = nullptr;
    const float* m_pInput = nullptr;
    FuzzyOutput* m_pOutput = nullptr;
    float m_Strength = 0.0f;
    float m_Threshold = 0.0f;
    float m_Weight = 1.0f;

    float Degree() const;
    float ComputeStrength() const;
    const FuzzyNode* Consequent() const { return m_pOutput->m_Consequents[m_Index]; }
};

class FuzzySystem {
public:
    explicit FuzzySystem(unsigned capacity);
    FuzzySystem(const FuzzySystem&) = delete;
    FuzzySystem& operator=(const FuzzySystem&) = delete;
    ~FuzzySystem();

    // Reads a fuzzy set file by name; false (the system refused) when it is
    // missing or its sets cannot be used.
    bool ReadFuzzySets(const char* fileName);
    // The same from a file's root node.
    bool ReadFuzzySets(const XmlNode* root, const char* fileName);
    // The variable at a position in the file, or null.
    FuzzyVariable* GetVariable(unsigned index) const {
        return index < m_Variables.size() ? m_Variables[index].get() : nullptr;
    }
    unsigned GetVariableCount() const { return unsigned(m_Variables.size()); }
    // A set made by the owner, kept and deleted by the system.
    template <class T, class... A>
    T* MakeSet(A&&... args) {
        auto set = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = set.get();
        m_Sets.push_back(std::move(set));
        return raw;
    }

    void AddRule(const FuzzyTerm& antecedent, FuzzyOutput& output) { AddWeightedRule(antecedent, output, 1.0f); }
    void AddWeightedRule(const FuzzyTerm& antecedent, FuzzyOutput& output, float weight);
    // Refuses the system: every output answers 0 from now on.
    void Refuse(const char* why);
    bool IsRefused() const { return m_Refused; }

    float Defuzzify(float step);
    float CentroidOverRange(float step, float from, float to);
    float WeightedSetOutput();
    float WeightedAverageOutput(const FuzzyNode& set);
    float AggregateMax(bool& recompute, float x);
    float AggregateSum(bool& recompute, float x);

    unsigned GetRuleCount() const { return unsigned(m_Rules.size()); }
    const FuzzyRule& GetRule(unsigned i) const { return *m_Rules[i]; }

    int m_ImplicationMode = 0;  // 0 minimum, 1 product
    int m_AggregationMode = 0;  // 0 maximum, 1 sum

private:
    float Store(float result);
    template <bool kSum>
    float Aggregate(bool& recompute, float x);

    unsigned m_Capacity;
    std::vector<std::unique_ptr<FuzzyRule>> m_Rules;
    std::vector<std::unique_ptr<FuzzyVariable>> m_Variables;
    std::vector<std::unique_ptr<FuzzyNode>> m_Sets;
    bool m_Refused = false;
};
