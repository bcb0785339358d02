// The user-profiles service: facts about one user (the whole profile, the
// exhibition and cooperative records, the karma).

//gsoap KOBUserProfiles service name: KOBUserProfiles
//gsoap KOBUserProfiles service style: rpc
//gsoap KOBUserProfiles service encoding: encoded
//gsoap KOBUserProfiles service namespace: urn:KOBUserProfiles-schema

// Built-in types every lobby service declares. Only the 64-bit xsd:int, the
// text and the 32-bit truth value appear in messages; the others reach the
// reader by type alone.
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

struct KOBUserProfiles__MatchResult
{
    xsd__int Team1Score;
    xsd__int Team2Score;
};

struct KOBUserProfiles__ExhibitionProfile
{
    xsd__int Rank;
    xsd__int GamesPlayed;
    xsd__int GamesWon;
    xsd__int GamesLost;
    xsd__int GamesDrawn;
    xsd__int GoalsScored;
    xsd__int GoalsConceded;
    xsd__int YellowCards;
    xsd__int RedCards;
    struct KOBUserProfiles__MatchResult BiggestWin;
    struct KOBUserProfiles__MatchResult BiggestLoss;
    xsd__string Form;
};

struct KOBUserProfiles__CooperativeProfile
{
    xsd__int Played;
    xsd__int Pass;
    xsd__int Cross;
    xsd__int Dribble;
    xsd__int Tackle;
    xsd__int ShotAccuracy;
    xsd__int DisciplinaryPoints;
    xsd__int Goals;
    xsd__int Assists;
};

struct KOBUserProfiles__UserProfile
{
    xsd__int UserID;
    xsd__string UserName;
    xsd__int Karma;
    enum xsd__boolean UserIsBuddy;
    enum xsd__boolean UserIsIgnored;
    struct KOBUserProfiles__ExhibitionProfile Exhibition;
    struct KOBUserProfiles__CooperativeProfile Cooperative;
};

struct KOBUserProfiles__StringList
{
    xsd__string *__ptr;
    int __size;
};

struct KOBUserProfiles__getUserProfileResponse
{
    struct KOBUserProfiles__UserProfile Profile;
};
int KOBUserProfiles__getUserProfile(xsd__int UserID, struct KOBUserProfiles__getUserProfileResponse *);

struct KOBUserProfiles__getExhibitionProfileResponse
{
    struct KOBUserProfiles__ExhibitionProfile Profile;
};
int KOBUserProfiles__getExhibitionProfile(xsd__int UserID, struct KOBUserProfiles__getExhibitionProfileResponse *);

struct KOBUserProfiles__getCooperativeProfileResponse
{
    struct KOBUserProfiles__CooperativeProfile Profile;
};
int KOBUserProfiles__getCooperativeProfile(xsd__int UserID, struct KOBUserProfiles__getCooperativeProfileResponse *);

struct KOBUserProfiles__getPlayerKarmaResponse
{
    xsd__int Karma;
};
int KOBUserProfiles__getPlayerKarma(xsd__int UserID, struct KOBUserProfiles__getPlayerKarmaResponse *);
