// The network link: the console's network interface brought up from the
// configuration on the memory card and taken down again, and the lobby
// login (registering an unknown name on the way) and logout. Its
// interface-active and logged-in flags are what the event poll asks.
#pragma once

#include "platform/cdvd/CdLib.h"
#include "platform/net/EzNet.h"

#include <cstdint>
#include <string>

class NetLink {
public:
    static constexpr const char* kControlModule = "cdrom0:\\KOBROOT\\MODULES\\EZENTCTL.IRX;1";
    static constexpr const char* kConfigurationModule = "cdrom0:\\KOBROOT\\MODULES\\EZNETCNF.IRX;1";
    static constexpr const char* kConfigurationFile = "mc0:/BWNETCNF/BWNETCNF";
    static constexpr const char* kLoadingIcon = "resources/flashing_loading_icon.pim";
    // A module load is tried this often, then its flag stays 0.
    static constexpr int kModuleLoadAttempts = 100;

    static NetLink& Instance();
    NetLink();

    int InitEzNetCtl();
    void ExitEzNetCtl();
    int InitEzNetCnf();
    void ExitEzNetCnf();
    // 0 up, 1 no configuration, 2 refused, 3 no start, 4 not up in 60
    // seconds (taken down), 5 already active, 6 starting (poll).
    int Activate(const char* configurationName, bool wait);
    // 0 up, 4 timed out (taken down), 6 still starting.
    int PollForInterfaceStart();
    int Deactivate(bool force);

    // The Base64 text of the password's encryption (empty when none could
    // be made).
    static std::string EncryptPassword(const char* password);
    // 0 logged in; 1 unavailable, 2 no such user, 3 password, 4 not
    // activated, 5 suspended, 6 remote server, 7 unreachable, 8 any other.
    int QandrimexLogin(const char* username, const char* password);
    // 1 when the logout succeeded or was local only, 0 when the server call
    // failed.
    int QandrimexLogout(bool localOnly);

    // Back to the state of construction (tests).
    void ResetForTest();

    std::int32_t m_ControlModule = 0;
    std::int32_t m_ConfigurationModule = 0;
    std::int32_t m_InterfaceActive = 0;
    std::int32_t m_LoggedIn = 0;
    KvoEzNetConfig m_Configuration{};
    std::int32_t m_InterfaceDown = 0;
    std::int32_t m_LinkTimer = -1;
    KvoCdClock m_StartClock{};
    std::int32_t m_LastSecond = 0;
    std::int32_t m_ElapsedSeconds = 0;

private:
    void StartCounting();
    void UpdateElapsed();
    int LoginOnce(const char* username, const std::string& encrypted, bool mayRegister);
};
