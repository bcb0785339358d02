/*
 * Turns requests to speak into single recorded lines, spaced so that the same words do not return
 * too soon. Read builds the bank from XML, FillSide then picks out the two sides' team and name
 * lines, and the Commentary functions queue requests on the installed bank. A request names either
 * a fixed line or a group, and a group's line is picked only when NextLine takes the entry out.
 * NextLine then calls OnLineChosen, which reports the line to the network sender and updates the
 * hold counters that later choices consult. Queue entries, link sets, team lines and names are raw
 * pointers into the bank's storage, so Clear resets them all together.
 */
#include "sound/commentary/SpeechBank.h"

#include "foundation/MathUtil.h"
#include "foundation/XmlFile.h"
#include "match/MatchQuery.h"
#include "platform/kernel/Kernel.h"
#include "render/PresentationRandom.h"
#include "sound/SoundSample.h"
#include "sound/commentary/CommentaryModule.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

std::uint8_t SpeechErrorCode = 0;

namespace {

SpeechBank* s_pSpeechBank = nullptr;
SpeechBank::NetworkSender s_SpeechSender = nullptr;
SpeechBank::LineObserver s_SpeechObserver = nullptr;
// Drives Roll, Chance and the last-resort pick of a never-silent group, apart from the state
// SpeechDraw uses. The fixed start gives the same sequence on each run until SetRollSeed is
// called.
std::uint32_t s_RollState = 0x2545F491u;
int s_SpeechLanguageCode = 0;
// Shared by every queue. Entries are stamped and aged with the same clock, so changing it while
// entries wait makes their ages meaningless.
SpeechQueue::Clock s_SpeechClock = &MatchQuery::GetMatchTime;
const std::string kNoSpeechText;

bool SpeechIs(const XmlNode* node, const char* name) {
    return node && node->NodeName() && strcasecmp(node->NodeName(), name) == 0;
}

// An attribute as an unsigned number within [0, limit]; false when absent,
// not a number or out of range.
bool SpeechNumber(const XmlNode* node, const char* name, unsigned long long limit, unsigned long long& out) {
    const char* text = SoundXml::Attribute(node, name);
    if (!text || !*text) return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    // The minus test is needed because strtoull accepts a sign and wraps the value. A number too
    // long for 64 bits comes back as the largest value and fails the limit test, given the limits
    // used here.
    if (*end || text[0] == '-' || v > limit) return false;
    out = v;
    return true;
}

// Advances the roll's state and gives u in [0, 1).
float SpeechUnit() {
    s_RollState = s_RollState * 1664525u + 1013904223u;
    // The low 23 bits become the mantissa of a float whose exponent stands for 1.0, giving a value
    // in [1, 2). Subtracting 1 leaves [0, 1), so u times n, cut to an integer, can serve as an
    // index for small n.
    const std::uint32_t bits = 0x3F800000u | (s_RollState & 0x7FFFFFu);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f - 1.0f;
}

// The commentator's draws: the presentation's generator, or a state of its
// own once a match seeds it, so that what is said never moves the cameras'
// and the crowd's draws.
bool s_OwnDraws = false;
std::uint32_t s_DrawState = 0;
std::uint32_t SpeechDraw(std::uint32_t n) {
    return s_OwnDraws ? MathUtil::IntFastRand(s_DrawState, n) : PresentationRandom::IntFastRand(n);
}

// Stops at zero; without the test an unsigned hold would wrap to 65535 and silence the line for a
// very long time.
void CountDown(std::uint16_t& hold) {
    if (hold) --hold;
}

}  // namespace

// ---------------------------------------------------------------- the queue

void SpeechQueue::SetClock(Clock clock) { s_SpeechClock = clock ? clock : &MatchQuery::GetMatchTime; }

// Stamps the entry with the queue's current rule, urgency, lifetime and chain mode, so those must
// be set before the call. Values the caller put in these fields are overwritten.
void SpeechQueue::Add(SpeechQueueEntry entry) {
    entry.rule = m_Rule;
    entry.urgent = m_Urgent;
    // An urgent entry lives half a second whatever lifetime was set.
    entry.lifetime = m_Urgent ? 0.5f : m_Lifetime;
    entry.continuation = m_ChainMode == 1 ? 1 : 0;
    // The first entry after BeginChain is the chain's head and is not marked as a continuation.
    // The mode then moves to 1, so the entries after it are marked until EndChains.
    if (m_ChainMode == 0) m_ChainMode = 1;
    entry.timeStamp = s_SpeechClock();
    if (m_Count >= kSlots) {
        // On a full ring an urgent entry gives way, while an ordinary one clears the waiting
        // entries to make room.
        if (entry.urgent) return;
        Cut(false);
        if (m_Count >= kSlots) return;  // the whole ring is one chain
    }
    m_Ring[(m_Head + m_Count) % kSlots] = entry;
    ++m_Count;
}

void SpeechQueue::Cut(bool all) {
    if (all) {
        m_Head = 0;
        m_Count = 0;
        return;
    }
    // Continuations at the front mean that their head has already been taken out, so they are the
    // rest of a chain in progress and stay. Everything from the first other entry on goes; when
    // the front entry is not a continuation, the whole queue is emptied.
    int keep = 0;
    while (keep < m_Count && At(keep).continuation) ++keep;
    m_Count = keep;
}

// The result points to the queue's single m_Popped copy, which the next Pop overwrites, also one
// made through DropChain. Copy what must outlive that.
SpeechQueueEntry* SpeechQueue::Pop() {
    if (m_Count == 0) return nullptr;
    m_Popped = m_Ring[m_Head];
    m_Head = (m_Head + 1) % kSlots;
    --m_Count;
    return &m_Popped;
}

// Removes the continuations now at the front, so it must be called just after their head was
// popped.
void SpeechQueue::DropChain() {
    while (m_Count > 0 && m_Ring[m_Head].continuation) Pop();
}

SpeechLine* SpeechQueue::NextLine(SpeechQueueEntry* chosen) {
    const float now = s_SpeechClock();
    SpeechQueueEntry* e = nullptr;
    for (;;) {
        e = Pop();
        if (!e) return nullptr;
        // An urgent entry is also stale as soon as anything waits behind it. For example, an
        // urgent entry stamped 10.0 is dropped at 10.6, or at 10.1 if another entry has followed
        // it.
        const bool stale = (e->urgent && m_Count > 0) || now - e->timeStamp > e->lifetime;
        // A continuation is said however old it is, so a chain once begun is not broken by age. A
        // stale head takes its whole chain with it.
        if (!stale || e->continuation) break;
        DropChain();
    }
    if (chosen) *chosen = *e;
    // A fixed line is said without asking its holds; they count only when a line is chosen from a
    // group.
    if (e->line) {
        m_pBank->OnLineChosen(e->line, e->group);
        return e->line;
    }
    SpeechGroup* group = e->group;
    SpeechLine* line = m_pBank->ChooseLine(group);
    // The alternative gets its turn when the group has no free line, and otherwise on draws 81 to
    // 99, about 19 times in 100. If the alternative has no line either, the group's own line is
    // kept.
    if ((!line || SpeechDraw(100) >= 81) && e->alternative) {
        if (SpeechLine* other = m_pBank->ChooseLine(e->alternative)) {
            line = other;
            group = e->alternative;
        }
    }
    if (!line) {
        // The continuations were meant to follow this line, so they are not said without it.
        DropChain();
        return nullptr;
    }
    // The caller must see the group the line really came from, which may be the alternative.
    if (chosen) chosen->group = group;
    m_pBank->OnLineChosen(line, group);
    return line;
}

// ----------------------------------------------------------------- the bank

SpeechBank::SpeechBank() : m_Queue(this) {}

SpeechBank::~SpeechBank() {
    // Uninstalls itself first, so that Get does not return a destroyed bank. Install takes no
    // ownership; the bank's owner deletes it.
    if (s_pSpeechBank == this) s_pSpeechBank = nullptr;
    Clear();
}

SpeechBank* SpeechBank::Get() { return s_pSpeechBank; }
void SpeechBank::Install(SpeechBank* bank) { s_pSpeechBank = bank; }
void SpeechBank::SetNetworkSender(NetworkSender sender) { s_SpeechSender = sender; }
void SpeechBank::SetLineObserver(LineObserver observer) { s_SpeechObserver = observer; }
SpeechBank::LineObserver SpeechBank::GetLineObserver() { return s_SpeechObserver; }

void SpeechBank::Clear() {
    for (int i = 0; i < m_LinkSetCount; ++i) delete[] m_pLinkSets[i].members;
    delete[] m_pLinkSets;
    delete[] m_pLines;
    delete[] m_pGroups;
    m_pLinkSets = nullptr;
    m_pLines = nullptr;
    m_pGroups = nullptr;
    m_LinkSetCount = m_LineCount = m_GroupCount = 0;
    m_Texts.clear();
    m_NameLines.clear();
    m_NameTexts.clear();
    m_Teams.clear();
    m_Players.clear();
    m_PackSize = 0;
    std::memset(m_TeamLines, 0, sizeof m_TeamLines);
    for (auto& side : m_Names)
        for (Name& n : side) n = Name{};
    // Waiting entries point into the arrays just deleted, so none may survive.
    m_Queue.Cut(true);
}

// Works in two passes. The first gathers groups and name lines in vectors, because the fixed
// arrays can be sized only once the highest id and the line total are known. The second resolves
// link sets against the finished line array, so those elements may stand anywhere in the file.
void SpeechBank::Read(const XmlNode* root) {
    Clear();
    struct ReadLine {
        SpeechLine line;
        std::string text;
    };
    struct ReadGroup {
        unsigned id = 0, netId = 0, kind = 0;
        std::vector<ReadLine> lines;
    };
    std::vector<ReadGroup> groups;
    std::vector<ReadLine> names;
    unsigned maxId = 0;
    std::size_t total = 0;
    // One LINE element; false (with a debug line) when it is refused.
    auto readLine = [](const XmlNode* c, ReadLine& out) {
        unsigned long long sample = 0, offset = 0, size = 0;
        // Both numbers are at most 32 bits wide and are added in 64, so the sum cannot wrap before
        // it is compared.
        if (!SpeechNumber(c, "SAMPLE", 0xFFFF, sample) || !SpeechNumber(c, "OFFSET", 0xFFFFFFFFull, offset) ||
            !SpeechNumber(c, "SIZE", 0xFFFFFFFFull, size) || offset + size > 0xFFFFFFFFull) {
            kvoPrintf("Commentary: a line without a sample id, or past 32 bits, is dropped\n");
            return false;
        }
        out.line.sampleId = std::uint16_t(sample);
        out.line.offset = std::uint32_t(offset);
        out.line.size = std::uint32_t(size);
        const char* text = SoundXml::Attribute(c, "TEXT");
        out.text = text ? text : "";
        return true;
    };
    for (const XmlNode* c = root ? root->FirstChild() : nullptr; c; c = c->NextSibling()) {
        unsigned long long v = 0;
        if (SpeechIs(c, "MiniPak")) {
            if (SpeechNumber(c, "Size", 0xFFFFFFFFull, v)) m_PackSize = std::uint32_t(v);
        } else if (SpeechIs(c, "GROUP")) {
            ReadGroup g;
            unsigned long long net = 0, kind = 0;
            if (!SpeechNumber(c, "ID", 0xFFFF, v) || v == 0) {
                kvoPrintf("Commentary: a group without an id (1-65535) is dropped\n");
                continue;
            }
            g.id = unsigned(v);
            // Only accepted groups are compared, so a group dropped for another reason does not
            // block a later one with the same id.
            if (std::any_of(groups.begin(), groups.end(), [&](const ReadGroup& o) { return o.id == g.id; })) {
                kvoPrintf("Commentary: group %u is given twice; the second is dropped\n", g.id);
                continue;
            }
            if (!SpeechNumber(c, "KIND", 15, kind)) {
                kvoPrintf("Commentary: group %u has no kind 0-15; dropped\n", g.id);
                continue;
            }
            g.kind = unsigned(kind);
            g.netId = SpeechNumber(c, "NETID", 0xFFFF, net) ? unsigned(net) : g.id;
            bool refused = false;
            for (const XmlNode* l = c->FirstChild(); l && !refused; l = l->NextSibling()) {
                if (!SpeechIs(l, "LINE")) continue;
                ReadLine line;
                if (!readLine(l, line)) continue;
                // The count must fit the low eight bits of the group's info field. The 256th line
                // refuses the whole group rather than cutting it short.
                if (g.lines.size() == kMaxGroupLines) {
                    kvoPrintf("Commentary: group %u has more than %d lines; dropped\n", g.id, kMaxGroupLines);
                    refused = true;
                }
                g.lines.push_back(line);
            }
            if (refused) continue;
            // Line indices and the line count are 16 bits wide, so the total over all groups is
            // limited too.
            if (total + g.lines.size() > 0xFFFF) {
                kvoPrintf("Commentary: group %u passes the bank's 65,535 lines; dropped\n", g.id);
                continue;
            }
            total += g.lines.size();
            maxId = std::max(maxId, g.id);
            groups.push_back(std::move(g));
        } else if (SpeechIs(c, "NAMES")) {
            for (const XmlNode* l = c->FirstChild(); l; l = l->NextSibling()) {
                ReadLine line;
                if (SpeechIs(l, "LINE") && readLine(l, line) && names.size() < 0xFFFF) names.push_back(line);
            }
        }
    }
    // The array reaches up to the highest id, not the number of groups. With ids 1 and 5 there are
    // five slots, and 2 to 4 stay empty with a count of 0.
    m_GroupCount = std::uint16_t(maxId);
    m_LineCount = std::uint16_t(total);
    m_pGroups = new SpeechGroup[m_GroupCount ? m_GroupCount : 1];
    m_pLines = new SpeechLine[m_LineCount ? m_LineCount : 1];
    m_Texts.resize(total);
    std::uint16_t next = 0;
    for (const ReadGroup& g : groups) {
        // Group n sits at index n - 1, and its lines lie together from first on. GetGroup, GetLine
        // and GroupOf all depend on this layout.
        SpeechGroup& out = m_pGroups[g.id - 1];
        out.first = next;
        out.networkId = std::uint16_t(g.netId);
        // Three lines of kind 1 give 0x1003, which Count and Kind take apart again.
        out.info = std::uint16_t(g.lines.size() | (g.kind << 12));
        for (const ReadLine& l : g.lines) {
            m_pLines[next] = l.line;
            m_Texts[next] = l.text;
            ++next;
        }
    }
    // FindSample hands out pointers into m_NameLines. All name lines are added here, before
    // FillSide takes any; adding one later could move the vector and leave those pointers
    // dangling.
    for (const ReadLine& l : names) {
        m_NameLines.push_back(l.line);
        m_NameTexts.push_back(l.text);
    }
    // The link sets, the teams and the players name what is read above.
    std::vector<std::vector<SpeechLine*>> sets;
    for (const XmlNode* c = root ? root->FirstChild() : nullptr; c; c = c->NextSibling()) {
        unsigned long long v = 0;
        if (SpeechIs(c, "LINKSET")) {
            std::vector<SpeechLine*> members;
            for (const XmlNode* m = c->FirstChild(); m; m = m->NextSibling()) {
                if (!SpeechIs(m, "MEMBER")) continue;
                if (!SpeechNumber(m, "SAMPLE", 0xFFFF, v)) {
                    kvoPrintf("Commentary: a link set's member without a sample id is dropped\n");
                    continue;
                }
                bool found = false;
                // One sample may occur in several groups as separate lines with their own holds.
                // All of them join the set, which is how saying one can hold back the others. The
                // limit of 255 comes from the set's 8-bit count.
                for (int i = 0; i < m_LineCount; ++i)
                    if (m_pLines[i].sampleId == v && members.size() < 255) {
                        members.push_back(&m_pLines[i]);
                        found = true;
                    }
                if (!found) kvoPrintf("Commentary: a link set names sample %u, which no group has\n", unsigned(v));
            }
            if (!members.empty() && sets.size() < 0xFFFF) sets.push_back(std::move(members));
        } else if (SpeechIs(c, "TEAM") || SpeechIs(c, "PLAYER")) {
            const bool team = SpeechIs(c, "TEAM");
            if (!SpeechNumber(c, "ID", 0x7FFF, v)) {
                kvoPrintf("Commentary: a %s entry without an id is dropped\n", team ? "team" : "player");
                continue;
            }
            const auto id = std::int16_t(v);
            const bool twice = team ? std::any_of(m_Teams.begin(), m_Teams.end(), [&](const TeamEntry& t) { return t.id == id; })
                                    : std::any_of(m_Players.begin(), m_Players.end(),
                                                  [&](const PlayerEntry& p) { return p.id == id; });
            if (twice) {
                kvoPrintf("Commentary: %s %d is given twice; the second is dropped\n", team ? "team" : "player", int(id));
                continue;
            }
            static const char* const kTeamKeys[kTeamLines] = {"LINE0", "LINE1", "LINE2", "LINE3"};
            static const char* const kNameKeys[2] = {"NAME0", "NAME1"};
            const int keys = team ? kTeamLines : 2;
            std::uint16_t samples[kTeamLines] = {};
            for (int k = 0; k < keys; ++k) {
                unsigned long long s = 0;
                // Sample 0 stands for no recording here; FillSide and NameLine turn it into a null
                // line.
                samples[k] = SpeechNumber(c, team ? kTeamKeys[k] : kNameKeys[k], 0xFFFF, s) ? std::uint16_t(s) : 0;
            }
            if (team) {
                TeamEntry t;
                t.id = id;
                std::memcpy(t.lines, samples, sizeof t.lines);
                m_Teams.push_back(t);
            } else {
                PlayerEntry p;
                p.id = id;
                p.names[0] = samples[0];
                p.names[1] = samples[1];
                m_Players.push_back(p);
            }
        }
    }
    m_LinkSetCount = std::uint16_t(sets.size());
    m_pLinkSets = new SpeechLinkSet[m_LinkSetCount ? m_LinkSetCount : 1];
    for (std::size_t i = 0; i < sets.size(); ++i) {
        m_pLinkSets[i].count = std::uint8_t(sets[i].size());
        m_pLinkSets[i].members = new SpeechLine*[sets[i].size()];
        std::copy(sets[i].begin(), sets[i].end(), m_pLinkSets[i].members);
    }
}

SpeechGroup* SpeechBank::GetGroup(int id) {
    // Id 0 wraps to 65535, which is never below the 16-bit count, so one comparison rejects both
    // it and ids just past the end. A known but empty id also returns null, without an error code.
    if (std::uint16_t(id - 1) >= m_GroupCount) {
        SpeechErrorCode = 2;
        return nullptr;
    }
    SpeechGroup* g = &m_pGroups[std::uint16_t(id - 1)];
    return g->Count() ? g : nullptr;
}

SpeechLine* SpeechBank::GetLine(const SpeechGroup* group, int index) {
    if (!group || !group->Count() || index < 0 || index >= group->Count() || group->first + index >= m_LineCount)
        return nullptr;
    return &m_pLines[group->first + index];
}

SpeechLine* SpeechBank::FindLine(const SpeechGroup* group, int sampleId) {
    for (int i = 0; group && i < group->Count(); ++i)
        if (SpeechLine* l = GetLine(group, i); l && l->sampleId == sampleId) return l;
    return nullptr;
}

// Group lines are searched before name lines, so a sample present in both resolves to the group's
// line.
SpeechLine* SpeechBank::FindSample(int sampleId) {
    for (int i = 0; i < m_LineCount; ++i)
        if (m_pLines[i].sampleId == sampleId) return &m_pLines[i];
    for (SpeechLine& l : m_NameLines)
        if (l.sampleId == sampleId) return &l;
    return nullptr;
}

// Finds the group by the range its line index falls in. Name lines live in a separate vector,
// outside that array, and give null.
SpeechGroup* SpeechBank::GroupOf(const SpeechLine* line) {
    if (!line || line < m_pLines || line >= m_pLines + m_LineCount) return nullptr;
    const auto index = int(line - m_pLines);
    for (int i = 0; i < m_GroupCount; ++i) {
        SpeechGroup& g = m_pGroups[i];
        if (g.Count() && index >= g.first && index < g.first + g.Count()) return &g;
    }
    return nullptr;
}

int SpeechBank::IdOf(const SpeechGroup* group) const {
    return group && group >= m_pGroups && group < m_pGroups + m_GroupCount ? int(group - m_pGroups) + 1 : 0;
}

const std::string& SpeechBank::TextOf(const SpeechLine* line) const {
    if (line && line >= m_pLines && line < m_pLines + m_LineCount) return m_Texts[std::size_t(line - m_pLines)];
    if (!m_NameLines.empty() && line >= m_NameLines.data() && line < m_NameLines.data() + m_NameLines.size())
        return m_NameTexts[std::size_t(line - m_NameLines.data())];
    return kNoSpeechText;
}

int SpeechBank::PlayerOf(const SpeechLine* line) const {
    if (!line) return -1;
    for (const PlayerEntry& p : m_Players)
        if (p.names[0] == line->sampleId || p.names[1] == line->sampleId) return p.id;
    return -1;
}

// Draws evenly among the lines with neither hold. When all are held, each failed call lowers the
// holds by one, so asking again eventually frees a line. The caller reports the line through
// OnLineChosen; nothing is marked as said here.
SpeechLine* SpeechBank::ChooseLine(SpeechGroup* group) {
    if (!group || !group->Count()) return nullptr;
    const int count = group->Count();
    SpeechLine* candidates[kMaxGroupLines];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (group->first + i >= m_LineCount) {
            SpeechErrorCode = 4;
            return nullptr;
        }
        SpeechLine& l = m_pLines[group->first + i];
        if (l.repeatHold == 0 && l.linkHold == 0) candidates[n++] = &l;
    }
    if (n) return candidates[SpeechDraw(std::uint32_t(n))];
    for (int i = 0; i < count; ++i) {
        CountDown(m_pLines[group->first + i].repeatHold);
        CountDown(m_pLines[group->first + i].linkHold);
    }
    // A never-silent group repeats a held line rather than say nothing. This pick uses the roll's
    // state, not SpeechDraw.
    if (group->Kind() == kSpeechNeverSilent) return &m_pLines[group->first + int(SpeechUnit() * float(count))];
    return nullptr;
}

bool SpeechBank::IsLineAvailable(const SpeechGroup* group, int index) {
    if (!group || !group->Count() || index < 0 || index >= group->Count()) return false;
    if (group->Kind() == kSpeechAlways) return true;
    const SpeechLine* l = GetLine(group, index);
    if (!l || l->repeatHold || l->linkHold) return false;
    // A rare line passes on one draw in four, so asking twice may give two answers, and each such
    // question advances the generator.
    return group->Kind() != kSpeechRare || SpeechDraw(4) == 1;
}

// In a rare group each free line gets its own draw, so the chance rises with their number: 25% for
// one free line, about 44% for two.
bool SpeechBank::IsGroupAvailable(const SpeechGroup* group) {
    if (!group || !group->Count()) return false;
    if (group->Kind() == kSpeechAlways) return true;
    for (int i = 0; i < group->Count(); ++i)
        if (IsLineAvailable(group, i)) return true;
    return false;
}

void SpeechBank::OnLineChosen(SpeechLine* line, SpeechGroup* group) {
    if (!m_pGroups) {
        SpeechErrorCode = 2;
        return;
    }
    // The line is sent before the group test, so team lines and names, which have no group, are
    // sent as well, with 0xFFFF as the group's id.
    if (s_SpeechSender && line) s_SpeechSender(line->sampleId, group ? group->networkId : 0xFFFF);
    if (!group) return;
    if (!line || !group->Count()) {
        SpeechErrorCode = 2;
        return;
    }
    // Must come before the link sets: it lowers link holds in the group, and would otherwise at
    // once take one off the 5 set below.
    UpdateHolds(group, line);
    for (int s = 0; s < m_LinkSetCount; ++s) {
        SpeechLinkSet& set = m_pLinkSets[s];
        const bool member = std::find(set.members, set.members + set.count, line) != set.members + set.count;
        for (int i = 0; i < set.count; ++i) {
            if (!set.members[i]) continue;
            // Saying one member holds the whole set, itself included. A member's hold falls when a
            // line outside the set is said, and once more if that line shares its group, so 5 can
            // drop to 3 in one step.
            if (member)
                set.members[i]->linkHold = 5;
            else
                CountDown(set.members[i]->linkHold);
        }
    }
}

void SpeechBank::UpdateHolds(const SpeechGroup* group, const SpeechLine* line) {
    const int kind = group->Kind();
    if (kind == kSpeechAlways) return;
    const int count = group->Count();
    SpeechLine* said = nullptr;
    for (int i = 0; i < count && group->first + i < m_LineCount; ++i) {
        SpeechLine& l = m_pLines[group->first + i];
        // Rare lines keep their repeat hold while others of the group are said; theirs falls only
        // in ChooseLine, when no line is free.
        if (kind != kSpeechRare) CountDown(l.repeatHold);
        CountDown(l.linkHold);
        if (&l == line) said = &l;
    }
    // Set after the loop so the new hold is not counted down at once. Eight lines give 8 + 2 = 10,
    // twenty give 20 + 5 = 25. With eight held lines all said once, the first still has 10 - 7 =
    // 3, so three requests find nothing and the fourth can say it again.
    if (said && (kind == kSpeechHeld || kind == kSpeechRare || kind == kSpeechNeverSilent))
        said->repeatHold = std::uint16_t(count + std::max(int(float(count) * 0.25f), 2));
}

void SpeechBank::SayLine(SpeechGroup* group, SpeechLine* line) {
    if (!line || (group && !group->Count())) {
        SpeechErrorCode = 2;
        return;
    }
    SpeechQueueEntry e;
    e.line = line;
    e.group = group;
    m_Queue.Add(e);
}

void SpeechBank::SayGroup(SpeechGroup* group, SpeechGroup* alternative) {
    if (!group) return;
    // An empty alternative refuses the whole request, not just the alternative. Group ids looked
    // up through GetGroup arrive as null instead, which is accepted.
    if (!group->Count() || (alternative && !alternative->Count())) {
        SpeechErrorCode = 2;
        return;
    }
    SpeechQueueEntry e;
    e.group = group;
    e.alternative = alternative;
    m_Queue.Add(e);
}

void SpeechBank::SayTeamLine(int side, int kind) {
    if (side < 0 || side > 1 || kind < 0 || kind >= kTeamLines || !m_TeamLines[side][kind]) return;
    SayLine(nullptr, m_TeamLines[side][kind]);
}

void SpeechBank::SayPlayerName(int playerId, int variant) {
    if (variant < 0 || variant > 1) return;
    // Searches both sides and stops at the first match, even if that variant has no recording. The
    // test for -1 keeps unused slots from matching.
    for (auto& side : m_Names)
        for (Name& n : side)
            if (n.playerId == playerId && n.playerId != -1) {
                if (n.variant[variant]) SayLine(nullptr, n.variant[variant]);
                return;
            }
}

void SpeechBank::ShutUp() {
    // The queue is emptied before the current line is stopped, so nothing old is left to follow
    // it.
    m_Queue.Cut(true);
    if (CommentaryModule* module = CommentaryModule::Instance) module->StopLine();
}

// Needs a bank already read, and must be called again after each Read, which clears these
// pointers. An unknown team leaves its lines null, and SayTeamLine then stays silent.
void SpeechBank::FillSide(int side, int teamId, const std::int16_t* playerIds, int count) {
    if (side < 0 || side > 1) return;
    for (SpeechLine*& l : m_TeamLines[side]) l = nullptr;
    for (const TeamEntry& t : m_Teams)
        if (t.id == teamId && teamId >= 0)
            for (int k = 0; k < kTeamLines; ++k) m_TeamLines[side][k] = t.lines[k] ? FindSample(t.lines[k]) : nullptr;
    int n = 0;
    for (Name& name : m_Names[side]) name = Name{};
    for (int i = 0; i < count && n < kNames; ++i) {
        // An empty squad slot is skipped without using up one of the 18 names.
        if (playerIds[i] < 0) continue;
        Name& name = m_Names[side][n++];
        name.playerId = playerIds[i];
        name.variant[0] = NameLine(playerIds[i], 0);
        name.variant[1] = NameLine(playerIds[i], 1);
    }
}

SpeechLine* SpeechBank::NameLine(int playerId, int variant) {
    for (const PlayerEntry& p : m_Players)
        if (p.id == playerId && variant >= 0 && variant < 2 && p.names[variant]) return FindSample(p.names[variant]);
    return nullptr;
}

// ----------------------------------------------------------- the vocabulary

namespace Commentary {

namespace {
SpeechBank* Bank() { return SpeechBank::Get(); }
SpeechGroup* Group(int id) {
    SpeechBank* bank = Bank();
    return bank && id != -1 ? bank->GetGroup(id) : nullptr;
}
// Runs `say` with the urgent flag `urgent` (kept when -1), then puts the
// flag back and the lifetime to 100 seconds.
template <typename F> void WithUrgency(int urgent, F say) {
    SpeechQueue* q = Bank()->Queue();
    const std::uint8_t was = q->m_Urgent;
    if (urgent >= 0) q->m_Urgent = std::uint8_t(urgent);
    say();
    q->m_Urgent = was;
    q->m_Lifetime = 100.0f;
}
}  // namespace

// Urgency 1 makes the request urgent, 2 makes it ordinary, and other values keep the current
// setting. An empty or unknown group says nothing, even if the alternative has lines.
void Say(int groupId, int alternativeId, int urgency) {
    SpeechGroup* group = Group(groupId);
    if (!group) return;
    SpeechGroup* alternative = alternativeId != -1 ? Group(alternativeId) : nullptr;
    WithUrgency(urgency == 1 ? 1 : urgency == 2 ? 0 : -1, [&] { Bank()->SayGroup(group, alternative); });
}

// Without a fallback the exact line is said or nothing is. With one, the line is said about 82% of
// the time when available, and otherwise the fallback group is queued. These requests go straight
// to the bank, so a lifetime set earlier is not put back to 100 seconds.
void SayLineOf(int groupId, int index, int fallbackId) {
    if (index < 0 || groupId == -1 || !Bank()) return;
    SpeechBank* bank = Bank();
    SpeechGroup* group = Group(groupId);
    if (group && fallbackId == -1) {
        if (bank->IsLineAvailable(group, index)) bank->SayLine(group, bank->GetLine(group, index));
        return;
    }
    if (group && bank->IsLineAvailable(group, index) && Roll(100) < 81) {
        if (SpeechLine* line = bank->GetLine(group, index)) {
            bank->SayLine(group, line);
            return;
        }
    }
    if (SpeechGroup* fallback = Group(fallbackId)) bank->SayGroup(fallback, nullptr);
}

void SayFirstAvailable(int count, int* groupIds) {
    if (!Bank() || !groupIds) return;
    // Shuffles the caller's array in place, swapping each place k with one from 0 to k. The first
    // available group in that order is queued, so the array's original order carries no priority.
    for (int k = 1; k < count; ++k) {
        const int j = int(SpeechDraw(std::uint32_t(k + 1)));
        std::swap(groupIds[k], groupIds[j]);
    }
    for (int i = 0; i < count; ++i)
        if (groupIds[i] != -1 && IsGroupAvailable(groupIds[i])) {
            Say(groupIds[i], -1, 0);
            return;
        }
}

bool IsGroupAvailable(int groupId) {
    SpeechGroup* group = Group(groupId);
    return group && Bank()->IsGroupAvailable(group);
}

bool IsLineAvailable(int groupId, int index) {
    SpeechGroup* group = Group(groupId);
    return group && Bank()->IsLineAvailable(group, index);
}

void SayTeamLine(int side, int kind) {
    if (!Bank()) return;
    WithUrgency(0, [&] { Bank()->SayTeamLine(side, kind); });
}

void SayPlayerName(int playerId, int variant) {
    if (!Bank()) return;
    // Variant 0 is queued as urgent, so it is dropped after half a second or once something else
    // is queued behind it. Variant 1 waits like ordinary speech.
    WithUrgency(variant == 0 ? 1 : 0, [&] { Bank()->SayPlayerName(playerId, variant); });
}

void BeginChain() {
    if (Bank()) Bank()->Queue()->m_ChainMode = 0;
}
void EndChains() {
    if (Bank()) Bank()->Queue()->m_ChainMode = 2;
}

void SetUrgency(bool urgent, float lifetime) {
    if (!Bank()) return;
    Bank()->Queue()->m_Urgent = urgent ? 1 : 0;
    Bank()->Queue()->m_Lifetime = lifetime;
}

bool IsUrgent() { return Bank() && Bank()->Queue()->m_Urgent; }

void CutQueue(int keepChain) {
    // Zero empties the queue; any other value spares the rest of a chain whose head was already
    // taken out.
    if (Bank()) Bank()->Queue()->Cut(keepChain == 0);
}

void ShutUp() {
    if (Bank()) Bank()->ShutUp();
}

void SayScoreShort(int home, int away) {
    SpeechBank* bank = Bank();
    if (!bank || home < 0 || away < 0 || home > 5 || away > 5) return;
    // Draws have a group each, from 566 for 0-0 to 571 for 5-5.
    if (home == away) return Say(566 + home, -1, 0);
    if (home == 3 && away == 1) return Say(583, -1, 0);
    if ((home == 3 && away == 2) || (home == 2 && away == 0 && s_SpeechLanguageCode == 3)) return;
    SpeechGroup* group = Group(572);
    // Other scores are single lines of one group, found by sample id: 2-1 is 2463 + 12 + 1 = 2476.
    // A score without a line is left unsaid.
    if (SpeechLine* line = bank->FindLine(group, 2463 + 6 * home + away)) bank->SayLine(group, line);
}

void SayScore(int home, int away) {
    SpeechBank* bank = Bank();
    if (!bank || home < 0 || away < 0 || home > 10 || away > 10) return;
    if (home == away) return Say(602 + 12 * home, -1, 0);
    SpeechGroup* group = Group(603);
    // Here the away score carries the factor, unlike in the short form: 2-1 is 2521 + 2 + 11 =
    // 2534, and 1-2 is 2521 + 1 + 22 = 2544.
    if (SpeechLine* line = bank->FindLine(group, 2521 + home + 11 * away)) bank->SayLine(group, line);
}

int Roll(int n) { return int(SpeechUnit() * float(n) - 1.0f); }
// Since 0 covers two steps of the roll, a percentage from 1 to 99 comes true one point more often
// than it says: Chance(50) holds for u below 0.51.
bool Chance(int percent) { return Roll(100) < int(std::uint8_t(percent)); }
void SetRollSeed(std::uint32_t seed) { s_RollState = seed; }
// Switches SpeechDraw to its own state for good; nothing here switches it back. The roll's state
// is separate and needs SetRollSeed.
void SeedDraws(std::uint32_t seed) {
    s_OwnDraws = true;
    s_DrawState = seed;
}
void SetRule(int rule) {
    // The rule stays on the queue and marks each entry added until the next call.
    if (Bank()) Bank()->Queue()->m_Rule = std::int16_t(rule);
}
std::uint32_t GetRollState() { return s_RollState; }
void SetLanguageCode(int code) { s_SpeechLanguageCode = code; }

}  // namespace Commentary
