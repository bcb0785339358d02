// The lobby login's password cipher: AES in independent 16-byte blocks
// with zero padding under the key shared with the lobby server, sent as
// Base64 text.
//
// This is how the lobby server expects the password, and it is weak: one
// key in every copy of the game, no chaining, so equal passwords give equal
// texts, and the text logs in as well as the password would. The text is a
// secret like the password itself and is never logged.
#pragma once

#include "online/soapbase/LobbySettings.h"

#include <nettle/aes.h>

#include <cstddef>
#include <string>

class Aes128 {
public:
    static constexpr int kBlockSize = 16;

    // No key: the round count 0, the block length 16.
    void Init();
    // A 16-, 24- or 32-byte key (10, 12 or 14 rounds); any other length
    // leaves the context without rounds.
    void SetKey(const unsigned char* key, std::size_t length);
    // One block; in and out may be the same bytes. Without a key the block
    // is copied unchanged.
    void EncryptBlock(const unsigned char* in, unsigned char* out) const;
    // Appends 16 - (length mod 16) zero bytes (so an empty text becomes one
    // block) and encrypts every block on its own, in place.
    void EncryptStringEcb(std::string& text) const;

    int Rounds() const { return m_Rounds; }

private:
    union Keys {
        aes128_ctx k128;
        aes192_ctx k192;
        aes256_ctx k256;
    };
    Keys m_Keys{};
    int m_Rounds = 0;
    int m_BlockLength = kBlockSize;
    bool m_bKeySet = false;
};

// The standard Base64 of length bytes, zero-terminated, in a block from
// Malloc that the caller releases with Free. With line breaks a newline
// follows every 76 characters and the text ends with one. Null when the
// length is too large to size the text or the memory cannot be had.
char* Base64Encode(const void* bytes, std::size_t length, bool lineBreaks);

// The password as the lobby wants it: encrypted under key, all its blocks
// in Base64 without line breaks (24 characters for 1 to 15 bytes). Empty
// when the text could not be made.
std::string EncryptLobbyPassword(const std::string& password, const VRAN_SOAP::LobbyKey& key);
