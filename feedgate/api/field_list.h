#pragma once
// Field lists: one description of a fixed record layout that drives both its
// encoder and its decoder, for the pipe records and the wire records alike.
//
// A layout is a List of fields in wire order:
//   Field<&R::m>   the member as the little-endian bytes of its own type
//                  (an array member element by element, a double as its
//                  bits), so the member's type fixes the width;
//   Word<P>        bit fields packed into one integer word; P names the word
//                  type and says how the members go in and out of it;
//   Zeroed<&R::m>  a padding member: written as zeros, read back as zeros;
//   Gap<N>         N bytes with no member behind them.
// Lists nest, so two records that share a run of fields share its list.
//
// Layout<T> names a record's list and the name its decoder reports faults
// under; Write and Read drive the list. Read takes the whole record or
// nothing: when fewer bytes remain than the list needs, the reader fails and
// the record is left as it was.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "feedgate/api/byte_io.h"

namespace feedgate::fields {

namespace detail {

template <size_t N>
struct UnsignedOfSize;
template <>
struct UnsignedOfSize<1> { using type = uint8_t; };
template <>
struct UnsignedOfSize<2> { using type = uint16_t; };
template <>
struct UnsignedOfSize<4> { using type = uint32_t; };
template <>
struct UnsignedOfSize<8> { using type = uint64_t; };

template <typename U>
void put(ByteWriter& out, U v) {
  if constexpr (sizeof(U) == 1) out.u8(v);
  else if constexpr (sizeof(U) == 2) out.u16(v);
  else if constexpr (sizeof(U) == 4) out.u32(v);
  else out.u64(v);
}

template <typename U>
U get(ByteReader& in) {
  if constexpr (sizeof(U) == 1) return in.u8();
  else if constexpr (sizeof(U) == 2) return in.u16();
  else if constexpr (sizeof(U) == 4) return in.u32();
  else return in.u64();
}

// One scalar (integer, character, enumeration or floating point) as the
// little-endian bytes of its type.
// By value: the members of packed records may sit at any address.
template <typename V>
void putValue(ByteWriter& out, V v) {
  using U = typename UnsignedOfSize<sizeof(V)>::type;
  if constexpr (std::is_floating_point_v<V>) {
    U bits;
    std::memcpy(&bits, &v, sizeof bits);
    put<U>(out, bits);
  } else {
    put<U>(out, static_cast<U>(v));
  }
}

template <typename V>
V getValue(ByteReader& in) {
  using U = typename UnsignedOfSize<sizeof(V)>::type;
  const U bits = get<U>(in);
  if constexpr (std::is_floating_point_v<V>) {
    V v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  } else {
    return static_cast<V>(bits);
  }
}

template <typename>
struct MemberOf;
template <typename C, typename T>
struct MemberOf<T C::*> {
  using Class = C;
  using Type = T;
};

}  // namespace detail

template <auto Member>
struct Field {
  using Class = typename detail::MemberOf<decltype(Member)>::Class;
  using Type = typename detail::MemberOf<decltype(Member)>::Type;
  using Element = std::remove_all_extents_t<Type>;
  static constexpr size_t size = sizeof(Type);

  // Members of packed records may sit at any address: they are copied
  // through memcpy, never loaded or bound as references of their own type.
  static void encode(ByteWriter& out, const Class& r) {
    const auto* at = reinterpret_cast<const unsigned char*>(&(r.*Member));
    if constexpr (sizeof(Element) == 1) {
      out.bytes(at, size);
    } else {
      for (size_t i = 0; i < size / sizeof(Element); ++i) {
        Element e;
        std::memcpy(&e, at + i * sizeof(Element), sizeof e);
        detail::putValue<Element>(out, e);
      }
    }
  }
  static void decode(ByteReader& in, Class& r) {
    auto* at = reinterpret_cast<unsigned char*>(&(r.*Member));
    if constexpr (sizeof(Element) == 1) {
      in.bytes(at, size);
    } else {
      for (size_t i = 0; i < size / sizeof(Element); ++i) {
        const Element e = detail::getValue<Element>(in);
        std::memcpy(at + i * sizeof(Element), &e, sizeof e);
      }
    }
  }
};

// Packing describes one word: `using Word = uintN_t;`, `static Word get(const
// R&)` and `static void set(R&, Word)`.
template <typename Packing>
struct Word {
  using W = typename Packing::Word;
  static constexpr size_t size = sizeof(W);

  template <typename R>
  static void encode(ByteWriter& out, const R& r) {
    detail::put<W>(out, Packing::get(r));
  }
  template <typename R>
  static void decode(ByteReader& in, R& r) {
    Packing::set(r, detail::get<W>(in));
  }
};

template <auto Member>
struct Zeroed {
  using Class = typename detail::MemberOf<decltype(Member)>::Class;
  using Type = typename detail::MemberOf<decltype(Member)>::Type;
  static constexpr size_t size = sizeof(Type);

  static void encode(ByteWriter& out, const Class&) { out.zeros(size); }
  static void decode(ByteReader& in, Class& r) {
    in.skip(size);
    std::memset(&(r.*Member), 0, size);
  }
};

template <size_t N>
struct Gap {
  static constexpr size_t size = N;

  template <typename R>
  static void encode(ByteWriter& out, const R&) {
    out.zeros(N);
  }
  template <typename R>
  static void decode(ByteReader& in, R&) {
    in.skip(N);
  }
};

template <typename... F>
struct List {
  static constexpr size_t size = (size_t{0} + ... + F::size);

  template <typename R>
  static void encode(ByteWriter& out, const R& r) {
    (F::encode(out, r), ...);
  }
  // Every field is read only once all size bytes are known to be present,
  // so a short buffer leaves r untouched.
  template <typename R>
  static bool decode(ByteReader& in, R& r) {
    if (!in.need(size)) return false;
    (F::decode(in, r), ...);
    return in.ok();
  }
};

// Specialised per record: `using Fields = List<...>;` and
// `static constexpr std::string_view name`.
template <typename T>
struct Layout;

template <typename T>
inline constexpr size_t kLayoutSize = Layout<T>::Fields::size;

template <typename T>
void Write(ByteWriter& out, const T& r) {
  Layout<T>::Fields::encode(out, r);
}

// Reads without reporting; for callers that only look (the frame trace).
template <typename T>
bool Read(ByteReader& in, T& r) {
  return Layout<T>::Fields::decode(in, r);
}

}  // namespace feedgate::fields
