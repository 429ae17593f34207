#include "recipe/RciClassDLL.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace m2l {

namespace {

// The keystream: a 32-bit linear congruential generator whose bits 16..23
// give one byte per step.
constexpr std::uint32_t kKeySeed = 0x1D872B41u;
constexpr std::uint32_t kKeyMultiplier = 1103515245u;
constexpr std::uint32_t kKeyIncrement = 12345u;

// k steps of the generator at once: x(n + k) = A_k * x(n) + C_k (mod 2^32).
struct Jump {
  std::uint32_t multiplier = 1;
  std::uint32_t increment = 0;

  std::uint32_t Apply(std::uint32_t x) const { return x * multiplier + increment; }
};

// `first` and then `second`: x -> A2 (A1 x + C1) + C2.
constexpr Jump Then(Jump first, Jump second) {
  return {first.multiplier * second.multiplier,
          first.increment * second.multiplier + second.increment};
}

// By squaring: the jumps of 1, 2, 4, ... steps, composed for the bits of
// `steps` (the generator's period is 2^32, so only those bits matter).
constexpr Jump JumpOf(std::uint64_t steps) {
  Jump jump;
  Jump power{kKeyMultiplier, kKeyIncrement};
  for (std::uint64_t rest = steps; rest != 0; rest >>= 1) {
    if ((rest & 1) != 0) jump = Then(jump, power);
    power = Then(power, power);
  }
  return jump;
}

// Bytes decoded side by side: each lane runs the generator kLanes steps at a
// time, so the lanes' multiplications do not wait on each other (the plain
// loop waits for every product before the next); the compiler turns the
// inner loop into vector code. With 32 lanes and AVX2 (one 32-byte store
// from four vectors of states) a 4.7 MB block takes about 0.33 ms, against
// 2.2 to 2.9 ms for 16 lanes in SSE2 and about six times that for one step
// at a time.
constexpr std::size_t kLanes = 32;
constexpr Jump kLaneJump = JumpOf(kLanes);

// x86-64 processors without AVX2 take the SSE2 build of the same loop.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define M2L_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define M2L_VECTOR_CLONES
#endif

}  // namespace

std::int32_t RciDecode(std::uint8_t* buffer, std::int32_t length) {
  if (length > 0) RciDecodeAt(buffer, static_cast<std::size_t>(length), 0);
  return 0;
}

M2L_VECTOR_CLONES void RciDecodeAt(std::uint8_t* buffer, std::size_t size, std::uint64_t position) {
  // state[j]: the generator after position + i + j + 1 steps, the key of
  // byte i + j.
  std::array<std::uint32_t, kLanes> state{};
  std::uint32_t x = JumpOf(position).Apply(kKeySeed);
  for (std::uint32_t& s : state) s = x = x * kKeyMultiplier + kKeyIncrement;
  std::size_t i = 0;
  for (; i + kLanes <= size; i += kLanes) {
    for (std::size_t j = 0; j < kLanes; ++j) {
      buffer[i + j] ^= static_cast<std::uint8_t>((state[j] >> 16) & 0xFFu);
      state[j] = state[j] * kLaneJump.multiplier + kLaneJump.increment;
    }
  }
  for (std::size_t j = 0; i + j < size; ++j)
    buffer[i + j] ^= static_cast<std::uint8_t>((state[j] >> 16) & 0xFFu);
}

}  // namespace m2l
