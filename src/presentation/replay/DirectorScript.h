// The automatic replay's scripts: named actions (change idiom, state, speed
// or subject, choose a camera, change the focus), named conditions (time in
// the idiom or state, chance, speed, pass, the ball's place, events about to
// happen in the replay), the condition trees that guard actions, and the
// action lists of an idiom. Built from the state machine file once per
// match; every part is owned by the part above it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class XmlNode;

class DirectorAction {
public:
    virtual ~DirectorAction() = default;
    virtual void Execute() = 0;
};

class DirectorCondition {
public:
    virtual ~DirectorCondition() = default;
    virtual bool Evaluate() = 0;
};

// The action of the element's name (exact case); null for a name that is
// not an action, or an element that lacks what its action needs.
DirectorAction* CreateDirectorAction(const XmlNode* element);
bool IsDirectorActionName(const char* name);
bool IsDirectorConditionName(const char* name);
DirectorCondition* CreateDirectorCondition(const XmlNode* element);

// Compares measured OP parameter by the operator codes 0-4 (equal, greater,
// less, greater or equal, less or equal); any other operator is false.
bool DirectorCompare(int op, float measured, float parameter);
bool DirectorCompare(int op, std::int32_t measured, std::int32_t parameter);

// The once-only event conditions fire again after this.
void RearmDirectorConditions();

// Where the script being read came from, for its debug lines: a part that
// makes no object is named with the file and the idiom and left out.
struct DirectorScriptSource {
    const char* file = "";
    int idiom = 0;
    int problems = 0;
};
void DirectorScriptProblem(DirectorScriptSource* source, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

struct ConditionLeaf {
    bool negate = false;
    std::unique_ptr<DirectorCondition> condition;
    bool Evaluate() const;
};

class ConditionNode {
public:
    enum Kind : int { kCondition = 0, kOr = 1, kAnd = 2 };
    ConditionNode(const XmlNode* element, DirectorScriptSource* source);
    // Every leaf in document order, no short cuts: the own value, then each
    // child in turn, then or / and with the accumulated value (a node
    // without a leaf of its own counts false).
    bool Evaluate(bool accumulated) const;
    bool HasLeaf() const { return m_Leaf.condition != nullptr; }
    std::size_t ChildCount() const { return m_Children.size(); }

private:
    ConditionLeaf m_Leaf;
    std::vector<std::unique_ptr<ConditionNode>> m_Children;
    int m_Kind = kCondition;
};

class DirectorActionList;
class DirectorWhen;

class DirectorActionEntry {
public:
    // From an "ACTION" element; Valid() is false when it holds nothing.
    DirectorActionEntry(const XmlNode* element, DirectorScriptSource* source);
    ~DirectorActionEntry();
    bool Run();
    bool Valid() const { return m_pAction != nullptr || !m_Alternatives.empty(); }

private:
    std::unique_ptr<DirectorAction> m_pAction;
    std::vector<std::unique_ptr<DirectorWhen>> m_Alternatives;
};

class DirectorActionList {
public:
    DirectorActionList() = default;
    DirectorActionList(const XmlNode* element, DirectorScriptSource* source);
    ~DirectorActionList();
    DirectorActionList(const DirectorActionList&) = delete;
    DirectorActionList& operator=(const DirectorActionList&) = delete;
    // Every entry in order; true when any of them reported true.
    bool Run();
    std::size_t Count() const { return m_Entries.size(); }

private:
    std::vector<std::unique_ptr<DirectorActionEntry>> m_Entries;
};

class DirectorWhen {
public:
    DirectorWhen(const XmlNode* element, DirectorScriptSource* source);
    ~DirectorWhen();
    bool Run();
    bool Valid() const { return m_pCondition != nullptr && (m_pList != nullptr || m_pEntry != nullptr); }

private:
    std::unique_ptr<ConditionNode> m_pCondition;
    std::unique_ptr<DirectorActionList> m_pList;
    std::unique_ptr<DirectorActionEntry> m_pEntry;
};
