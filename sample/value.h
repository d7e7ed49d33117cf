// 32-bit value arithmetic that wraps modulo 2^32.
//
// Signed overflow is undefined in C++, so additions, subtractions and
// multiplications go through unsigned arithmetic and convert back, which is
// exact modular arithmetic. The helpers are forced inline so that each
// construct function keeps a single body with no extra calls in it.
#pragma once

#include <cstdint>

#define SAMPLE_VALUE_OP static inline __attribute__((always_inline)) int32_t

SAMPLE_VALUE_OP wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

SAMPLE_VALUE_OP wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

SAMPLE_VALUE_OP wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

#undef SAMPLE_VALUE_OP
