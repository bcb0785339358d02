/*
 * Brings the network interface up and down and logs a user in to and out of the lobby. The two
 * modules are loaded and initialised first; Activate then applies a configuration and either waits
 * for the link itself or returns 6, after which PollForInterfaceStart is called until it gives
 * something else. Both measure the same 60 seconds, counted by StartCounting and UpdateElapsed. A
 * successful login and a logout each change the logged-in flag, the stored user and the poll's
 * suspension together, so these stay in step.
 */
#include "online/session/NetLink.h"

#include "foundation/Clock.h"
#include "menuframework/Menu.h"
#include "menuframework/online/MenuOnline.h"
#include "online/services/LoginClient.h"
#include "online/session/LoginCipher.h"
#include "online/session/OnlineMatchData.h"
#include "online/session/QandrimexClients.h"
#include "online/session/QandrimexUtils.h"
#include "online/soapbase/LobbySettings.h"
#include "platform/kernel/Kernel.h"
#include "platform/sif/Sif.h"

namespace {

constexpr int kStartLimitSeconds = 60;

// The clock gives seconds in BCD, one decimal digit per four bits: 0x45 is 4 * 10 + 5 = 45.
int NetLinkSecondsOf(const KvoCdClock& clock) { return (clock.second >> 4) * 10 + (clock.second & 0xF); }

// Loads a module, trying again at once up to the limit; true once loaded.
bool LoadNetModule(const char* path) {
    for (int attempt = 0; attempt < NetLink::kModuleLoadAttempts; ++attempt)
        if (kvoSifLoadModule(path, 0, nullptr) >= 0) return true;
    return false;
}

}  // namespace

NetLink::NetLink() = default;

void NetLink::ResetForTest() { *this = NetLink(); }

// Loads and then initialises the control module; once the flag is 1, further calls return at once.
// A failed load or initialisation leaves the flag 0, so the next call tries both again.
int NetLink::InitEzNetCtl() {
    if (m_ControlModule != 0) return m_ControlModule;
    if (!LoadNetModule(kControlModule)) return 0;
    if (kvoEzNetCtlInit() >= 0) m_ControlModule = 1;
    m_LinkTimer = -1;
    return m_ControlModule;
}

void NetLink::ExitEzNetCtl() {
    // The flag is cleared only when the exit succeeds, so after a failed one the module still
    // counts as initialised and the exit can be tried again.
    if (m_ControlModule != 0 && kvoEzNetCtlExit() >= 0) m_ControlModule = 0;
}

int NetLink::InitEzNetCnf() {
    if (m_ConfigurationModule != 0) return m_ConfigurationModule;
    if (!LoadNetModule(kConfigurationModule)) return 0;
    if (kvoEzNetCnfInit() >= 0) m_ConfigurationModule = 1;
    return m_ConfigurationModule;
}

void NetLink::ExitEzNetCnf() {
    if (m_ConfigurationModule != 0 && kvoEzNetCnfExit() >= 0) m_ConfigurationModule = 0;
}

void NetLink::StartCounting() {
    kvoCdReadClock(&m_StartClock);
    m_LastSecond = NetLinkSecondsOf(m_StartClock);
    m_ElapsedSeconds = 0;
}

void NetLink::UpdateElapsed() {
    KvoCdClock now{};
    // A failed read leaves the count alone; the next good read adds the seconds missed, because
    // m_LastSecond has not moved either.
    if (kvoCdReadClock(&now) != 1) return;
    const int second = NetLinkSecondsOf(now);
    if (second == m_LastSecond) return;
    // Only the seconds within the minute are compared, so a wrap adds 60: from 58 to 3 is 3 + 60 -
    // 58 = 5. Calls must come less than a minute apart for the count to hold.
    m_ElapsedSeconds += second > m_LastSecond ? second - m_LastSecond : second + 60 - m_LastSecond;
    m_LastSecond = second;
}

int NetLink::Activate(const char* configurationName, bool wait) {
    if (m_InterfaceActive != 0) return 5;
    // A null name skips the memory card and uses what m_Configuration already holds.
    if (configurationName != nullptr &&
        kvoEzNetCnfGetConfiguration(kConfigurationFile, configurationName, &m_Configuration) < 0)
        return 1;
    if (kvoEzNetCtlSetProperties(&m_Configuration) < 0) return 2;
    if (kvoEzNetCtlUpInterface() < 0) return 3;
    StartCounting();
    // The count started above goes on in PollForInterfaceStart, which is where the active flag is
    // then set and the time limit enforced.
    if (!wait) return 6;
    for (;;) {
        KvoEzNetStatus status{};
        kvoEzNetCtlGetStatus(&status);
        UpdateElapsed();
        // The limit is tested before the state here, whereas PollForInterfaceStart looks at the
        // state first.
        if (m_ElapsedSeconds >= kStartLimitSeconds) {
            kvoEzNetCtlDownInterface();
            return 4;
        }
        if (status.state == KVO_EZNET_STATE_UP) {
            m_InterfaceActive = 1;
            // Five seconds, expressed in frames.
            m_LinkTimer = 5 * FramesPerSecond;
            return 0;
        }
        // Pauses between status reads instead of spinning.
        kvoDelayThread(10000);
    }
}

int NetLink::PollForInterfaceStart() {
    KvoEzNetStatus status{};
    kvoEzNetCtlGetStatus(&status);
    if (status.state == KVO_EZNET_STATE_UP) {
        m_InterfaceActive = 1;
        m_LinkTimer = 5 * FramesPerSecond;
        return 0;
    }
    UpdateElapsed();
    if (m_ElapsedSeconds < kStartLimitSeconds) return 6;
    kvoEzNetCtlDownInterface();
    return 4;
}

// With force the interface is taken down even if it never became active, for example while it is
// still starting. A return of 0 means either that there was nothing to do or that the call failed;
// the flags change only on success.
int NetLink::Deactivate(bool force) {
    if (m_InterfaceActive == 0 && !force) return 0;
    if (kvoEzNetCtlDownInterface() < 0) return 0;
    m_InterfaceActive = 0;
    m_InterfaceDown = -1;
    return 1;
}

std::string NetLink::EncryptPassword(const char* password) {
    return EncryptLobbyPassword(password != nullptr ? password : "", VRAN_SOAP::LobbySettings::Instance().Key());
}

int NetLink::QandrimexLogin(const char* username, const char* password) {
    const std::string encrypted = EncryptPassword(password);
    // No text to send: nothing is sent.
    if (encrypted.empty()) return 8;
    return LoginOnce(username != nullptr ? username : "", encrypted, true);
}

// Makes one login attempt. On NoSuchUser it registers the name and calls itself again with
// mayRegister false, so the recursion goes one level deep at most. The password arrives already
// encrypted and the same text serves both the registration and the second login.
int NetLink::LoginOnce(const char* username, const std::string& encrypted, bool mayRegister) {
    KOBLogin::Client* client = QandrimexClients::GetLoginClient();
    VRAN_SOAP::String sessionId;
    std::int64_t userId = 0;
    QandrimexUtils& events = QandrimexUtils::m_sInstance;
    Menu* current = Menu::CurrentMenu[0];
    ShowFlashingIcon(current, flashingIconXPos, flashingIconYPos, kLoadingIcon);
    // The error state is tested under the same lock the call is made under. Once it is set, no
    // login is sent and the skip is recorded on the session instead.
    events.LockCalls();
    if (events.m_ErrorState == 0)
        LobbyRetryLoop(*client, [&] { client->loginPlayer(username, encrypted.c_str(), sessionId, userId); });
    else
        client->GetSession()->RecordSkippedCall(kLobbyPollFailedText);
    events.UnlockCalls();
    RemoveFlashingIcon(current);
    if (client->IsException()) {
        const VRAN_SOAP::Exception e = client->GetException();
        if (KOBLogin::IsNoSuchUser(e)) {
            // One registration per login: a server that answers NoSuchUser
            // after it is 8.
            if (!mayRegister) return 8;
            client->registerPlayer(username, encrypted.c_str());
            if (client->IsException()) {
                const VRAN_SOAP::Exception r = client->GetException();
                if (KOBLogin::IsSystemUnavailable(r)) return 1;
                if (KOBLogin::IsNoSuchUser(r)) return 2;
                if (KOBLogin::IsUserAlreadyRegistered(r)) return 8;
                if (KOBLogin::IsAccountSuspended(r)) return 5;
                if (KOBLogin::IsPasswordError(r)) return 3;
                if (KOBLogin::IsRemoteServerError(r)) return 6;
                return 8;
            }
            if (client->HasError()) return 8;
            return LoginOnce(username, encrypted, false);
        }
        if (KOBLogin::IsSystemUnavailable(e)) return 1;
        if (KOBLogin::IsPasswordError(e)) return 3;
        if (KOBLogin::IsAccountNotActivated(e)) return 4;
        if (KOBLogin::IsAccountSuspended(e)) return 5;
        if (KOBLogin::IsRemoteServerError(e)) return 6;
        return 8;
    }
    // Without an exception there may still be a fault: a connection error is reported as 7, so the
    // caller can tell an unreachable server from other failures.
    if (client->HasError()) return client->GetFault().IsConnectionError() ? 7 : 8;
    m_LoggedIn = 1;
    OnlineMatchData::SetLoginUserId(userId);
    OnlineMatchData::SetLoginUsername(username);
    // Polling is released last, when the flag, user id and name are already in place.
    events.m_PollSuspended = 0;
    return 0;
}

// With localOnly the server is not asked. The local login state is cleared in every case, even
// when the server call failed and the result is 0.
int NetLink::QandrimexLogout(bool localOnly) {
    int result = 1;
    if (!localOnly) {
        KOBLogin::Client* client = QandrimexClients::GetLoginClient();
        QandrimexUtils& events = QandrimexUtils::m_sInstance;
        Menu* current = Menu::CurrentMenu[0];
        ShowFlashingIcon(current, flashingIconXPos, flashingIconYPos, kLoadingIcon);
        events.LockCalls();
        if (events.m_ErrorState == 0) LobbyRetryLoop(*client, [&] { client->logoutPlayer(); });
        else client->GetSession()->RecordSkippedCall(kLobbyPollFailedText);
        events.UnlockCalls();
        RemoveFlashingIcon(current);
        // The outcome has to be read before the client is discarded on the next line.
        if (client->IsException() || client->HasError()) result = 0;
        QandrimexClients::DiscardLoginClient();
    }
    m_LoggedIn = 0;
    OnlineMatchData::SetLoginUserId(-1);
    OnlineMatchData::SetLoginUsername("");
    QandrimexUtils::m_sInstance.m_PollSuspended = 1;
    return result;
}
