// mktunables: writes the match engine's 17 "Ai/" tunable files (XML) from one
// readable source, and checks that the source gives every group the match
// engine reads, complete.
#include "common/CompileCommandLine.h"
#include "common/DataFormats.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Compiles an indented text source into a set of XML files, and writes nothing while the source
// has errors. Parse turns the lines into File objects that own trees of Element, CheckGroups runs
// the rules over those trees, and Write prints them in source order. Parse and the check functions
// share one Checker, which prints each problem and counts it, so a run carries on past bad lines
// and reports as much as it can. main reads the count once both are done; Write and WriteElement
// rely on that and do not examine the content again.
const char kUsage[] =
    "usage: mktunables [--check] SOURCE OUTDIR\n"
    "\n"
    "Reads SOURCE and writes OUTDIR/Ai/<file>.xml for each of the match\n"
    "engine's 17 tunable files. With --check nothing is written.\n"
    "\n"
    "The source is a text of lines; '#' starts a comment (outside quotes):\n"
    "  file Ai/NAME.xml          starts one of the 17 files (each exactly once)\n"
    "  NAME key=value ...        an element with attributes; its indent (two\n"
    "                            spaces a level) places it: no indent is a\n"
    "                            group (a child of the file's root), each two\n"
    "                            spaces more a child of the line above\n"
    "  NAME = TEXT               an element holding a text value\n"
    "Values with spaces are written in double quotes.\n"
    "\n"
    "Checks: every group the match engine registers is present in exactly one\n"
    "file, with the children it needs; a group's \"RatingRanges\" holds the\n"
    "group's number of curves, each of a known \"type\" with all of its keys;\n"
    "every skill-scaled value has \"VarForMinSkill\", \"VarForMaxSkill\" and a\n"
    "known \"SkillId\"; \"AiAbilityStats\" defines the 20 derived abilities with\n"
    "at least two known terms each.\n"
    "\n"
    "options:\n"
    "  --check   check the source only\n"
    "  --help    print this text\n";

// CheckGroups uses this list in both directions: a path in the source must be in it, and each path
// in it must have its "file" line.
const auto& kFiles = DataFormat::Tunables::kFiles;
// Files that hold set-piece zone data rather than groups.
const std::set<std::string> kZoneFiles = {"Ai/cornerzones.xml", "Ai/FreeKickZipZones.xml", "Ai/GoalKickZipZones.xml"};

// One row of the rules CheckGroups applies. Names match exactly, case included. The child list is
// a minimum, so extra children are not reported, while the curve count is exact: the
// "CoverAssessment" row asks for a "RatingRanges" that holds 2 curves, no more and no fewer.
struct GroupSpec {
    const char* name;
    // A row with a count must also list "RatingRanges" in children. That list is what gets a
    // missing one reported; the curve check itself skips it silently.
    int curves;             // children of "RatingRanges"; 0 when the group has none
    // Words splits this at white space. An empty string asks for no named child, as for
    // "AiAbilityStats", whose content CheckAbilityStats examines instead.
    const char* children;   // the children it must hold, space separated
};

// The groups the match engine registers, in registration order.
const GroupSpec kGroups[] = {
    {"DiveSuccessAssessment", 6, "RatingRanges"},
    {"TackleFoulAssessment", 4, "RatingRanges"},
    {"ConsiderRunningAssessment", 6, "RatingRanges"},
    {"ConsiderStayingInSpaceAssessment", 4, "RatingRanges"},
    {"BallUserAssessment", 0, "RiskModifier RewardModifier AssessmentNoise IncreasedNoiseForLowRatings"},
    {"ClearanceAssessment", 3, "RatingRanges Importance DefaultRisk"},
    {"BallUserTactics", 0, "basicAreas"},
    {"CornerPassAssessment", 3, "RatingRanges"},
    {"CrossAssessment", 3, "DefaultRisk Importance MaxDistanceForCrossToHead RatingRanges"},
    {"CoverAssessment", 2, "RatingRanges"},
    {"DiveAssessment", 10, "RatingRanges Importance"},
    {"DribbleAssessment", 10,
     "SpecialMoveOppApproachDist SpecialMoveOppApproachAng CategoryImportance InterceptAngleImportance "
     "InterceptDistance RatingRanges"},
    {"KeepBallAssessment", 0, "Importance"},
    {"BeatPlayerAssessment", 0, "Importance"},
    {"DribbleTowardsGoalAssessment", 0, "Importance"},
    {"DefensiveLineUtil", 0,
     "DefLine0_Defend_Balanced DefLine1_Defend_Balanced DefLine2_Defend_Balanced DefLine3_Defend_Balanced "
     "DefLine4_Defend_Balanced ZoneLine1_Defend_Balanced ZoneLine2_Defend_Balanced ZoneLine3_Defend_Balanced "
     "DefLine0_Attack_Balanced DefLine1_Attack_Balanced DefLine2_Attack_Balanced DefLine3_Attack_Balanced "
     "DefLine4_Attack_Balanced ZoneLine1_Attack_Balanced ZoneLine2_Attack_Balanced ZoneLine3_Attack_Balanced "
     "DefLine0_Defend_AllOutAttack DefLine1_Defend_AllOutAttack DefLine2_Defend_AllOutAttack "
     "DefLine3_Defend_AllOutAttack DefLine4_Defend_AllOutAttack ZoneLine1_Defend_AllOutAttack "
     "ZoneLine2_Defend_AllOutAttack ZoneLine3_Defend_AllOutAttack DefLine0_Attack_AllOutAttack "
     "DefLine1_Attack_AllOutAttack DefLine2_Attack_AllOutAttack DefLine3_Attack_AllOutAttack "
     "DefLine4_Attack_AllOutAttack ZoneLine1_Attack_AllOutAttack ZoneLine2_Attack_AllOutAttack "
     "ZoneLine3_Attack_AllOutAttack DefLine0_Defend_AllOutDefend DefLine1_Defend_AllOutDefend "
     "DefLine2_Defend_AllOutDefend DefLine3_Defend_AllOutDefend DefLine4_Defend_AllOutDefend "
     "ZoneLine1_Defend_AllOutDefend ZoneLine2_Defend_AllOutDefend ZoneLine3_Defend_AllOutDefend "
     "DefLine0_Attack_AllOutDefend DefLine1_Attack_AllOutDefend DefLine2_Attack_AllOutDefend "
     "DefLine3_Attack_AllOutDefend DefLine4_Attack_AllOutDefend ZoneLine1_Attack_AllOutDefend "
     "ZoneLine2_Attack_AllOutDefend ZoneLine3_Attack_AllOutDefend"},
    {"FormationNoise", 0,
     "m_fMaxNoise m_fNoiseIncrement m_fMaxXNoiseProportionOfThirdWidth m_fMaxZNoiseProportionOfCorridorWidth"},
    {"FormationThird", 0,
     "NumInLine_AllOutAttack_FullAttack_Defence NumInLine_AllOutAttack_FullAttack_Midfield "
     "NumInLine_AllOutAttack_FullAttack_Attack NumInLine_AllOutAttack_NormalAttack_Defence "
     "NumInLine_AllOutAttack_NormalAttack_Midfield NumInLine_AllOutAttack_NormalAttack_Attack "
     "NumInLine_AllOutDefend_FullDefend_Defence NumInLine_AllOutDefend_FullDefend_Midfield "
     "NumInLine_AllOutDefend_FullDefend_Attack NumInLine_AllOutDefend_NormalDefend_Defence "
     "NumInLine_AllOutDefend_NormalDefend_Midfield NumInLine_AllOutDefend_NormalDefend_Attack "
     "NumInLine_NormalStrategy_FullAttack_Defence NumInLine_NormalStrategy_FullAttack_Midfield "
     "NumInLine_NormalStrategy_FullAttack_Attack NumInLine_NormalStrategy_FullDefend_Defence "
     "NumInLine_NormalStrategy_FullDefend_Midfield NumInLine_NormalStrategy_FullDefend_Attack"},
    {"AttackingFreeKickPassAssessment", 3, "RatingRanges"},
    {"AttackingAttackingnessAssessment", 5, "RatingRanges"},
    {"DefensiveAttackingnessAssessment", 5, "RatingRanges"},
    {"PrMarker", 0, "MarkerMovementRadiusFactors"},
    {"MentalMap", 0, "ForgetTime"},
    {"ThreatScore", 0, "BallMinDist BallMaxDist GoalMinDist GoalMaxDist"},
    {"PassAssessment", 0, "CategoryImportance"},
    {"RoughPassAssessment", 5, "RatingRanges Importance"},
    {"GroundPassAssessment", 12, "RatingRanges Importance"},
    {"AirPassToHeadAssessment", 12, "RatingRanges Importance"},
    {"AirPassToFeetAssessment", 12, "RatingRanges Importance"},
    {"PlayerView", 0, "ViewDist ViewAng MaxDistForAnyAng"},
    {"ShotAssessment", 6, "CategoryImportance DefaultRisk RatingRanges"},
    {"NormalShotAssessment", 6, "Importance RatingRanges"},
    {"LobShotAssessment", 6, "Importance RatingRanges"},
    {"PaTackle", 0,
     "TacklerTimeBeforePwbThreshold MaxTimeToTackle m_sfDefaultBlockDist EasiestStickAngle HardestStickAngle "
     "MinTacklingStat MaxTacklingStat m_sfLastDitchBlockRadius m_sfLastDitchKnockAwayRadius "
     "m_sfLastDitchBlockDistance m_sfLastDitchKnockAwayDistance m_siFramesWhenFacingForDefaultBlock "
     "m_siFramesWhenFacingForDefaultSlide m_sfCpuMaxRangeScaler m_sfMinSpeedForScaling m_sfMaxSpeedForScaling "
     "m_sfLowerBoundForMinScaling m_sfLowerBoundForMaxScaling"},
    {"PaDeliberateFoul", 0, "MaxTimeAfterReceiver TackleCones TackleDistances"},
    {"PaBlockTackle", 0, "MaxTimeAfterReceiver TackleCones TackleDistances"},
    {"PaHookTackle", 0, "MaxTimeAfterReceiver TackleCones TackleDistances"},
    {"PaSlideTackle", 0, "MaxTimeAfterReceiver TackleCones TackleDistances"},
    {"PaKeeperGrab", 0, "TackleCones TackleDistances"},
    {"PaKeeperKnockAway", 0, "TackleCones TackleDistances"},
    {"PaReactTackled", 0, "ExitDelay MaxResponseDistance MaxResponseTime"},
    {"PaRideTackled", 0, "ExitDelay MaxResponseDistance MaxResponseTime"},
    {"PaFouled", 0, "ExitDelay MaxResponseDistance MaxResponseTime"},
    {"PaDeliberateDive", 0, "ExitDelay MaxResponseDistance MaxResponseTime"},
    {"BaseTackleBrain", 0,
     "MinPossessionTimeMin MinPossessionTimeMax MinPossessionTimeForNewGameState DeliberateFoulTackle BlockTackle "
     "HookTackle SlideTackle GKGrabTackle GKKnockAwayTackle"},
    {"TackleBrain", 0, "TacklerVars"},
    {"GKTackleBrain", 0, "TacklerVars"},
    {"PassiveTackleBrain", 0, "TacklerVars"},
    {"DeliberateFoulTackleAssessment", 10, "RatingRanges"},
    {"BlockTackleAssessment", 10, "RatingRanges"},
    {"HookTackleAssessment", 10, "RatingRanges"},
    {"SlideTackleAssessment", 10, "RatingRanges"},
    {"GKGrabTackleAssessment", 10, "RatingRanges"},
    {"GKKnockAwayTackleAssessment", 10, "RatingRanges"},
    {"TackleEagerness", 0, "m_sfMaxTimeTilDefAssTackles"},
    {"DontLookATwatAssessment", 0, "Distance KeeperDistance FacingBallAngle_Degs AttInTheWayAngle_Degs"},
    {"FooledTackleAssessment", 0, "HeadingTowardsDefenderAngle ChangeDirectionAngle"},
    {"TacklingAngerAssessment", 5, "RatingRanges"},
    {"TeamMateAvoid", 0,
     "ExclusionZoneRadius BackOffZoneRadius StopStandingRadius AttemptEvadeRadius ConsiderRadius "
     "CarryOnAngleForInFront CarryOnAngleForBehind EvadeInFrontExtraDistFactor EvadeUpdatePeriod "
     "SignificantMovementSS SignificantMovementOther"},
    {"ThrowInPassAssessment", 3, "RatingRanges"},
    {"ThruThrowInPassAssessment", 3, "RatingRanges"},
    {"AiAbilityStats", 0, ""},
};

// Curve kinds and the keys each reads besides "imp" and "var"; the four
// trapezoid kinds read theirs as whole numbers.
struct CurveSpec {
    // Compared as a whole with the curve's "type", so "PeakTrap" does not also match the longer
    // names that begin with it.
    const char* type;
    // CheckCurve puts "imp" and "var" in front of these: a "PeakTri" curve needs imp, var, x1, x2
    // and x3.
    const char* keys;
    // Applies to the keys that begin with 'x' only; "imp", "var" and "var2" may have a fraction in
    // every kind.
    bool integers;
};
const CurveSpec kCurves[] = {
    {"Transparent", "", false},
    {"InverseTransparent", "", false},
    {"HighIsTrue", "x1", false},
    {"LowIsTrue", "x1", false},
    {"UphillLine", "x1 x2", false},
    {"DownhillLine", "x1 x2", false},
    {"StraightLineVariableGradient", "x1 x2", false},
    {"StraightLineVariableGradientMediocre", "x1 x2", false},
    {"PeakTri", "x1 x2 x3", false},
    {"DitchTri", "x1 x2 x3", false},
    {"PeakTrap", "x1 x2 x3 x4", true},
    {"DitchTrap", "x1 x2 x3 x4", true},
    {"PeakTrapTwoShifts", "x1 x2 x3 x4 var2", true},
    {"PeakTrapVariableMinMaxX2X3X4", "x1 x2 x3 x4", true},
    {"Inverse", "x1 x2", false},
    {"Squared", "x1 x2", false},
};

// Ability names a skill-scaled value or a derived-ability term may name
// (the game's lookup does not find "Stamina").
const char* const kAbilities[] = {
    "Strength", "Speed", "Acceleration", "BallControl", "Dribbling", "KickPower", "PassingAccuracy",
    "PassingVision", "ShootingAccuracy", "Finishing", "Tackling", "HeadingJump", "HeadingAccuracy", "WorkRate",
    "AttackingMindedness", "OffensivePositioning", "DefensivePositioning", "DecisionMaking",
    "AbilityWithOtherFoot", "Composure", "InjuryResistance", "ShotStopping", "Agility", "Handling",
    "CrossCatching", "CopingWithMarker", "LongDistancePassing", "LongDistanceShooting", "ScoringWithFoot",
    "ScoringWithHead", "Safeness", "Memory", "ShotTiming", "SetPiecePassing", "SetPieceShooting",
    "GoalKickPassing", "PenaltyFlair", "SetPieceAttackingSuitability", "SetPieceDefendingSuitability",
    "ThrowInPassing", "BrainSpeed", "Lobbing", "DribblingPreference", "SpecialMoveAbility", "KnockAheadAbility",
};

// One source line as a tree node that owns its children. They are held by unique_ptr so that an
// element keeps its address when its parent's vector grows; Parse keeps raw pointers to open
// elements and depends on this.
struct Element {
    std::string name;
    // A vector rather than a map, so that WriteElement can print the attributes in the order of
    // the source.
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    // Tells an empty text from no text: "NAME =" sets it, and the element is then written with an
    // opening and a closing tag instead of "/>".
    bool hasText = false;
    // The source line, counted from 1, which the checks put in their messages long after parsing.
    int line = 0;
    std::vector<std::unique_ptr<Element>> children;

    // Null means the key is absent, which the checks tell apart from an empty value. The pointer
    // refers into this element, so it must not be kept across a change to the attributes.
    const std::string* Attribute(const std::string& key) const
    {
        for (const auto& a : attributes) {
            if (a.first == key) {
                return &a.second;
            }
        }
        return nullptr;
    }
    // Searches the direct children only and returns the first with that name, or null; the element
    // stays owned by this one.
    const Element* Child(const std::string& n) const
    {
        for (const auto& c : children) {
            if (c->name == n) {
                return c.get();
            }
        }
        return nullptr;
    }
};

// One "file" line and the top-level elements below it. The unique_ptr members make it move-only,
// so a growing vector of files moves the trees and leaves each Element where it is.
struct File {
    std::string path;
    int line = 0;
    std::vector<std::unique_ptr<Element>> groups;
};

// Collects the outcome of a run. It is passed by reference everywhere, since a copy would keep its
// own count and main would miss the errors.
class Checker {
public:
    explicit Checker(std::string source) : m_source(std::move(source)) {}

    void Error(int line, const std::string& message)
    {
        std::fprintf(stderr, "%s:%d: %s\n", m_source.c_str(), line, message.c_str());
        ++m_errors;
    }
    int Errors() const { return m_errors; }
    const std::string& Source() const { return m_source; }

private:
    std::string m_source;
    int m_errors = 0;
};

// Runs of white space count as one separator, so an empty or blank string gives no words. The
// tables above depend on this for their empty entries.
std::vector<std::string> Words(const std::string& s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) {
        out.push_back(w);
    }
    return out;
}

// WriteElement prints element names without Escape, so this test is what keeps characters such as
// '<' or a space out of the tags. The casts matter because isalpha and isalnum are undefined for
// negative char values.
bool IsName(const std::string& s)
{
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) {
        return false;
    }
    for (char c : s) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) {
            return false;
        }
    }
    return true;
}

// The whole string must be used up by the conversion: "12" is an integer, while "1.5" stops at the
// '.' and is only accepted when integer is false. Empty input is refused first, because the
// conversion would stop at the terminator and look complete.
bool IsNumber(const std::string& s, bool integer)
{
    if (s.empty()) {
        return false;
    }
    char* end = nullptr;
    if (integer) {
        std::strtol(s.c_str(), &end, 10);
    } else {
        std::strtod(s.c_str(), &end);
    }
    return *end == '\0';
}

// Splits a line into tokens: words, "quoted text", key=value, key="quoted".
bool Tokenize(const std::string& line, std::vector<std::string>& tokens, std::string& error)
{
    // Quotes group characters but are not kept, and a token may be part plain and part quoted. The
    // line Foo name="a b" # x gives the two tokens Foo and name=a b, and then stops at the '#'.
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        // This is reached only at the start of a token, so a '#' inside a word or inside quotes is
        // kept as text.
        if (line[i] == '#') {
            break;
        }
        std::string tok;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            if (line[i] == '"') {
                // The next quote always closes the value; there is no escape, so a value cannot
                // hold a double quote itself.
                const std::size_t close = line.find('"', i + 1);
                if (close == std::string::npos) {
                    error = "unterminated quote";
                    return false;
                }
                tok += line.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                tok += line[i++];
            }
        }
        // Pushed even when empty, so that "" can stand for an empty value after a lone "=".
        tokens.push_back(tok);
    }
    return true;
}

// Returns false only if the source cannot be opened. Errors in a line go to the Checker and drop
// that line, so the caller must look at the error count as well before it uses the files.
bool Parse(const std::string& path, Checker& check, std::vector<File>& files)
{
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "mktunables: cannot read %s\n", path.c_str());
        return false;
    }
    // Holds the chain of open elements from a group down to the latest line. The pointers do not
    // own anything; the trees in files do.
    std::vector<Element*> stack;  // stack[d] is the element at depth d
    File* current = nullptr;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::size_t indent = 0;
        while (indent < line.size() && line[indent] == ' ') {
            ++indent;
        }
        // Only spaces are counted as indent, so a tab here would give the line a wrong depth.
        if (indent < line.size() && line[indent] == '\t') {
            check.Error(lineNo, "tabs are not allowed for indenting");
            continue;
        }
        std::vector<std::string> tokens;
        std::string error;
        if (!Tokenize(line, tokens, error)) {
            check.Error(lineNo, error);
            continue;
        }
        // Blank and comment lines leave before the depth checks, so the number of spaces in front
        // of a comment is free.
        if (tokens.empty()) {
            continue;
        }
        // Only an unindented "file" starts a file; an indented one is treated as an ordinary
        // element of that name.
        if (tokens[0] == "file" && indent == 0) {
            if (tokens.size() != 2) {
                check.Error(lineNo, "\"file\" takes one path");
                continue;
            }
            files.push_back(File{tokens[1], lineNo, {}});
            // Must be set again after each push_back, which may move the File objects and leave
            // the old pointer dangling. The stack is cleared with it, so no element can be
            // attached to the previous file's tree.
            current = &files.back();
            stack.clear();
            continue;
        }
        if (current == nullptr) {
            check.Error(lineNo, "an element before the first \"file\" line");
            continue;
        }
        if (indent % 2 != 0) {
            check.Error(lineNo, "indent by two spaces a level");
            continue;
        }
        const std::size_t depth = indent / 2;
        // With two open elements the depth may be 0, 1 or 2, where 2 makes a child of the latest
        // one. A greater depth would have no parent, and the resize below would then add null
        // pointers.
        if (depth > stack.size()) {
            check.Error(lineNo, "indented deeper than the line above allows");
            continue;
        }
        auto e = std::make_unique<Element>();
        e->name = tokens[0];
        e->line = lineNo;
        if (!IsName(e->name)) {
            check.Error(lineNo, "\"" + e->name + "\" is not an element name");
            continue;
        }
        bool ok = true;
        for (std::size_t t = 1; t < tokens.size(); ++t) {
            // A lone "=" turns the rest of the line into the text. The tokens are joined by one
            // space each, so several spaces in a row survive only inside quotes.
            if (tokens[t] == "=") {
                std::string text;
                for (std::size_t k = t + 1; k < tokens.size(); ++k) {
                    text += (k > t + 1 ? " " : "") + tokens[k];
                }
                e->text = text;
                e->hasText = true;
                break;
            }
            // The split is at the first '=', so a value may contain more of them: key=a=b gives
            // the key "key" and the value "a=b". A token that starts with '=' has no key and is
            // refused.
            const std::size_t eq = tokens[t].find('=');
            if (eq == std::string::npos || eq == 0) {
                check.Error(lineNo, "expected key=value, got \"" + tokens[t] + "\"");
                ok = false;
                break;
            }
            e->attributes.emplace_back(tokens[t].substr(0, eq), tokens[t].substr(eq + 1));
        }
        if (!ok) {
            continue;
        }
        if (e->hasText && !e->attributes.empty()) {
            check.Error(lineNo, "an element holds either a text value or attributes");
            continue;
        }
        // Closes the elements at this depth and deeper. With A, B and C open, a line at depth 1
        // leaves only A, becomes its child and is then pushed in B's place. Lines rejected above
        // never get here, so they leave the open chain as it was.
        stack.resize(depth);
        // Taken before the move, since e is empty once the tree owns the element.
        Element* raw = e.get();
        if (depth == 0) {
            current->groups.push_back(std::move(e));
        } else {
            // WriteElement prints either the text or the children, so an element with both would
            // lose its children in the output.
            if (stack[depth - 1]->hasText) {
                check.Error(lineNo, "an element with a text value cannot have children");
                continue;
            }
            stack[depth - 1]->children.push_back(std::move(e));
        }
        stack.push_back(raw);
    }
    return true;
}

// A linear, case-sensitive search; n is the number of entries, as the lists have no end marker.
bool Known(const char* const* list, std::size_t n, const std::string& s)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (s == list[i]) {
            return true;
        }
    }
    return false;
}

// Checks one child of a "RatingRanges". Without a known type there is no list of keys to test
// against, so those two errors end the check; after that, each missing or malformed key gets its
// own message.
void CheckCurve(const Element& c, Checker& check)
{
    const std::string* type = c.Attribute("type");
    if (type == nullptr) {
        check.Error(c.line, "curve \"" + c.name + "\" has no \"type\"");
        return;
    }
    const CurveSpec* wanted = nullptr;
    for (const CurveSpec& k : kCurves) {
        if (*type == k.type) {
            wanted = &k;
        }
    }
    if (wanted == nullptr) {
        check.Error(c.line, "unknown curve type \"" + *type + "\"");
        return;
    }
    std::vector<std::string> keys = {"imp", "var"};
    for (const std::string& k : Words(wanted->keys)) {
        keys.push_back(k);
    }
    for (const std::string& k : keys) {
        const std::string* v = c.Attribute(k);
        // In an integer kind x1 must be whole, while "imp" and "var2" do not begin with 'x' and
        // may be fractions.
        const bool integer = wanted->integers && k[0] == 'x';
        if (v == nullptr) {
            check.Error(c.line, "\"" + *type + "\" curve needs \"" + k + "\"");
        } else if (!IsNumber(*v, integer)) {
            check.Error(c.line, "\"" + k + "\" of a \"" + *type + "\" curve must be " +
                                    (integer ? "a whole number" : "a number"));
        }
    }
    const std::string* imp = c.Attribute("imp");
    // Tested again because the loop above has already reported a missing or malformed "imp", and
    // the range test needs a real number. Both ends are allowed: 0 and 1 pass, 1.2 does not.
    if (imp != nullptr && IsNumber(*imp, false)) {
        const double w = std::strtod(imp->c_str(), nullptr);
        if (w < 0.0 || w > 1.0) {
            check.Error(c.line, "\"imp\" must lie in 0..1");
        }
    }
}

// Skill-scaled values, found anywhere by their attributes.
void CheckSkillParams(const Element& e, Checker& check)
{
    // Any one of the three attributes marks the element as skill-scaled, and then all three are
    // required. An element with only a "SkillId" therefore gets two errors, one for each missing
    // number.
    const bool looksLikeOne = e.Attribute("VarForMinSkill") || e.Attribute("VarForMaxSkill") || e.Attribute("SkillId");
    if (looksLikeOne) {
        for (const char* k : {"VarForMinSkill", "VarForMaxSkill"}) {
            const std::string* v = e.Attribute(k);
            if (v == nullptr || !IsNumber(*v, false)) {
                check.Error(e.line, "\"" + e.name + "\" needs a number \"" + k + "\"");
            }
        }
        const std::string* id = e.Attribute("SkillId");
        if (id == nullptr || !Known(kAbilities, std::size(kAbilities), *id)) {
            check.Error(e.line, "\"" + e.name + "\" needs a \"SkillId\" naming a known ability");
        }
    }
    // Goes on below a match as well, so the values may sit at any depth of a group.
    for (const auto& c : e.children) {
        CheckSkillParams(*c, check);
    }
}

// Checks the two levels below the group: each child is a derived ability and each of its children
// is a term. The abilities' own names are not compared with a list; the terms' names are.
void CheckAbilityStats(const Element& g, Checker& check)
{
    if (g.children.size() != 20) {
        check.Error(g.line, "\"AiAbilityStats\" must define the 20 derived abilities (it has " +
                                std::to_string(g.children.size()) + ")");
    }
    for (const auto& def : g.children) {
        if (def->children.size() < 2) {
            check.Error(def->line, "\"" + def->name + "\" needs at least two terms");
        }
        bool first = true;
        for (const auto& t : def->children) {
            if (!Known(kAbilities, std::size(kAbilities), t->name)) {
                check.Error(t->line, "unknown ability \"" + t->name + "\"");
            }
            // Compares a term only with the ability it belongs to, so this finds direct
            // self-reference and not a loop through a second ability.
            if (t->name == def->name) {
                check.Error(t->line, "\"" + def->name + "\" names itself");
            }
            const std::string* imp = t->Attribute("imp");
            if (imp == nullptr || !IsNumber(*imp, false)) {
                check.Error(t->line, "term \"" + t->name + "\" needs a number \"imp\"");
            }
            const std::string* comb = t->Attribute("comb");
            // The first term has nothing before it to be combined with, so its "comb" is not
            // looked at. From the second term on it must be one of the three words, in this exact
            // spelling.
            if (!first && (comb == nullptr || (*comb != "Add" && *comb != "Multiply" && *comb != "SumMinusProduct"))) {
                check.Error(t->line, "term \"" + t->name + "\" needs \"comb\" Add, Multiply or SumMinusProduct");
            }
            first = false;
        }
    }
}

// One zone set: "NUM_ZONES" equal to its "Zone1" .. "ZoneN" (at most the
// twelve a table holds), each with the four corner numbers.
void CheckZoneSet(const Element& set, Checker& check)
{
    // Without a usable count there is nothing to compare the zones with, so the zones themselves
    // are not examined in that case.
    const Element* count = set.Child("NUM_ZONES");
    if (count == nullptr || !count->hasText || !IsNumber(count->text, true)) {
        check.Error(set.line, "\"" + set.name + "\" needs a number \"NUM_ZONES\"");
        return;
    }
    const int n = std::atoi(count->text.c_str());
    int zones = 0;
    for (const auto& c : set.children) {
        // rfind with position 0 tests for a prefix only. "NUM_ZONES" does not begin with "Zone"
        // and is passed over here, as is any other child.
        if (c->name.rfind("Zone", 0) != 0) {
            continue;
        }
        ++zones;
        // Zones are numbered by position, starting at 1. If "Zone1" is followed by "Zone3", zones
        // is 2 at that point and the message asks for "Zone2".
        if (c->name != "Zone" + std::to_string(zones)) {
            check.Error(c->line, "\"" + c->name + "\" is out of order (\"Zone" + std::to_string(zones) + "\" expected)");
        }
        for (const char* k : {"topX", "topZ", "bottomX", "bottomZ"}) {
            const std::string* v = c->Attribute(k);
            if (v == nullptr || !IsNumber(*v, false)) {
                check.Error(c->line, "\"" + c->name + "\" needs a number \"" + k + "\"");
            }
        }
    }
    // The declared count must equal the zones found and lie in 0 to 12, so 13 zones with a
    // matching NUM_ZONES of 13 still fail.
    if (n != zones || n < 0 || n > 12) {
        check.Error(count->line, "\"" + set.name + "\" gives NUM_ZONES " + count->text + " for " +
                                     std::to_string(zones) + " zones (at most 12)");
    }
}

// The zone files' taker elements and their sets.
void CheckZoneFile(const File& f, Checker& check)
{
    // The last case needs no test of its own, because CheckGroups calls this only for the three
    // paths in kZoneFiles.
    const char* taker = f.path == "Ai/cornerzones.xml"        ? "PrCornerTaker"
                        : f.path == "Ai/FreeKickZipZones.xml" ? "PrFreeKickTaker"
                                                              : "PrGoalKickTaker";
    for (const auto& g : f.groups) {
        if (g->name != taker) {
            check.Error(g->line, "\"" + f.path + "\" holds only \"" + taker + "\"");
            continue;
        }
        // The corner and goal kick files hold their zones directly in the taker element; the free
        // kick file has one more level, ZONESET1 to ZONESET3, and each of those is a zone set.
        if (f.path != "Ai/FreeKickZipZones.xml") {
            CheckZoneSet(*g, check);
            continue;
        }
        for (int s = 1; s <= 3; ++s) {
            const Element* set = g->Child("ZONESET" + std::to_string(s));
            if (set == nullptr) {
                check.Error(g->line, "\"" + g->name + "\" needs \"ZONESET" + std::to_string(s) + "\"");
            } else {
                CheckZoneSet(*set, check);
            }
        }
    }
}

// Works in three steps: the set of files, then the zone files, then the groups of all files
// together. The groups are gathered across files because a group may stand in any file, and only
// the whole source shows which are missing or repeated.
void CheckGroups(const std::vector<File>& files, Checker& check)
{
    std::map<std::string, int> fileSeen;
    for (const File& f : files) {
        if (!Known(kFiles, std::size(kFiles), f.path)) {
            check.Error(f.line, "\"" + f.path + "\" is not one of the 17 tunable files");
        }
        // The lookup creates the entry with 0, so the first sight passes and later ones are
        // reported. It also leaves an entry for each path seen, which the search for missing files
        // below relies on.
        if (fileSeen[f.path]++ > 0) {
            check.Error(f.line, "\"" + f.path + "\" is given twice");
        }
    }
    for (const char* path : kFiles) {
        if (fileSeen.count(path) == 0) {
            check.Error(0, std::string("the file \"") + path + "\" is missing");
        }
    }

    for (const File& f : files) {
        if (kZoneFiles.count(f.path) != 0) {
            CheckZoneFile(f, check);
        }
    }
    std::map<std::string, const Element*> groups;
    for (const File& f : files) {
        for (const auto& g : f.groups) {
            // Null after the loop means that the name is not in kGroups.
            const GroupSpec* wanted = nullptr;
            for (const GroupSpec& s : kGroups) {
                if (g->name == s.name) {
                    wanted = &s;
                }
            }
            if (wanted == nullptr) {
                if (kZoneFiles.count(f.path) != 0) {
                    continue;  // checked by CheckZoneFile
                }
                {
                    check.Error(g->line, "\"" + g->name + "\" is not a group the match engine reads");
                }
                continue;
            }
            // A repeated group gets this one message and no further checks, so its content is only
            // looked at once the repetition is gone.
            if (groups.count(g->name) != 0) {
                check.Error(g->line, "\"" + g->name + "\" is given twice (only the first file's would be read)");
                continue;
            }
            // Recorded before its content is checked, so an incomplete group is reported for what
            // it lacks and not also as missing. The map only borrows the element, which files
            // owns.
            groups[g->name] = g.get();
            for (const std::string& child : Words(wanted->children)) {
                if (g->Child(child) == nullptr) {
                    check.Error(g->line, "\"" + g->name + "\" needs \"" + child + "\"");
                }
            }
            if (wanted->curves > 0) {
                // A null result needs no message here, because the loop over the required children
                // has already reported it.
                if (const Element* ranges = g->Child("RatingRanges")) {
                    if (static_cast<int>(ranges->children.size()) != wanted->curves) {
                        check.Error(ranges->line, "\"" + g->name + "\" has " + std::to_string(ranges->children.size()) +
                                                      " curves, it needs " + std::to_string(wanted->curves));
                    }
                    for (const auto& c : ranges->children) {
                        CheckCurve(*c, check);
                    }
                }
            }
            // Starts at the group itself and covers its whole tree, the curves included.
            CheckSkillParams(*g, check);
            if (g->name == "AiAbilityStats") {
                CheckAbilityStats(*g, check);
            }
        }
    }
    // Runs last, when the groups of all files are known; the missing ones are reported in table
    // order.
    for (const GroupSpec& s : kGroups) {
        if (groups.count(s.name) == 0) {
            check.Error(0, std::string("the group \"") + s.name + "\" is missing");
        }
    }
}

// Serves both attribute values and texts. Each input character is handled once, so the '&' of an
// inserted entity is not escaped again: a<b & c becomes a&lt;b &amp; c. A single quote may stay,
// since attributes are written in double quotes.
std::string Escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Writes the element and, by recursion, everything below it. depth sets only the indent, two
// spaces a level.
void WriteElement(std::ostream& out, const Element& e, int depth)
{
    const std::string pad(static_cast<std::size_t>(2 * depth), ' ');
    out << pad << '<' << e.name;
    for (const auto& a : e.attributes) {
        out << ' ' << a.first << "=\"" << Escape(a.second) << '"';
    }
    // The text stays on the line of its tags, so that no indent or line break becomes part of the
    // value.
    if (e.hasText) {
        out << '>' << Escape(e.text) << "</" << e.name << ">\n";
    } else if (e.children.empty()) {
        out << "/>\n";
    } else {
        out << ">\n";
        for (const auto& c : e.children) {
            WriteElement(out, *c, depth + 1);
        }
        out << pad << "</" << e.name << ">\n";
    }
}

// Expects files that passed CheckGroups. It stops at the first file that cannot be written, and
// those written before it stay on disk.
bool Write(const std::vector<File>& files, const std::string& outDir, const std::string& source)
{
    for (const File& f : files) {
        const std::filesystem::path path = std::filesystem::path(outDir) / f.path;
        std::error_code ec;
        // The error code overload keeps this from throwing on a file system error. The code is not
        // read, because a directory that could not be made shows up when the file fails to open.
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path);
        if (!out) {
            std::fprintf(stderr, "mktunables: cannot write %s\n", path.string().c_str());
            return false;
        }
        out << "<?xml version=\"1.0\"?>\n";
        // Only the file name of the source goes in, so the output does not depend on the directory
        // the source was read from.
        out << "<!-- Made by mktunables from " << Escape(std::filesystem::path(source).filename().string())
            << "; edit the source, not this file. -->\n";
        out << "<AI>\n";
        for (const auto& g : f.groups) {
            // Groups start at depth 1 because the "AI" root element, written by hand here, takes
            // depth 0.
            WriteElement(out, *g, 1);
        }
        out << "</AI>\n";
        if (!out) {
            std::fprintf(stderr, "mktunables: cannot write %s\n", path.string().c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    CompileCommandLine line;
    // A result of 0 or more is an exit code and ends the program; a negative one means go on. The
    // code below indexes positional without testing its size, so it needs the source there, and
    // the output directory too unless only checking.
    if (const int code = ReadCompileCommandLine("mktunables", kUsage, argc, argv, line); code >= 0) {
        return code;
    }
    const bool checkOnly = line.checkOnly;
    const std::vector<std::string>& positional = line.positional;
    Checker check(positional[0]);
    std::vector<File> files;
    if (!Parse(positional[0], check, files)) {
        return 1;
    }
    // Runs even if Parse reported bad lines, so one run shows both kinds of problem. A group
    // dropped for a bad line can then also be reported as missing.
    CheckGroups(files, check);
    if (check.Errors() > 0) {
        std::fprintf(stderr, "mktunables: %d error(s) in %s\n", check.Errors(), positional[0].c_str());
        return 1;
    }
    // With --check the second operand is not touched, and the exit code alone tells whether the
    // source passed.
    if (!checkOnly && !Write(files, positional[1], positional[0])) {
        return 1;
    }
    return 0;
}
