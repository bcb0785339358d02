// The language, the game version and the user profile, the game-name
// placeholders of the game texts, the demo availability call-backs of the
// menu entries and the end-of-match handler.
#pragma once

#include "gamedata/RewardHandler.h"
#include "gamedata/UserProfile.h"

class UnicodeString;

// The program event that ends a match (kind 14), with what the token awards
// need to know of it.
struct EndOfMatchEvent {
    static constexpr int kKind = 14;
    int m_Kind = kKind;
    EndOfMatchResult m_Result;
};

class X5GameSettings {
public:
    // Start-up passes the launcher's language and version 0.
    static void SetLanguageAndEdition(int language, int version);
    static int GetLanguage() { return ms_Language; }

    // The home team is named second in game version 8.
    static bool GetIsHomeTeamFirst() { return m_GameVersion != 8; }
    static bool GetIsHomeTeamSecond() { return !GetIsHomeTeamFirst(); }

    // Replaces "%gameNameFull" and "%gameNameShort" by the game's long and
    // short names (game texts by version and language).
    static void ReplaceGameName(UnicodeString& text);

    // Subscribes OnProgramEvent to the program events of the event manager.
    static void RegisterEndOfMatchHandler();
    // Kind 14 outside network matches: tokens and the results between users.
    static void OnProgramEvent(const void* event);

    // The game version: 0 by default; the disc's edition sets 0-3.
    static int m_GameVersion;
    static UserProfile m_UserProfile;

private:
    static unsigned char ms_Language;
};

// Availability call-backs of the menu entries.
bool AvailableInDemo();
bool NotAvailableInDemo();
bool TrueFunc();
bool FalseFunc();
// True when the game version is not 8 and the language is 2.
bool InterviewAvailable();
