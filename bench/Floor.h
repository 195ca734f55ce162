#pragma once
// What every floor is made of: the bytes a piece of work cannot avoid
// reading, read once, and the bytes it cannot avoid writing, written once.
// A floor is the benchmark's name with "Floor" after it, with the same
// arguments; scripts/bench.sh pairs them by that name.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>

namespace qb::bench {

// Reads `n` bytes and writes nothing: 16-byte loads folded together, with
// nothing else done per byte.
inline void ReadBytes(const void* p, size_t n) {
  using V = unsigned long long __attribute__((vector_size(16)));
  const auto* b = static_cast<const unsigned char*>(p);
  V a0{}, a1{}, a2{}, a3{};
  size_t i = 0;
  for (; i + 4 * sizeof(V) <= n; i += 4 * sizeof(V)) {
    V v0, v1, v2, v3;
    std::memcpy(&v0, b + i, sizeof(V));
    std::memcpy(&v1, b + i + sizeof(V), sizeof(V));
    std::memcpy(&v2, b + i + 2 * sizeof(V), sizeof(V));
    std::memcpy(&v3, b + i + 3 * sizeof(V), sizeof(V));
    a0 |= v0;
    a1 |= v1;
    a2 |= v2;
    a3 |= v3;
  }
  unsigned long long seen = 0;
  for (; i < n; ++i) seen |= b[i];
  const V all = a0 | a1 | a2 | a3;
  seen |= all[0] | all[1];
  benchmark::DoNotOptimize(seen);
}

// Writes `n` bytes and reads nothing.
inline void WriteBytes(void* p, size_t n) {
  std::memset(p, 0x5a, n);
  benchmark::ClobberMemory();
}

}  // namespace qb::bench
