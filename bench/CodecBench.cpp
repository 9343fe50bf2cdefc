// The codec and the portable share functions, timed by hand (bench/run.sh):
// the cipher per character, whole password texts, a deep share path and
// the names of result codes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "BuildSettings.h"
#include "DUtils.h"
#include "FunzioniBase.h"
#include "PasswordText.h"

namespace {

constexpr std::u16string_view Key = BuildSettings::PasswordText::CipherKey;

// A password of n characters from the whole 8-bit range the cipher keeps.
std::u16string Clear(std::size_t n) {
  std::u16string text(n, u'\0');
  for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char16_t>(32 + (i * 37) % 224);
  return text;
}

// Reports the CPU time per character as per_char.
void PerCharacter(benchmark::State& state, std::size_t characters) {
  state.counters["per_char"] = benchmark::Counter(static_cast<double>(state.iterations() * characters),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void EncryptText(benchmark::State& state) {
  std::u16string plain = Clear(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(DUtils::EncryptText(plain, Key));
  PerCharacter(state, plain.size());
}
BENCHMARK(EncryptText)->Arg(8)->Arg(255);

void DecryptText(benchmark::State& state) {
  std::u16string cipher = DUtils::EncryptText(Clear(static_cast<std::size_t>(state.range(0))), Key);
  for (auto _ : state) benchmark::DoNotOptimize(DUtils::DecryptText(cipher, Key));
  PerCharacter(state, cipher.size());
}
BENCHMARK(DecryptText)->Arg(8)->Arg(255);

void EncodePassword(benchmark::State& state) {
  std::u16string clear = Clear(static_cast<std::size_t>(state.range(0)));
  Condivo::RandomSource random(12345);
  for (auto _ : state) benchmark::DoNotOptimize(Condivo::EncodePassword(clear, random));
  PerCharacter(state, clear.size());
}
BENCHMARK(EncodePassword)->Arg(8)->Arg(255);

void DecodePassword(benchmark::State& state) {
  Condivo::RandomSource random(12345);
  std::u16string encoded = Condivo::EncodePassword(Clear(static_cast<std::size_t>(state.range(0))), random);
  for (auto _ : state) benchmark::DoNotOptimize(Condivo::DecodePassword(encoded));
  PerCharacter(state, static_cast<std::size_t>(state.range(0)));
}
BENCHMARK(DecodePassword)->Arg(8)->Arg(255);

// The core's clock beside the cipher, in the same run: a chain of
// dependent additions, one cycle each on any core of the last twenty years,
// so that per_char / per_add is the cipher's cycles a character whatever
// the machine's load does to its clock.
void DependentAdds(benchmark::State& state) {
  constexpr std::size_t Chain = 1024;
  std::uint64_t value = 1;
  for (auto _ : state)
    for (std::size_t i = 0; i < Chain; ++i) {
      value += 0x9E3779B9u;
      benchmark::DoNotOptimize(value);
    }
  state.counters["per_add"] = benchmark::Counter(static_cast<double>(state.iterations() * Chain),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(DependentAdds);

// \\server\share followed by range(0) folders: every level is cut off.
void ShareRoot(benchmark::State& state) {
  std::u16string path = u"\\\\server\\share";
  for (std::int64_t level = 0; level < state.range(0); ++level) path += u"\\folder";
  for (auto _ : state) benchmark::DoNotOptimize(FunzioniBase::ShareRoot(path));
}
BENCHMARK(ShareRoot)->Arg(3)->Arg(100);

// A code with a name, and one that only has its number.
void NetErrorText(benchmark::State& state) {
  auto code = static_cast<FunzioniBase::ResultCode>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(FunzioniBase::NetErrorText(code));
}
BENCHMARK(NetErrorText)->Arg(1219)->Arg(99999);

}  // namespace

BENCHMARK_MAIN();
