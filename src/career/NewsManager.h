// The career's news stories: three lists of stories, each filed by its
// class. The story makers fill a story's text; for now a story carries the
// game text id of its message and the player it is about, and the season's
// injuries and suspensions of human teams are its only writers.
#pragma once

#include "foundation/UnicodeString.h"

#include <cstdint>
#include <memory>
#include <vector>

class NewsStory {
public:
    explicit NewsStory(int newsClass) : m_Class(newsClass) {}
    virtual ~NewsStory() = default;
    int GetClass() const { return m_Class; }

    UnicodeString m_Text;
    std::int32_t m_Flag = 0;
    // The game text of the message and the player it names (0x7fff none).
    unsigned m_TextId = 0;
    unsigned m_PlayerId = 0x7fff;
    unsigned m_TeamId = 0xffff;

private:
    int m_Class;
};

// Round starts, injuries, returns, suspensions, retirements.
class TeamAndCompetitionNewsStory : public NewsStory {
public:
    static constexpr int kClass = 335;
    TeamAndCompetitionNewsStory() : NewsStory(kClass) {}
};

namespace NewsStoryGenerators {
void GenerateInjuryStory(TeamAndCompetitionNewsStory& story, unsigned player, int injuryType);
void GenerateInjuryReturnStory(TeamAndCompetitionNewsStory& story, unsigned player);
void GenerateSuspensionStory(TeamAndCompetitionNewsStory& story, unsigned player, int matches, int bookingScope);
void GenerateSuspensionServedStory(TeamAndCompetitionNewsStory& story, unsigned player, int bookingScope);
}  // namespace NewsStoryGenerators

class NewsManager {
public:
    static constexpr int kLists = 3;
    // Takes the story and files it in its class's list.
    static void AddStory(std::unique_ptr<NewsStory> story);
    // Destroys every story of the three lists and empties them.
    static void DeleteAllNewsStories();
    static const std::vector<std::unique_ptr<NewsStory>>& GetList(int list);

    // The season's injury and suspension stories of human teams come here.
    static void InstallSeasonNews();
};
