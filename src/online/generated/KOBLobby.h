// The lobby service: rooms, teams, challenges, matches, their results and the
// users' event queues.
//
// An enumerator's single underscore is written as a hyphen ("OWN_GOAL" goes
// as "OWN-GOAL"); a record's or list's name behind the prefix is its XML
// type. Every record and list an operation carries is held in its message
// record, only texts by pointer.

//gsoap KOBLobby service name: KOBLobby
//gsoap KOBLobby service style: rpc
//gsoap KOBLobby service encoding: encoded
//gsoap KOBLobby service namespace: urn:KOBLobby-schema

// Built-in types every lobby service declares. Only the 64-bit xsd:int, the
// text and the 32-bit truth value appear in messages; the others reach the
// reader by type alone.
typedef char xsd__byte;
// This is 64 bits wide where a plain int has 32: narrowing a value to int loses anything above
// 2147483647, and a printf-style format needs its 64-bit form.
typedef LONG64 xsd__int;
// gSOAP drops trailing underscores from XML names, so this 32-bit type also goes as xsd:int. The
// underscore only gives it a C name apart from the 64-bit one.
typedef int xsd__int_;
typedef LONG64 xsd__long;
typedef float xsd__float;
typedef float xsd__float_;
// The values are 0 and 1. The trailing underscore keeps the names clear of the keywords, while the
// XML text stays "false" and "true".
enum xsd__boolean { false_, true_ };
// Enumerators share one scope in C, so a second truth type needs a second underscore on its
// values. For the same reason no enumeration below can reuse a name such as OPEN or PENDING.
enum xsd__boolean_ { false__, true__ };
// Text the gSOAP reader fills in belongs to the soap context and goes when soap_end runs, so copy
// whatever must last longer.
typedef char *xsd__string;
typedef char *xsd__string_;

// ------------------------------------------------------------ enumerations
enum KOBLobby__MatchEventType {
    // The numbers run from GOAL = 0 to YELLOW_CARD = 9, but a message carries the name. Renaming a
    // value changes the message; inserting one shifts the numbers behind it in compiled code.
    GOAL, PENALTY, OWN_GOAL, SHOT_ON_TARGET, SHOT_OFF_TARGET, OFFSIDE, CORNER, FOUL, RED_CARD, YELLOW_CARD
};
// No value stands for an accepted challenge; accepting one is its own operation, acceptChallenge,
// which answers with a match ID.
enum KOBLobby__ChallengeStatus { PENDING, TIMEDOUT, CANCELLED };
enum KOBLobby__QuitReasonType { USER_QUIT, DISCONNECT, NON_COOPERATIVE_PLAY, ABUSIVE_CONDUCT };
// The values are positions, not the lengths they name: FOUR is 0 and TWENTY is 4. Code that needs
// the number must map it, as a cast of TEN gives 3.
enum KOBLobby__MatchLength { FOUR, SIX, EIGHT, TEN, TWENTY };
enum KOBLobby__ExtraTimeFormat { GOLDENGOAL, SILVERGOAL, EXTRATIME, NOEXTRATIME };
// PASSWORD is 0, so a record cleared to zero asks for password access until Access is set.
enum KOBLobby__RoomAccess { PASSWORD, BUDDIES, OPEN };
enum KOBLobby__RoomType { PUBLIC, PRIVATE };
enum KOBLobby__AvailabilityStatus { AVAILABLE, UNAVAILABLE, INGAME };

// ------------------------------------------------- rooms, users and events
struct KOBLobby__IntList { xsd__int *__ptr; int __size; };
// gSOAP takes a record of __ptr followed by __size as a SOAP array, so both names and their order
// must stay. __ptr leads to __size elements lying side by side, here pointers to text; with __size
// 0 there is nothing to read through it.
struct KOBLobby__StringList { xsd__string *__ptr; int __size; };

// Both halves are text, so a number sent as a value has to be parsed by whoever reads the pair.
struct KOBLobby__StringTuple
{
    xsd__string Name;
    xsd__string Value;
};
struct KOBLobby__StringTupleList { struct KOBLobby__StringTuple *__ptr; int __size; };

struct KOBLobby__User
{
    xsd__int UserID;
    xsd__string UserName;
};
struct KOBLobby__UserList { struct KOBLobby__User *__ptr; int __size; };

// getMyPreferences reads this record whole, but no operation writes it whole: each field has its
// own set call.
struct KOBLobby__UserPreferences
{
    enum xsd__boolean AllowIncomingChallenges;
    enum xsd__boolean AllowUsersToJoinMyTeam;
    xsd__int MaximumCooperativeUsers;
};

// Each field is a definite choice, with no value for "any". A zeroed record therefore means FOUR,
// GOLDENGOAL and no penalties; a search that leaves a choice open needs the flags of
// RoomSearchCriteria.
struct KOBLobby__MatchSettings
{
    enum KOBLobby__MatchLength Length;
    enum KOBLobby__ExtraTimeFormat ETFormat;
    enum xsd__boolean Penalties;
};

// Settings and Creator are held by value, so copying a room copies them too, but the copy still
// shares the texts Name and Creator.UserName with the first.
struct KOBLobby__Room
{
    xsd__int RoomID;
    xsd__string Name;
    xsd__int NumPlayers;
    xsd__int MaxPlayers;
    struct KOBLobby__MatchSettings Settings;
    enum KOBLobby__RoomType Type;
    enum KOBLobby__RoomAccess Access;
    struct KOBLobby__User Creator;
};
struct KOBLobby__RoomList { struct KOBLobby__Room *__ptr; int __size; };

// Each Any flag belongs to the value right after it; ExcludeEmpty and ExcludeFull stand alone. A
// zeroed record is not an open search: its Any flags say false while Length still reads FOUR and
// ETFormat GOLDENGOAL.
struct KOBLobby__RoomSearchCriteria
{
    enum xsd__boolean AnyMatchLength;
    enum KOBLobby__MatchLength Length;
    enum xsd__boolean AnyETFormat;
    enum KOBLobby__ExtraTimeFormat ETFormat;
    enum xsd__boolean AnyPenaltyFormat;
    enum xsd__boolean Penalties;
    enum xsd__boolean ExcludeEmpty;
    enum xsd__boolean ExcludeFull;
    enum xsd__boolean AnyRoomName;
    xsd__string RoomName;
    enum xsd__boolean AnyCreatorID;
    xsd__int CreatorID;
};

struct KOBLobby__RoomMember
{
    struct KOBLobby__User Manager;
    xsd__int TeamID;
    xsd__string TeamName;
    enum KOBLobby__AvailabilityStatus Status;
    xsd__int Rank;
};
struct KOBLobby__RoomMemberList { struct KOBLobby__RoomMember *__ptr; int __size; };

// A challenge has no ID of its own. acceptChallenge takes a challenger's ID instead, and the user
// here is Challenger.Manager.
struct KOBLobby__ReceivedChallenge
{
    struct KOBLobby__RoomMember Challenger;
    enum KOBLobby__ChallengeStatus Status;
    // The time comes as text and would need parsing, while TimeLeft is a number that can be used
    // without comparing clocks.
    xsd__string IssuedTime;
    xsd__int TimeLeft;
};
struct KOBLobby__ReceivedChallengeList { struct KOBLobby__ReceivedChallenge *__ptr; int __size; };

struct KOBLobby__ChatMessage
{
    struct KOBLobby__User From;
    xsd__string Text;
};
struct KOBLobby__ChatMessageList { struct KOBLobby__ChatMessage *__ptr; int __size; };

// Class and Code are plain numbers without an enumeration here, so the compiler cannot check them.
// Details travel as name and value pairs in Data.
struct KOBLobby__Event
{
    xsd__int SenderID;
    xsd__int Class;
    xsd__int Code;
    xsd__string Message;
    struct KOBLobby__StringTupleList Data;
};
struct KOBLobby__EventList { struct KOBLobby__Event *__ptr; int __size; };

// ------------------------------------------------------ matches and teams
struct KOBLobby__Side
{
    struct KOBLobby__User Manager;
    xsd__string TeamName;
    xsd__int TeamID;
    // The limit is separate from the present number, which is CoopPlayers.__size: with a limit of
    // 3 and a __size of 1, two places are left.
    xsd__int MaxCoopPlayers;
    struct KOBLobby__UserList CoopPlayers;
};

struct KOBLobby__PendingMatch
{
    xsd__int MatchID;
    struct KOBLobby__Side Team1;
    struct KOBLobby__Side Team2;
    xsd__string StartTime;
    xsd__int CoopJoinWindow;
    enum KOBLobby__MatchLength Duration;
};
struct KOBLobby__PendingMatchList { struct KOBLobby__PendingMatch *__ptr; int __size; };

// Unlike a pending match, this has no start time or join window; it carries the running time and
// score instead.
struct KOBLobby__InProgressMatch
{
    xsd__int MatchID;
    struct KOBLobby__Side Team1;
    struct KOBLobby__Side Team2;
    enum KOBLobby__MatchLength Duration;
    xsd__int MatchTime;
    xsd__int Team1Score;
    xsd__int Team2Score;
    // Completed and aborted are separate flags, so check both before treating an entry of the list
    // as still being played.
    enum xsd__boolean MatchCompleted;
    enum xsd__boolean MatchAborted;
};
struct KOBLobby__InProgressMatchList { struct KOBLobby__InProgressMatch *__ptr; int __size; };

// The member names are the XML element names, so their spelling is part of the message and must
// match what the service uses, InjuryResiliance included.
struct KOBLobby__TeamPlayerAbilities
{
    xsd__int OverallRating;
    xsd__int DefensivePositioning;
    xsd__int OffensivePositioning;
    xsd__int Tackling;
    xsd__int Speed;
    xsd__int Strength;
    xsd__int Acceleration;
    xsd__int Stamina;
    xsd__int KickPower;
    xsd__int HeadingPower;
    xsd__int ShootingAccuracy;
    xsd__int HeadingAccuracy;
    xsd__int Finishing;
    xsd__int WorkRate;
    xsd__int AttackingMind;
    xsd__int Composure;
    xsd__int InjuryResiliance;
    xsd__int DecisionMaking;
    xsd__int OtherFoot;
    xsd__int PassingAccuracy;
    xsd__int ShotStopping;
    xsd__int PassingVision;
    xsd__int Agility;
    xsd__int BallControl;
    xsd__int Handling;
    xsd__int Dribbling;
    xsd__int CrossCatching;
};

struct KOBLobby__TeamPlayer
{
    xsd__int TeamPlayerID;
    xsd__string FirstName;
    xsd__string SecondName;
    xsd__int Age;
    xsd__int PlayerValue;
    xsd__int PlayerPosition;
    xsd__int FootPreference;
    xsd__string Likeness;
    struct KOBLobby__TeamPlayerAbilities Abilities;
};
struct KOBLobby__TeamPlayerList { struct KOBLobby__TeamPlayer *__ptr; int __size; };

// This holds just the player's ID and place. Names and abilities are in the TeamPlayer record with
// the same TeamPlayerID, which getMyTeam returns beside the team.
struct KOBLobby__SquadPosition
{
    xsd__int TeamPlayerID;
    xsd__int RoleCode;
    xsd__int FormationFlag;
};
struct KOBLobby__SquadPositionList { struct KOBLobby__SquadPosition *__ptr; int __size; };

struct KOBLobby__Team
{
    xsd__int TeamID;
    xsd__string TeamName;
    xsd__int RegionID;
    xsd__int StarRating;
    xsd__int DefaultStrategy;
    xsd__int NumDefenders;
    // Attackers come before midfielders here and in setMyTeamFormation. A 4-4-2 is therefore 4, 2,
    // 4 in field order, not 4, 4, 2.
    xsd__int NumAttackers;
    xsd__int NumMidfielders;
    // This and the next four fields hold role codes, not player IDs. To find the player, look for
    // the entry of SquadPositions with that RoleCode and take its TeamPlayerID.
    xsd__int CaptainRoleCode;
    xsd__int RightCornerRoleCode;
    xsd__int LeftCornerRoleCode;
    xsd__int FreeKickRoleCode;
    xsd__int PenaltyKickRoleCode;
    struct KOBLobby__SquadPositionList SquadPositions;
};

// The short form of a team repeats the first four fields of Team and leaves out formation and
// squad, which keeps a page of getTeams small.
struct KOBLobby__TeamDescription
{
    xsd__int TeamID;
    xsd__string TeamName;
    xsd__int RegionID;
    xsd__int StarRating;
};
struct KOBLobby__TeamDescriptionList { struct KOBLobby__TeamDescription *__ptr; int __size; };

// No user ID is included, so the record itself does not tell whose figures these are.
struct KOBLobby__CoopPlayResults
{
    xsd__int Crossing;
    xsd__int Passing;
    xsd__int Dribbling;
    xsd__int Tackling;
    xsd__int ShotAccuracy;
    xsd__int Assists;
};

// The teams bring their squad positions but no TeamPlayer records, so names and abilities must
// come from elsewhere by TeamPlayerID.
struct KOBLobby__MatchInitialisationData
{
    struct KOBLobby__MatchSettings Settings;
    xsd__int StadiumID;
    xsd__int RefStrictness;
    xsd__int TimeOfDay;
    xsd__int Weather;
    xsd__int Temperature;
    struct KOBLobby__Team Team1;
    struct KOBLobby__Team Team2;
};

// The side is not stated; it has to be worked out from the user or the player.
struct KOBLobby__MatchEvent
{
    xsd__int UserID;
    xsd__int TeamPlayerID;
    xsd__int Time;
    enum KOBLobby__MatchEventType Event;
};
struct KOBLobby__MatchEventList { struct KOBLobby__MatchEvent *__ptr; int __size; };

struct KOBLobby__TeamMatchTerritory
{
    xsd__int HomeTerritory;
    xsd__int MidfieldTerritory;
    xsd__int AwayTerritory;
    xsd__int Possession;
};

// The sides are called Team1Side and Team2Side here, but Team1 and Team2 in the pending and
// running match records. These are element names, so they cannot be made alike on one end alone.
struct KOBLobby__MatchReport
{
    xsd__int MatchID;
    struct KOBLobby__Side Team1Side;
    struct KOBLobby__Side Team2Side;
    xsd__int Team1Score;
    xsd__int Team2Score;
    xsd__int Team1Penalties;
    xsd__int Team2Penalties;
    struct KOBLobby__MatchEventList EventList;
    struct KOBLobby__TeamMatchTerritory Territory;
    xsd__int MatchTime;
    enum KOBLobby__MatchLength MatchDuration;
    enum xsd__boolean MatchCompleted;
};

// -------------------------------------------- rooms and room membership
struct KOBLobby__getPrivateRoomsResponse
{
    xsd__int PageReturned;
    // Rooms holds one page only; a caller who wants the whole list repeats the call until it has
    // covered TotalPages.
    xsd__int TotalPages;
    struct KOBLobby__RoomList Rooms;
};
// gSOAP builds the call from this prototype. The parameters before the last become the request's
// elements, under these names and in this order; the last one receives the answer. The int is
// gSOAP's status, and the answer counts only when that is SOAP_OK (0). The operations below follow
// the same pattern.
int KOBLobby__getPrivateRooms(struct KOBLobby__RoomSearchCriteria SearchCriteria, xsd__int RequestedPage,
                              xsd__int PageSize, struct KOBLobby__getPrivateRoomsResponse *);

struct KOBLobby__getPublicRoomCountResponse
{
    xsd__int RoomCount;
    xsd__int PlayerCount;
};
// This takes the same settings record as joinPublicRoom, so one filled record serves for both the
// count and the join.
int KOBLobby__getPublicRoomCount(struct KOBLobby__MatchSettings MatchPreferences,
                                 struct KOBLobby__getPublicRoomCountResponse *);

struct KOBLobby__joinPublicRoomResponse { xsd__int RoomID; };
// The caller gives settings rather than a room, so the ID in the answer is how it learns which
// room it is in.
int KOBLobby__joinPublicRoom(struct KOBLobby__MatchSettings Preferences, xsd__int TeamID,
                             struct KOBLobby__joinPublicRoomResponse *);

struct KOBLobby__createPrivateRoomResponse { xsd__int RoomID; };
// Password is a parameter whatever Access says, so it is part of the call for OPEN and BUDDIES
// rooms too.
int KOBLobby__createPrivateRoom(xsd__string RoomName, xsd__int MaxUsers, enum KOBLobby__RoomAccess Access,
                                xsd__string Password, struct KOBLobby__MatchSettings MatchPreferences,
                                struct KOBLobby__createPrivateRoomResponse *);

// An empty record is still an answer: the call waits for it, and the returned status is the one
// sign of success.
struct KOBLobby__deletePrivateRoomResponse { };
// The room is named by its text here, whereas joining and reading a profile go by RoomID.
int KOBLobby__deletePrivateRoom(xsd__string RoomName, struct KOBLobby__deletePrivateRoomResponse *);

struct KOBLobby__joinPrivateRoomResponse { };
int KOBLobby__joinPrivateRoom(xsd__int RoomID, xsd__int TeamID, xsd__string Password,
                              struct KOBLobby__joinPrivateRoomResponse *);

struct KOBLobby__leaveRoomResponse { };
// The request names neither room nor user, so the service has to know both from outside the
// message's parameters.
int KOBLobby__leaveRoom(struct KOBLobby__leaveRoomResponse *);

struct KOBLobby__getRoomMembersResponse { struct KOBLobby__RoomMemberList RoomMembers; };
int KOBLobby__getRoomMembers(struct KOBLobby__getRoomMembersResponse *);

struct KOBLobby__getRoomProfileResponse { struct KOBLobby__Room RoomProfile; };
int KOBLobby__getRoomProfile(xsd__int RoomID, struct KOBLobby__getRoomProfileResponse *);

// ------------------------------------------------------------------- chat
struct KOBLobby__sendChatResponse { };
int KOBLobby__sendChat(xsd__string Message, struct KOBLobby__sendChatResponse *);

struct KOBLobby__getChatResponse { struct KOBLobby__ChatMessageList Chat; };
// The request has no marker for what was read before, so which messages come back is up to the
// service.
int KOBLobby__getChat(struct KOBLobby__getChatResponse *);

// ---------------------------------------------------- teams and formation
struct KOBLobby__getTeamsResponse
{
    xsd__int PageReturned;
    xsd__int TotalPages;
    struct KOBLobby__TeamDescriptionList Teams;
};
int KOBLobby__getTeams(xsd__int RequestedPage, xsd__int PageSize, struct KOBLobby__getTeamsResponse *);

struct KOBLobby__getMyTeamResponse
{
    struct KOBLobby__Team TeamDetails;
    struct KOBLobby__TeamPlayerList TeamPlayers;
};
int KOBLobby__getMyTeam(struct KOBLobby__getMyTeamResponse *);

struct KOBLobby__changeTeamResponse { };
int KOBLobby__changeTeam(xsd__int TeamID, struct KOBLobby__changeTeamResponse *);

struct KOBLobby__setMyTeamFormationResponse { };
// The parameters repeat the fields of Team from DefaultStrategy to SquadPositions in the same
// order. Nine of them in a row are plain numbers, so the compiler will not notice two that are
// swapped.
int KOBLobby__setMyTeamFormation(xsd__int DefaultStrategy, xsd__int NumDefenders, xsd__int NumAttackers,
                                 xsd__int NumMidfielders, xsd__int CaptainRoleCode, xsd__int RightCornerRoleCode,
                                 xsd__int LeftCornerRoleCode, xsd__int FreeKickRoleCode,
                                 xsd__int PenaltyKickRoleCode, struct KOBLobby__SquadPositionList SquadPositions,
                                 struct KOBLobby__setMyTeamFormationResponse *);

// ------------------------------------------------------------- challenges
struct KOBLobby__challengePlayerResponse { };
// This takes the ID of the challenged user, while acceptChallenge takes that of the challenger.
// Both are plain numbers, so a mix-up compiles.
int KOBLobby__challengePlayer(xsd__int ChallengeeID, struct KOBLobby__challengePlayerResponse *);

struct KOBLobby__getReceivedChallengesResponse { struct KOBLobby__ReceivedChallengeList Challenges; };
int KOBLobby__getReceivedChallenges(struct KOBLobby__getReceivedChallengesResponse *);

struct KOBLobby__acceptChallengeResponse { xsd__int MatchID; };
int KOBLobby__acceptChallenge(xsd__int ChallengerID, struct KOBLobby__acceptChallengeResponse *);

// ---------------------------------------------- match set-up and queueing
struct KOBLobby__initiateMatchResponse { xsd__int MatchID; };
int KOBLobby__initiateMatch(xsd__int ChallengeeID, struct KOBLobby__initiateMatchResponse *);

struct KOBLobby__createMatchResponse { xsd__int MatchID; };
// The shape is the same as initiateMatch, but the operation's name is part of the request, so one
// cannot stand in for the other.
int KOBLobby__createMatch(xsd__int ChallengeeID, struct KOBLobby__createMatchResponse *);

struct KOBLobby__joinMatchResponse { };
// The manager's ID comes first and the match ID second; both have the same type, so keep the order
// in mind.
int KOBLobby__joinMatch(xsd__int ManagerUserID, xsd__int MatchID, struct KOBLobby__joinMatchResponse *);

struct KOBLobby__getQueuePositionResponse
{
    xsd__int Position;
    xsd__int ControllersAvailable;
};
int KOBLobby__getQueuePosition(struct KOBLobby__getQueuePositionResponse *);

// Besides the two fields of the plain queue answer, this one brings a window and events, which a
// caller must handle here as well as those from getEvents.
struct KOBLobby__getSideQueuePositionResponse
{
    xsd__int Position;
    xsd__int ControllersAvailable;
    xsd__int AssignmentWindow;
    struct KOBLobby__EventList Events;
};
int KOBLobby__getSideQueuePosition(struct KOBLobby__getSideQueuePositionResponse *);

struct KOBLobby__controllersAssignedResponse { };
int KOBLobby__controllersAssigned(xsd__int NumberAssigned, struct KOBLobby__controllersAssignedResponse *);

struct KOBLobby__startMatchResponse
{
    struct KOBLobby__StringTupleList TerraplaySessionInfo;
    struct KOBLobby__MatchInitialisationData MatchSetupInfo;
};
int KOBLobby__startMatch(struct KOBLobby__startMatchResponse *);

struct KOBLobby__getMatchStartDataResponse
{
    struct KOBLobby__StringTupleList TerraplaySessionInfo;
    struct KOBLobby__MatchInitialisationData MatchSetupInfo;
    // Unlike startMatch, this answer says whether the match is ready, so test the flag before
    // using the set-up data above.
    enum xsd__boolean MatchReady;
    xsd__int CoopJoinWindow;
    struct KOBLobby__EventList Events;
};
int KOBLobby__getMatchStartData(struct KOBLobby__getMatchStartDataResponse *);

// ------------------------------------------------ match progress and result
struct KOBLobby__quitMatchResponse { };
// Quitting gives a reason but no user, while abortMatch gives a user but no reason.
int KOBLobby__quitMatch(enum KOBLobby__QuitReasonType Reason, struct KOBLobby__quitMatchResponse *);

struct KOBLobby__abortMatchResponse { };
int KOBLobby__abortMatch(xsd__int UserID, struct KOBLobby__abortMatchResponse *);

struct KOBLobby__finishMatchResponse { };
// Neither a match ID nor a score is sent, here or in postMatchUpdate; goals appear just as entries
// of Events. The co-op figures go with this final call alone.
int KOBLobby__finishMatch(struct KOBLobby__TeamMatchTerritory Territory, struct KOBLobby__MatchEventList Events,
                          struct KOBLobby__CoopPlayResults CoopData, struct KOBLobby__finishMatchResponse *);

struct KOBLobby__postMatchUpdateResponse { };
// The update adds the current match time, which finishMatch does not carry.
int KOBLobby__postMatchUpdate(struct KOBLobby__TeamMatchTerritory Territory, struct KOBLobby__MatchEventList Events,
                              xsd__int CurrentMatchTime, struct KOBLobby__postMatchUpdateResponse *);

struct KOBLobby__getMatchResultResponse { struct KOBLobby__MatchReport ResultDetails; };
int KOBLobby__getMatchResult(xsd__int MatchID, struct KOBLobby__getMatchResultResponse *);

struct KOBLobby__getInProgressMatchesResponse { struct KOBLobby__InProgressMatchList Matches; };
int KOBLobby__getInProgressMatches(struct KOBLobby__getInProgressMatchesResponse *);

struct KOBLobby__getPendingMatchesResponse { struct KOBLobby__PendingMatchList Matches; };
int KOBLobby__getPendingMatches(struct KOBLobby__getPendingMatchesResponse *);

// ------------------------------------ own rooms, passwords and preferences
struct KOBLobby__getMyPasswordsResponse { struct KOBLobby__StringList Passwords; };
// The answer is bare texts without room IDs, so it does not show by itself which room a password
// belongs to.
int KOBLobby__getMyPasswords(struct KOBLobby__getMyPasswordsResponse *);

struct KOBLobby__getMyRoomNamesResponse { struct KOBLobby__StringList RoomNames; };
int KOBLobby__getMyRoomNames(struct KOBLobby__getMyRoomNamesResponse *);

struct KOBLobby__setAllowIncomingChallengesResponse { };
int KOBLobby__setAllowIncomingChallenges(enum xsd__boolean AllowChallenges,
                                         struct KOBLobby__setAllowIncomingChallengesResponse *);

struct KOBLobby__setAllowUsersToJoinMyTeamResponse { };
int KOBLobby__setAllowUsersToJoinMyTeam(enum xsd__boolean AllowJoin,
                                        struct KOBLobby__setAllowUsersToJoinMyTeamResponse *);

struct KOBLobby__setMaximumCooperativeUsersResponse { };
int KOBLobby__setMaximumCooperativeUsers(xsd__int MaximumUsers,
                                         struct KOBLobby__setMaximumCooperativeUsersResponse *);

struct KOBLobby__getMyPreferencesResponse { struct KOBLobby__UserPreferences Preferences; };
int KOBLobby__getMyPreferences(struct KOBLobby__getMyPreferencesResponse *);

// ----------------------------------------------------------------- events
struct KOBLobby__getEventsResponse { struct KOBLobby__EventList Events; };
int KOBLobby__getEvents(struct KOBLobby__getEventsResponse *);

struct KOBLobby__pushEventsResponse { };
// UserID is the receiver; the sender stands in each event's SenderID, so a list needs that filled
// in entry by entry.
int KOBLobby__pushEvents(xsd__int UserID, struct KOBLobby__EventList Events, struct KOBLobby__pushEventsResponse *);

// ---------------------------------------------- debugging and administration
struct KOBLobby__debugGetRoomsResponse { struct KOBLobby__RoomList Rooms; };
int KOBLobby__debugGetRooms(struct KOBLobby__debugGetRoomsResponse *);

struct KOBLobby__debugFindPublicRoomsResponse { struct KOBLobby__RoomList Rooms; };
// The rooms come back as one list, without the pages getPrivateRooms uses.
int KOBLobby__debugFindPublicRooms(struct KOBLobby__MatchSettings Preferences,
                                   struct KOBLobby__debugFindPublicRoomsResponse *);

struct KOBLobby__debugFindPrivateRoomsResponse { struct KOBLobby__RoomList Rooms; };
int KOBLobby__debugFindPrivateRooms(struct KOBLobby__MatchSettings Preferences,
                                    struct KOBLobby__debugFindPrivateRoomsResponse *);

struct KOBLobby__debugBalanceRoomsResponse { };
int KOBLobby__debugBalanceRooms(struct KOBLobby__debugBalanceRoomsResponse *);

struct KOBLobby__shutdownResponse { };
int KOBLobby__shutdown(struct KOBLobby__shutdownResponse *);

struct KOBLobby__flushConfigCacheResponse { };
int KOBLobby__flushConfigCache(struct KOBLobby__flushConfigCacheResponse *);

struct KOBLobby__getServerDescriptionResponse { xsd__string Description; };
int KOBLobby__getServerDescription(struct KOBLobby__getServerDescriptionResponse *);
