// The challenge score password: twelve characters that carry a challenge
// match's tally to the checking site. The tally is masked with random bits
// drawn from a random value r, laid with r into a 32-bit code word, written
// in base 62, and signed with six characters picked from a DES and MD5 check
// string of the code word. The site (tools/challengecheck) undoes it all
// with the same values (tools/common/ChallengePassword.h) and key.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ChallengePassword {

// The digit of a value 0-61: "0"-"9", "A"-"Z", "a"-"z".
char Base62Digit(unsigned value);
// The value of a base-62 digit; -1 for any other character.
int Base62Value(char digit);

// The code word of r and a tally: the tally (above 20 bits it counts as 0)
// XORed with the masking passes' masks, drawn from `state` (the generator
// seeded with r), then r's 12 bits and the masked tally's low 20 laid
// together by the selection table. `state` goes on from there.
std::uint32_t ScrambleTally(std::uint32_t r, std::uint32_t tally, std::uint32_t& state);
// The 24 characters (and a terminator) the check characters come from: the
// code word through DES with the key setting, its two halves in base 62,
// and the MD5 digest of those twelve characters in base 62.
void Check(std::uint32_t code, char out[25]);
// The nine swaps, in table order; Unpermute undoes them.
void Permute(char password[12]);
void Unpermute(char password[12]);
// The four easily misread characters become punctuation; Restore undoes it.
void ReplaceConfusables(char password[12]);
void RestoreConfusables(char password[12]);

// The password (12 characters and a terminator into `out`) of the tally
// `takeTally` hands over, with r and the check characters drawn from the
// program's generator; the generator is left as it was found.
void MakeFrom(char out[13], std::uint32_t (*takeTally)());

// The checking site's side: true, with the tally in *score, when `text`
// (`length` bytes, any content) is a password Make could have given.
bool Verify(const char* text, std::size_t length, std::uint32_t* score);

}  // namespace ChallengePassword
