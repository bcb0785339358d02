/*
 * Turns a lobby password into text that can be sent: padded with zeros, encrypted block by block
 * with nettle's AES, then written as Base64. EncryptLobbyPassword drives the steps in a fixed
 * order: Init, SetKey, the encryption in place, Base64Encode, and last the copy out of the Malloc
 * block before it is freed. The round count set by SetKey tells EncryptBlock which member of the
 * key union holds the schedule.
 */
#include "online/session/LoginCipher.h"

#include "foundation/MemPool.h"

#include <nettle/base64.h>

#include <cstdint>
#include <cstring>

void Aes128::Init() {
    m_Rounds = 0;
    m_BlockLength = kBlockSize;
    m_bKeySet = false;
}

void Aes128::SetKey(const unsigned char* key, std::size_t length) {
    // Cleared first, so a length the switch rejects leaves no key set even when an earlier call
    // had set one.
    m_bKeySet = false;
    m_Rounds = 0;
    switch (length) {
    case AES128_KEY_SIZE:
        aes128_set_encrypt_key(&m_Keys.k128, key);
        m_Rounds = 10;
        break;
    case AES192_KEY_SIZE:
        aes192_set_encrypt_key(&m_Keys.k192, key);
        m_Rounds = 12;
        break;
    case AES256_KEY_SIZE:
        aes256_set_encrypt_key(&m_Keys.k256, key);
        m_Rounds = 14;
        break;
    default:
        return;
    }
    m_bKeySet = true;
}

void Aes128::EncryptBlock(const unsigned char* in, unsigned char* out) const {
    // The union member that SetKey filled is the one to read, and the round count identifies it; 0
    // sends a context without a key to the copying default.
    switch (m_bKeySet ? m_Rounds : 0) {
    case 10:
        aes128_encrypt(&m_Keys.k128, kBlockSize, out, in);
        break;
    case 12:
        aes192_encrypt(&m_Keys.k192, kBlockSize, out, in);
        break;
    case 14:
        aes256_encrypt(&m_Keys.k256, kBlockSize, out, in);
        break;
    default:
        if (out != in) std::memmove(out, in, kBlockSize);
        break;
    }
}

void Aes128::EncryptStringEcb(std::string& text) const {
    // A length that is already a multiple of 16 still gains a whole block: 5 bytes become 16, and
    // 16 become 32.
    text.append(kBlockSize - text.size() % kBlockSize, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(text.data());
    for (std::size_t at = 0; at < text.size(); at += kBlockSize) EncryptBlock(bytes + at, bytes + at);
}

namespace {

constexpr std::size_t kLineCharacters = 76;
// A multiple of 3, so Base64 padding can appear only at the end of the last line.
constexpr std::size_t kLineBytes = kLineCharacters / 4 * 3;  // 57

}  // namespace

char* Base64Encode(const void* bytes, std::size_t length, bool lineBreaks) {
    // Sized before anything is multiplied: 4 characters per started group
    // of 3 bytes, the newlines, the terminating zero.
    const std::size_t groups = length / 3 + (length % 3 != 0 ? 1 : 0);
    // Keeps groups * 4 from wrapping, which would make the block too small for the text written
    // into it.
    if (groups > (SIZE_MAX - 1) / 4) return nullptr;
    const std::size_t characters = groups * 4;
    // A started line counts as a line: 100 bytes give 34 groups, 136 characters and 2 newlines.
    const std::size_t newlines = lineBreaks ? characters / kLineCharacters + (characters % kLineCharacters != 0) : 0;
    if (characters > SIZE_MAX - 1 - newlines) return nullptr;
    char* text = static_cast<char*>(Malloc(characters + newlines + 1));
    if (text == nullptr) return nullptr;

    const auto* in = static_cast<const std::uint8_t*>(bytes);
    char* out = text;
    // Without line breaks the step is the whole length and one pass encodes everything. With
    // length 0 the loop does not run and the text is empty.
    const std::size_t step = lineBreaks ? kLineBytes : length;
    for (std::size_t at = 0; at < length; at += step) {
        const std::size_t n = length - at < step ? length - at : step;
        base64_encode_raw(out, n, in + at);
        out += BASE64_ENCODE_RAW_LENGTH(n);
        if (lineBreaks) *out++ = '\n';
    }
    *out = '\0';
    return text;
}

std::string EncryptLobbyPassword(const std::string& password, const VRAN_SOAP::LobbyKey& key) {
    Aes128 cipher;
    cipher.Init();
    cipher.SetKey(key.bytes, sizeof key.bytes);
    // The encryption works in place, so it is given a copy.
    std::string blocks = password;
    cipher.EncryptStringEcb(blocks);
    char* text = Base64Encode(blocks.data(), blocks.size(), false);
    if (text == nullptr) return {};
    // Copied out before the encoder's block goes back to the heap.
    std::string result(text);
    Free(text);
    return result;
}
