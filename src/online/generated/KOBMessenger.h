// The messenger service: mail between players, buddy and room invitations,
// buddies kept in named folders, and the users a player ignores.
//
// An enumerator's single underscore is written as a hyphen ("BUDDY_INVITE"
// goes as "BUDDY-INVITE"); a record's or list's name behind the prefix is its
// XML type. Records and lists are held in their parents, only texts by
// pointer.

//gsoap KOBMessenger service name: KOBMessenger
//gsoap KOBMessenger service style: rpc
//gsoap KOBMessenger service encoding: encoded
//gsoap KOBMessenger service namespace: urn:KOBMessenger-schema

// Built-in types every lobby service declares. Only the 64-bit xsd:int, the
// text and the 32-bit truth value appear in messages; the others reach the
// reader by type alone.
typedef char xsd__byte;
// A 64-bit C type that still travels as xsd:int, so an ID above 2147483647 fits in the program.
typedef LONG64 xsd__int;
// gSOAP drops trailing underscores when it forms the XML name, so this 32-bit type and the 64-bit
// one above both stand for xsd:int.
typedef int xsd__int_;
typedef LONG64 xsd__long;
typedef float xsd__float;
typedef float xsd__float_;
enum xsd__boolean { false_, true_ };
// The enumerators of both enums share one scope, so this pair needs a second underscore to differ
// from false_ and true_; in XML both pairs read false and true.
enum xsd__boolean_ { false__, true__ };
typedef char *xsd__string;
typedef char *xsd__string_;

// Numbered from 0 (USER) to 5 (ROOM_INVITE) in the program, but sent by name. Reordering changes
// only the numbers, while renaming an enumerator changes the message.
enum KOBMessenger__MessageType {
    USER, SYSTEM, BUDDY_INVITE, BUDDY_INVITE_ACCEPTED, BUDDY_INVITE_DECLINE, ROOM_INVITE
};
enum KOBMessenger__MessageStatus { READ, UNREAD };
enum KOBMessenger__RoomType { PUBLIC_ROOM, PRIVATE_ROOM };

struct KOBMessenger__User
{
    xsd__int UserID;
    xsd__string Name;
};

// gSOAP recognises a dynamic array by these two member names: __ptr points to the first of __size
// records stored one after another. Renaming either would make this an ordinary record and change
// the XML. The other lists here follow the same pattern.
struct KOBMessenger__UserList
{
    struct KOBMessenger__User *__ptr;
    int __size;
};

struct KOBMessenger__Buddy
{
    struct KOBMessenger__User User;
    enum xsd__boolean isOnline;
    enum xsd__boolean isInGame;
    xsd__int RoomID;
    // Zero is PUBLIC_ROOM, so a zeroed record looks like a public room; this field alone cannot
    // show that the buddy is in a room at all.
    enum KOBMessenger__RoomType RoomType;
};

struct KOBMessenger__BuddyList
{
    struct KOBMessenger__Buddy *__ptr;
    int __size;
};

// The ID appears only in listings: the operations that create, delete or fill a folder name it by
// text.
struct KOBMessenger__BuddyFolder
{
    xsd__int ID;
    xsd__string Name;
    struct KOBMessenger__BuddyList Buddies;
};

struct KOBMessenger__BuddyFolderList
{
    struct KOBMessenger__BuddyFolder *__ptr;
    int __size;
};

struct KOBMessenger__BuddyLocation
{
    enum KOBMessenger__RoomType TypeOfRoom;
    xsd__int RoomID;
    xsd__int CurrentUserCount;
    xsd__int MaxUserCount;
};

struct KOBMessenger__BuddyLocationList
{
    struct KOBMessenger__BuddyLocation *__ptr;
    int __size;
};

struct KOBMessenger__MessageHeader
{
    xsd__int MessageID;
    enum KOBMessenger__MessageType Type;
    enum KOBMessenger__MessageStatus Status;
    // Carried as plain text, not as an XML date type, so the runtime neither checks nor converts
    // its form.
    xsd__string DateSent;
    struct KOBMessenger__User From;
    xsd__string Subject;
    xsd__int RoomID;
    xsd__string RoomPassword;
};

struct KOBMessenger__MessageHeaderList
{
    struct KOBMessenger__MessageHeader *__ptr;
    int __size;
};

struct KOBMessenger__Message
{
    struct KOBMessenger__MessageHeader Header;
    xsd__string Body;
};

struct KOBMessenger__MessageList
{
    struct KOBMessenger__Message *__ptr;
    int __size;
};

// What a sender supplies: unlike MessageHeader it has no field for the sender, ID, date or status.
// One message can go to several users through To.
struct KOBMessenger__UserMessage
{
    struct KOBMessenger__UserList To;
    xsd__string Subject;
    xsd__string Body;
};

struct KOBMessenger__BuddyInvite
{
    struct KOBMessenger__User To;
};

struct KOBMessenger__RoomInvite
{
    struct KOBMessenger__UserList To;
    xsd__int RoomID;
    xsd__string RoomPassword;
};

// ---------------------------------------------------------------- mail
struct KOBMessenger__sendMessageResponse { };
// In each operation the last parameter is the response record, and the int is the runtime's
// status, not a value from the service. Parameter names become element names in the request, so
// renaming one changes the protocol.
int KOBMessenger__sendMessage(struct KOBMessenger__UserMessage Message, struct KOBMessenger__sendMessageResponse *);

struct KOBMessenger__sendBuddyInviteResponse { };
int KOBMessenger__sendBuddyInvite(struct KOBMessenger__BuddyInvite Invite,
                                  struct KOBMessenger__sendBuddyInviteResponse *);

struct KOBMessenger__sendRoomInviteResponse { };
int KOBMessenger__sendRoomInvite(struct KOBMessenger__RoomInvite Invite, struct KOBMessenger__sendRoomInviteResponse *);

struct KOBMessenger__acceptBuddyInviteResponse { };
// The invitation is named by the ID of its message, not by the user who sent it; declining takes
// the same two arguments.
int KOBMessenger__acceptBuddyInvite(xsd__int InviteMessageID, enum xsd__boolean AddToMyList,
                                    struct KOBMessenger__acceptBuddyInviteResponse *);

struct KOBMessenger__declineBuddyInviteResponse { };
int KOBMessenger__declineBuddyInvite(xsd__int InviteMessageID, enum xsd__boolean AddToMyList,
                                     struct KOBMessenger__declineBuddyInviteResponse *);

struct KOBMessenger__deleteMessageResponse { };
int KOBMessenger__deleteMessage(xsd__int MessageID, struct KOBMessenger__deleteMessageResponse *);

struct KOBMessenger__getMessageHeadersResponse
{
    struct KOBMessenger__MessageHeaderList MsgHeaders;
};
int KOBMessenger__getMessageHeaders(struct KOBMessenger__getMessageHeadersResponse *);

struct KOBMessenger__getMessagesResponse
{
    struct KOBMessenger__MessageList Msgs;
};
int KOBMessenger__getMessages(struct KOBMessenger__getMessagesResponse *);

struct KOBMessenger__getMessageResponse
{
    struct KOBMessenger__Message Msg;
};
int KOBMessenger__getMessage(xsd__int MsgID, struct KOBMessenger__getMessageResponse *);

struct KOBMessenger__getUnreadMessageHeadersResponse
{
    struct KOBMessenger__MessageHeaderList MsgHeaders;
};
int KOBMessenger__getUnreadMessageHeaders(struct KOBMessenger__getUnreadMessageHeadersResponse *);

struct KOBMessenger__getUnreadMessagesResponse
{
    struct KOBMessenger__MessageList Msgs;
};
int KOBMessenger__getUnreadMessages(struct KOBMessenger__getUnreadMessagesResponse *);

struct KOBMessenger__getUnreadMessageCountResponse
{
    // A number alone, so a check for new mail need not fetch the headers and count them.
    xsd__int MsgCount;
};
int KOBMessenger__getUnreadMessageCount(struct KOBMessenger__getUnreadMessageCountResponse *);

// ------------------------------------------------------ buddies and folders
struct KOBMessenger__createFolderResponse { };
int KOBMessenger__createFolder(xsd__string FolderName, struct KOBMessenger__createFolderResponse *);

struct KOBMessenger__deleteFolderResponse { };
int KOBMessenger__deleteFolder(xsd__string FolderName, struct KOBMessenger__deleteFolderResponse *);

struct KOBMessenger__getMyBuddyListResponse
{
    // Despite the name these are folders, so a reader loops over them and then over each folder's
    // Buddies.
    struct KOBMessenger__BuddyFolderList BuddyList;
};
int KOBMessenger__getMyBuddyList(struct KOBMessenger__getMyBuddyListResponse *);

struct KOBMessenger__getMyIgnoreListResponse
{
    struct KOBMessenger__UserList IgnoredUsers;
};
int KOBMessenger__getMyIgnoreList(struct KOBMessenger__getMyIgnoreListResponse *);

struct KOBMessenger__moveBuddyResponse { };
// Only the target folder is given, so the caller need not know where the buddy is now.
int KOBMessenger__moveBuddy(xsd__int BuddyID, xsd__string FolderName, struct KOBMessenger__moveBuddyResponse *);

struct KOBMessenger__removeBuddyResponse { };
int KOBMessenger__removeBuddy(xsd__int UserID, struct KOBMessenger__removeBuddyResponse *);

struct KOBMessenger__addIgnoreResponse { };
int KOBMessenger__addIgnore(xsd__int UserID, struct KOBMessenger__addIgnoreResponse *);

struct KOBMessenger__removeIgnoreResponse { };
int KOBMessenger__removeIgnore(xsd__int UserID, struct KOBMessenger__removeIgnoreResponse *);
