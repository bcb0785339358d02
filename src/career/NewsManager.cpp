#include "career/NewsManager.h"

#include "foundation/TextSystem.h"
#include "gamedata/SeasonStatistics.h"

namespace {

std::vector<std::unique_ptr<NewsStory>> gLists[NewsManager::kLists];

void Fill(NewsStory& story, unsigned textId, unsigned player) {
    story.m_TextId = textId;
    story.m_PlayerId = player;
    story.m_Text = GetText(TextID(textId));
}

template <class Make>
void File(unsigned team, Make make) {
    auto story = std::make_unique<TeamAndCompetitionNewsStory>();
    story->m_TeamId = team;
    make(*story);
    NewsManager::AddStory(std::move(story));
}

const SeasonNewsLink::Calls kSeasonNews = {
    [](unsigned team, unsigned player, int type) {
        File(team, [&](auto& s) { NewsStoryGenerators::GenerateInjuryStory(s, player, type); });
    },
    [](unsigned team, unsigned player) {
        File(team, [&](auto& s) { NewsStoryGenerators::GenerateInjuryReturnStory(s, player); });
    },
    [](unsigned team, unsigned player, int matches, int scope) {
        File(team, [&](auto& s) { NewsStoryGenerators::GenerateSuspensionStory(s, player, matches, scope); });
    },
    [](unsigned team, unsigned player, int scope) {
        File(team, [&](auto& s) { NewsStoryGenerators::GenerateSuspensionServedStory(s, player, scope); });
    },
};

}  // namespace

namespace NewsStoryGenerators {

void GenerateInjuryStory(TeamAndCompetitionNewsStory& story, unsigned player, int injuryType) {
    Fill(story, 1445u + unsigned(injuryType), player);
}
void GenerateInjuryReturnStory(TeamAndCompetitionNewsStory& story, unsigned player) { Fill(story, 765, player); }
void GenerateSuspensionStory(TeamAndCompetitionNewsStory& story, unsigned player, int, int bookingScope) {
    Fill(story, bookingScope == 2 ? 768 : bookingScope == 3 ? 770 : 766, player);
}
void GenerateSuspensionServedStory(TeamAndCompetitionNewsStory& story, unsigned player, int bookingScope) {
    Fill(story, bookingScope == 2 ? 769 : bookingScope == 3 ? 771 : 767, player);
}

}  // namespace NewsStoryGenerators

void NewsManager::AddStory(std::unique_ptr<NewsStory> story) {
    if (!story) return;
    // The team-and-competition stories go to the first list.
    gLists[0].push_back(std::move(story));
}

void NewsManager::DeleteAllNewsStories() {
    for (auto& list : gLists) list.clear();
}

const std::vector<std::unique_ptr<NewsStory>>& NewsManager::GetList(int list) {
    return gLists[list >= 0 && list < kLists ? list : 0];
}

void NewsManager::InstallSeasonNews() { SeasonNewsLink::Install(&kSeasonNews); }
