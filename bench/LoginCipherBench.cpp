// The lobby login's password text: a 15-byte password encrypted under the
// shared key and written as Base64 (budget: 0.005 ms per login).
#include "online/session/LoginCipher.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_LoginCipher(benchmark::State& state) {
    const VRAN_SOAP::LobbyKey key = VRAN_SOAP::LobbySettings().Key();
    const std::string password = "fifteen-bytes!!";
    for (auto _ : state) {
        std::string text = EncryptLobbyPassword(password, key);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_LoginCipher);
