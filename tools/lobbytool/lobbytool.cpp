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
#include "foundation/PackFile.h"
#include "online/session/LoginCipher.h"
#include "online/soapbase/Fault.h"
#include "online/soapbase/LobbySettings.h"
#include "online/soapbase/RuntimeStatus.h"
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
               "       lobbytool fault STATUS [FAULTCODE]\n",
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

int Cipher(const VRAN_SOAP::LobbySettings& settings, const char* file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "lobbytool: cannot read %s\n", file);
        return 1;
    }
    std::string password;
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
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

}  // namespace

int main(int argc, char** argv) {
    std::string disc;
    std::vector<const char*> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--disc" && i + 1 < argc) {
            disc = argv[++i];
        } else {
            args.push_back(argv[i]);
        }
    }
    if (args.empty()) return Usage();
    const std::string command = args[0];

    if (command == "fault" && (args.size() == 2 || args.size() == 3)) {
        return ShowFault(args[1], args.size() == 3 ? args[2] : nullptr);
    }
    if ((command == "settings" && args.size() == 1) || (command == "cipher" && args.size() == 2)) {
        VRAN_SOAP::LobbySettings settings;
        if (!disc.empty()) {
            if (!Mount(disc)) {
                std::fprintf(stderr, "lobbytool: no disc at %s\n", disc.c_str());
                return 1;
            }
            settings.Load();
        }
        return command == "settings" ? Settings(settings) : Cipher(settings, args[1]);
    }
    return Usage();
}
