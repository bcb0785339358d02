// The user-rankings service: a user's rank in a ranking table, and the hall
// of fame, a ranking table read page by page.

//gsoap KOBUserRankings service name: KOBUserRankings
//gsoap KOBUserRankings service style: rpc
//gsoap KOBUserRankings service encoding: encoded
//gsoap KOBUserRankings service namespace: urn:KOBUserRankings-schema

// Built-in types every lobby service declares. Only the 64-bit xsd:int and
// the text appear in messages; the others reach the reader by type alone.
typedef char xsd__byte;
typedef LONG64 xsd__int;
typedef int xsd__int_;
typedef LONG64 xsd__long;
typedef float xsd__float;
typedef float xsd__float_;
enum xsd__boolean { false_, true_ };
enum xsd__boolean_ { false__, true__ };
typedef char *xsd__string;
typedef char *xsd__string_;

enum KOBUserRankings__RankingType { EXHIBITION };

struct KOBUserRankings__UserRankingEntry
{
    xsd__int UserID;
    xsd__string Name;
    xsd__int Rank;
    xsd__int RankPoints;
    xsd__int GamesPlayed;
    xsd__int GamesWon;
    xsd__int GamesLost;
    xsd__int GamesDrawn;
    xsd__int GoalsScored;
    xsd__int GoalsConceded;
};

struct KOBUserRankings__UserRankingsList
{
    struct KOBUserRankings__UserRankingEntry *__ptr;
    int __size;
};

struct KOBUserRankings__getUserRankingResponse
{
    xsd__int Ranking;
};
int KOBUserRankings__getUserRanking(xsd__int UserID, enum KOBUserRankings__RankingType RankType,
                                    struct KOBUserRankings__getUserRankingResponse *);

struct KOBUserRankings__getHallOfFamePageResponse
{
    xsd__int PageReturned;
    xsd__int TotalPages;
    struct KOBUserRankings__UserRankingsList RankingsPage;
};
int KOBUserRankings__getHallOfFamePage(enum KOBUserRankings__RankingType Table, xsd__int Division,
                                       xsd__int RequestedPage, xsd__int PageSize,
                                       struct KOBUserRankings__getHallOfFamePageResponse *);
