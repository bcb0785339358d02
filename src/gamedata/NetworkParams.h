// The network session of the coming match, as the match set-up screens fill
// it in: the relay's address and port, the session's name and password and
// the number of consoles expected. The password is handed to the network
// kit and kept nowhere else.
#pragma once

#include <cstdint>

struct NetworkParams {
    char m_ServerAddress[16];
    char m_SessionName[33];
    char m_Password[33];
    std::uint16_t m_ServerPort;
    std::uint8_t m_ExpectedConsoles;
    std::uint8_t m_Spare;

    // A text of 7 to 15 characters is kept; anything else (null too) stores
    // "ILLEGAL_ADDRESS".
    void SetAddress(const char* text);
    // At most 32 characters are kept; null stores "INVALID_SESSION_NAME_ENTERED".
    void SetSessionName(const char* text);
    // At most 32 characters are kept; null stores "INVALID_PASSWORD_ENTERED".
    void SetPassword(const char* text);
};
