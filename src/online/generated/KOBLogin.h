// The login service: accounts and sessions of the lobby server.

//gsoap KOBLogin service name: KOBLogin
//gsoap KOBLogin service style: rpc
//gsoap KOBLogin service encoding: encoded
//gsoap KOBLogin service namespace: urn:KOBLogin-schema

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

enum KOBLogin__MessageType { SYSTEM_MESSAGE, GENERAL_MESSAGE };

struct KOBLogin__Message
{
    xsd__int MessageID;
    enum KOBLogin__MessageType Type;
    xsd__string DateCreated;
    xsd__string DateExpires;
    xsd__string Subject;
    xsd__string Body;
};

struct KOBLogin__MessageList
{
    struct KOBLogin__Message *__ptr;
    int __size;
};

struct KOBLogin__registerPlayerResponse { };
int KOBLogin__registerPlayer(xsd__string BXTUsername, xsd__string BXTPassword,
                             struct KOBLogin__registerPlayerResponse *);

struct KOBLogin__loginPlayerResponse
{
    xsd__string SessionID;
    xsd__int UserID;
};
int KOBLogin__loginPlayer(xsd__string Username, xsd__string Password,
                          struct KOBLogin__loginPlayerResponse *);

struct KOBLogin__logoutPlayerResponse { };
int KOBLogin__logoutPlayer(struct KOBLogin__logoutPlayerResponse *);

struct KOBLogin__getSystemMessagesResponse
{
    struct KOBLogin__MessageList Messages;
};
int KOBLogin__getSystemMessages(struct KOBLogin__getSystemMessagesResponse *);
