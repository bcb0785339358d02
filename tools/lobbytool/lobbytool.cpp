// The lobby client's pieces, shown on the command line:
//
//   lobbytool [--disc DIR] settings
//       the lobby settings (the disc's "config/lobby.xml" with --disc, else
//       the defaults): "server 0 URL", "server 1 URL", "key default|custom"
//       (the key itself is never shown)
//   lobbytool [--disc DIR] cipher FILE
//       the login text of the password on FILE's first line (a password is
//       never an argument, which any process list shows)
//   lobbytool fault STATUS [FAULTCODE]
//       the error record that a call ending in the SOAP runtime's STATUS
//       leaves, in its text form
//   lobbytool [--disc DIR] [--server URL] [--port N] [--log-level LEVEL]
//             [--transfer-seconds N] STEP...
//       lobby calls in one session, in order: "login NAME FILE", "register
//       NAME FILE" (the password on FILE's first line) and "logout"; each
//       prints "STEP: ok ...", "STEP: exception TEXT" or "STEP: fault TEXT",
//       and the tool ends with 1 when a step failed. LEVEL (OFF, ERROR, WARN,
//       INFO, DEBUG) is the lobby client log's, on the standard output.
#include "foundation/PackFile.h"
#include "online/services/LoginClient.h"
#include "online/session/LoginCipher.h"
#include "online/soapbase/Fault.h"
#include "online/soapbase/LobbySettings.h"
#include "online/soapbase/RuntimeStatus.h"
#include "online/soapbase/Session.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/pack/IopPackModule.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fputs("usage: lobbytool [--disc DIR] settings\n"
               "       lobbytool [--disc DIR] cipher FILE\n"
               "       lobbytool fault STATUS [FAULTCODE]\n"
               "       lobbytool [--disc DIR] [--server URL] [--port N] [--log-level LEVEL]\n"
               "                 [--transfer-seconds N] {login NAME FILE | register NAME FILE | logout}...\n",
               stderr);
    return 2;
}

bool Mount(const std::string& disc) {
    GetHostConfig().discDir = disc;
    IopPackModuleRegister();
    return InitPackFileSystem(PACK_MEDIA_DVD, PACK_MEDIA_DVD, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1", nullptr,
                              nullptr) == 0 &&
           OpenPackFile("\\KOBROOT\\pack_ee.pak") == 0;
}

int Settings(const VRAN_SOAP::LobbySettings& settings) {
    for (int i = 0; i < VRAN_SOAP::LobbySettings::kServerCount; ++i) {
        std::printf("server %d %s\n", i, settings.Server(i).c_str());
    }
    std::printf("key %s\n", settings.IsDefaultKey() ? "default" : "custom");
    std::printf("timeout %d\ntransfer %d\n", settings.TimeoutSeconds(), settings.TransferSeconds());
    return 0;
}

bool ReadPassword(const char* file, std::string& password) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "lobbytool: cannot read %s\n", file);
        return false;
    }
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return true;
}

int Cipher(const VRAN_SOAP::LobbySettings& settings, const char* file) {
    std::string password;
    if (!ReadPassword(file, password)) return 1;
    const std::string text = EncryptLobbyPassword(password, settings.Key());
    if (text.empty()) {
        std::fputs("lobbytool: the password could not be encrypted\n", stderr);
        return 1;
    }
    std::printf("%s\n", text.c_str());
    return 0;
}

int ShowFault(const char* statusText, const char* faultcode) {
    errno = 0;
    char* end = nullptr;
    const long status = std::strtol(statusText, &end, 10);
    if (errno != 0 || *end != '\0' || end == statusText || status < INT_MIN || status > INT_MAX) {
        std::fprintf(stderr, "lobbytool: %s is not a status number\n", statusText);
        return 2;
    }
    const VRAN_SOAP::RuntimeStatus mapped = VRAN_SOAP::MapRuntimeStatus(static_cast<int>(status), faultcode, nullptr);
    const auto record = VRAN_SOAP::MakeErrorRecord(mapped.code, mapped.faultcode, mapped.faultstring, nullptr);
    std::printf("%s\n", record->what());
    return 0;
}

struct CallOptions {
    std::string server;
    long port = 16087;
    int logLevel = VRAN_SOAP::Logger::OFF;
    int transferSeconds = 0;  // 0: the settings'
};

bool ParseLevel(const std::string& text, int& level) {
    static const char* const names[] = {"OFF", "ERROR", "WARN", "INFO", "DEBUG"};
    for (int i = 0; i < 5; ++i) {
        if (text == names[i]) {
            level = i;
            return true;
        }
    }
    return false;
}

// The outcome of the step's call in its printed form; true on success.
bool Report(const char* step, const KOBLogin::Client& client, const std::string& okText) {
    if (client.IsException()) {
        std::printf("%s: exception %s\n", step, client.GetException().what());
    } else if (client.HasError()) {
        std::printf("%s: fault %s\n", step, client.GetFault().what());
    } else {
        std::printf("%s: ok%s\n", step, okText.c_str());
        return true;
    }
    return false;
}

int Calls(const VRAN_SOAP::LobbySettings& settings, const CallOptions& options,
          const std::vector<const char*>& steps) {
    const std::string base = options.server.empty() ? settings.Server(0) : options.server;
    if (!VRAN_SOAP::LobbySettings::IsValidServer(base)) {
        std::fprintf(stderr, "lobbytool: %s is not a lobby server address (http://HOST)\n", base.c_str());
        return 2;
    }
    const std::string endpoint = base + ":" + std::to_string(options.port) + "/KOBLogin.fcgi";
    VRAN_SOAP::gLobbyLogger.SetLevel(options.logLevel);
    VRAN_SOAP::gLobbySession.SetTimeouts(settings.TimeoutSeconds(),
                                         options.transferSeconds > 0 ? options.transferSeconds
                                                                     : settings.TransferSeconds());
    KOBLogin::Client client(endpoint.c_str(), &VRAN_SOAP::gLobbySession, &VRAN_SOAP::gLobbyLogger);
    bool failed = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string step = steps[i];
        if (step == "logout") {
            client.logoutPlayer();
            failed |= !Report("logout", client, "");
            continue;
        }
        if ((step != "login" && step != "register") || i + 2 >= steps.size()) return Usage();
        const VRAN_SOAP::String name(steps[i + 1]);
        std::string password;
        if (!ReadPassword(steps[i + 2], password)) return 1;
        i += 2;
        const std::string text = EncryptLobbyPassword(password, settings.Key());
        if (step == "login") {
            VRAN_SOAP::String sessionId;
            std::int64_t userId = 0;
            client.loginPlayer(name, VRAN_SOAP::String(text), sessionId, userId);
            failed |= !Report("login", client, " user " + std::to_string(userId));
        } else {
            client.registerPlayer(name, VRAN_SOAP::String(text));
            failed |= !Report("register", client, "");
        }
    }
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string disc;
    CallOptions options;
    std::vector<const char*> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--disc" && hasValue) {
            disc = argv[++i];
        } else if (a == "--server" && hasValue) {
            options.server = argv[++i];
        } else if (a == "--port" && hasValue) {
            options.port = std::strtol(argv[++i], nullptr, 10);
            if (options.port < 1 || options.port > 65535) return Usage();
        } else if (a == "--log-level" && hasValue) {
            if (!ParseLevel(argv[++i], options.logLevel)) return Usage();
        } else if (a == "--transfer-seconds" && hasValue) {
            const long seconds = std::strtol(argv[++i], nullptr, 10);
            if (seconds < 1 || seconds > 3600) return Usage();
            options.transferSeconds = static_cast<int>(seconds);
        } else {
            args.push_back(argv[i]);
        }
    }
    if (args.empty()) return Usage();
    const std::string command = args[0];

    if (command == "fault" && (args.size() == 2 || args.size() == 3)) {
        return ShowFault(args[1], args.size() == 3 ? args[2] : nullptr);
    }
    const bool calls = command == "login" || command == "register" || command == "logout";
    if ((command == "settings" && args.size() == 1) || (command == "cipher" && args.size() == 2) || calls) {
        VRAN_SOAP::LobbySettings settings;
        if (!disc.empty()) {
            if (!Mount(disc)) {
                std::fprintf(stderr, "lobbytool: no disc at %s\n", disc.c_str());
                return 1;
            }
            settings.Load();
        }
        if (calls) return Calls(settings, options, args);
        return command == "settings" ? Settings(settings) : Cipher(settings, args[1]);
    }
    return Usage();
}
