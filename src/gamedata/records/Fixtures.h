// Fixtures of a season and the scheduler that places every match on a day.
// Fixtures name the slots of their round until the round starts; the
// scheduler checks a day against the competition's breaks, exclusive-date
// competitions, the other matches of the same teams and the round's
// priority, and moves the match, or the matches of lower priority it
// displaces, to other days of the round.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

class CompHuman;
class Match;
class RoundDesc;
class XmlNode;

// The pairings of a round robin of c teams (c even): c - 1 days of c / 2
// pairings each.
std::vector<std::vector<std::pair<unsigned, unsigned>>> BuildRoundRobinPairings(unsigned c);

// A round robin of b teams meeting m times on the given days: slot
// numbers from group * b. Returns the ids of the records it created.
std::vector<std::uint16_t> GenerateRoundRobinMatches(unsigned b, unsigned m, const std::vector<unsigned>& days,
                                                     unsigned competition, unsigned round, unsigned group);

class MatchScheduler {
public:
    static constexpr unsigned kNoDay = 511;

    // The days of a round from today on.
    static void GetRoundDayRange(const RoundDesc& round, unsigned& start, unsigned& end);
    // count days spread evenly over the round's range.
    static std::vector<unsigned> PickMatchDays(const RoundDesc& round, unsigned count);
    // The round's days that fall on weekday w (1 Monday .. 7 Sunday).
    static std::vector<unsigned> GetDaysOnWeekday(const RoundDesc& round, unsigned w);

    static void AddMatchUnscheduled(CompHuman& competition, Match& match);
    static void AddMatch(CompHuman& competition, Match& match);
    static void SetMatchTeams(Match& match, unsigned home, unsigned away, const CompHuman& competition);
    static void ScheduleMatch(Match& match, const CompHuman& competition, bool displaced, unsigned preferredDay);
    // count acceptable days of the round for a match of those teams (none:
    // 0xffff), the matches they displace appended to displaced.
    static std::vector<unsigned> FindDays(unsigned preferredDay, unsigned home, unsigned away,
                                          const CompHuman& competition, unsigned round, unsigned count,
                                          std::vector<std::uint16_t>* displaced);
    static void AddToDay(unsigned day, unsigned match);
    static void RemoveFromDay(unsigned day, unsigned match);
    static std::vector<std::uint16_t> GetHumanMatches(const std::vector<std::uint16_t>& list);
};
