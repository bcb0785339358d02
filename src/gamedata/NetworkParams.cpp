/*
 * Fills the session's text fields, putting a marker text in place of unusable input.
 */
#include "gamedata/NetworkParams.h"

#include <cstring>

namespace {

// Copies at most size - 1 characters and ends the field with a 0.
void CopyField(char* field, std::size_t size, const char* text)
{
    // Clearing first supplies the closing 0 and wipes any longer earlier text.
    std::memset(field, 0, size);
    std::size_t n = std::strlen(text);
    std::memcpy(field, text, n < size - 1 ? n : size - 1);
}

}  // namespace

void NetworkParams::SetAddress(const char* text)
{
    std::size_t n = text ? std::strlen(text) : 0;
    CopyField(m_ServerAddress, sizeof m_ServerAddress, text && n >= 7 && n <= 15 ? text : "ILLEGAL_ADDRESS");
}

void NetworkParams::SetSessionName(const char* text)
{
    CopyField(m_SessionName, sizeof m_SessionName, text ? text : "INVALID_SESSION_NAME_ENTERED");
}

void NetworkParams::SetPassword(const char* text)
{
    CopyField(m_Password, sizeof m_Password, text ? text : "INVALID_PASSWORD_ENTERED");
}
