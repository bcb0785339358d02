/*
 * Keeps the language, game version and user profile as static state shared by the whole program,
 * and uses them to fill in game names and to answer menu availability. It also passes end-of-match
 * events on to the reward handler, once RegisterEndOfMatchHandler has been called.
 */
#include "gamedata/X5GameSettings.h"

#include "foundation/StorableHandlerMaker.h"
#include "foundation/EventManager.h"
#include "foundation/TextSystem.h"
#include "foundation/UnicodeString.h"

int X5GameSettings::m_GameVersion = 0;
UserProfile X5GameSettings::m_UserProfile;
unsigned char X5GameSettings::ms_Language = 0;

void X5GameSettings::SetLanguageAndEdition(int language, int version) {
    ms_Language = static_cast<unsigned char>(language);
    m_GameVersion = version;
}

void X5GameSettings::ReplaceGameName(UnicodeString& text) {
    TextID full;
    switch (m_GameVersion) {
    case 2: full = 1296; break;
    case 1: full = 1300; break;
    case 8: full = 1297; break;
    // Only version 0 depends on the language.
    case 0: full = ms_Language == 3 ? 1298 : ms_Language == 102 ? 1299 : 1295; break;
    default: full = 1295; break;
    }
    text.ReplaceAllInstances("%gameNameFull", GetText(full));
    // Each short name lies six ids after its long name, for example 1300 and 1306 for version 1.
    text.ReplaceAllInstances("%gameNameShort", GetText(full + 6));
}

void X5GameSettings::RegisterEndOfMatchHandler() {
    StorableHandler holder;
    StorableHandlerMaker::ConstructFunctionHandler(holder, &X5GameSettings::OnProgramEvent);
    HandlerList::Add(gEventManager.m_ProgramEvents, holder);
}

void X5GameSettings::OnProgramEvent(const void* event) {
    if (!event) return;
    // The kind is read through this cast, so every event sent here must begin with an int kind.
    const auto* end = static_cast<const EndOfMatchEvent*>(event);
    if (end->m_Kind != EndOfMatchEvent::kKind) return;
    gRewardHandler.AwardEndOfMatchTokens(end->m_Result);
}

bool AvailableInDemo() { return true; }
bool NotAvailableInDemo() { return false; }
bool TrueFunc() { return true; }
bool FalseFunc() { return false; }
bool InterviewAvailable() { return X5GameSettings::m_GameVersion != 8 && X5GameSettings::GetLanguage() == 2; }
