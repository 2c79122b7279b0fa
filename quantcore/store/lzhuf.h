#pragma once
// The compression coder of stored formula code and of the older archive
// format: LZSS over a 4096-byte ring buffer with adaptive Huffman coding of
// literals and match lengths (the published LZHUF algorithm of 1988). Its
// output is bit-compatible with that algorithm; streams written by it or by
// earlier versions of this engine are read back here.
//
// Stream: a 4-byte little-endian count of the uncompressed bytes, then the bit
// stream, most significant bit first, the last byte filled with zero bits.
//
// Each call initialises the state it is given, so calls with their own states
// may run on several threads at once.

#include <cstddef>
#include <cstdint>

namespace quantcore {

inline constexpr int kLzhufCapacity = 512000;  // fixed output capacity of both directions

struct LzhufState;  // ring buffer, trees, Huffman tables and bit buffer (lzhuf.cpp)

// Heap-allocated coder state; one per caller that wants to keep it.
LzhufState* lzhuf_new_state();
void lzhuf_free_state(LzhufState* state);

// Compresses size bytes of input into out (room for kLzhufCapacity bytes).
// Returns the bytes written; output beyond the capacity is dropped.
int lzhuf_encode(int size, const uint8_t* input, uint8_t* out, LzhufState* state);

// Expands a stream of size bytes into out (room for kLzhufCapacity bytes).
// Returns the bytes written; expansion stops at the capacity. Reading past
// the end of the input yields zero bits.
int lzhuf_decode(const uint8_t* input, int size, uint8_t* out, LzhufState* state);

// As above with an output capacity below kLzhufCapacity (for callers with a
// smaller buffer).
int lzhuf_decode(const uint8_t* input, int size, uint8_t* out, int capacity, LzhufState* state);

}  // namespace quantcore
