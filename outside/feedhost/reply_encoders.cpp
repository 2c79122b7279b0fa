/*
 * Turns the results of the data API into reply bytes, appended to a HostMessage. A put() overload
 * takes one of three routes: a direct call on the message for scalars, fixed records and their
 * lists; write(), which runs a Writer over the record's layout; or putTagged() for std::any
 * elements. The layouts are those the client reads with, so a change to one, or to what the Writer
 * emits for it, changes both ends of the pipe.
 */
#include "reply_encoders.h"

#include <cstring>
#include <string>
#include <type_traits>

#include "reply_layouts.h"
#include "text/text.h"

namespace feedhost::reply {

namespace {

using namespace feedport::layout;

// Writes a reply by its layout (reply_layouts.h); every step succeeds.
class Writer {
public:
    explicit Writer(HostMessage& m) : m_(m) {}

    // The fold over the comma operator writes the arguments from left to right, so their order in
    // the layout is their order on the wire.
    template <class... F>
    bool fields(const F&... f) {
        (one(f), ...);
        return true;
    }
    // T cannot be deduced from the list and plays no part in writing; the layout names it in the
    // call.
    template <class T, class C>
    bool blocks(const C& list) {
        m_.blockList(list);
        return true;
    }
    template <class C>
    bool sizedList(const C& list) {
        m_.sizedList(list);
        return true;
    }
    template <class T>
    bool sized(const T& record) {
        m_.sized(record);
        return true;
    }
    template <class T>
    bool block(const T& record) {
        m_.block(record);
        return true;
    }
    template <std::size_t N>
    bool bytes(const std::uint8_t (&array)[N]) {
        m_.bytes(array, N);
        return true;
    }
    // The count goes first as u32, then each item by the layout passed in. The unnamed size is not
    // used when writing.
    template <class C, class L>
    bool items(const C& list, std::size_t, L layout) {
        m_.u32(static_cast<std::uint32_t>(list.size()));
        for (const auto& item : list) layout(*this, item);
        return true;
    }
    // A null pointer goes as the single byte 0 and still counts as success; otherwise byte 1 comes
    // before the record.
    template <class P, class L>
    bool present(const P& pointer, L layout) {
        m_.u8(pointer ? 1 : 0);
        return !pointer || layout(*this, *pointer);
    }
    // Unlike present(), this writes no presence byte: a null pointer goes as a value-initialised
    // record, which the client cannot tell from a real record with the same contents.
    template <class P, class L>
    bool shared(const P& pointer, L layout) {
        if (pointer) return layout(*this, *pointer);
        const typename P::element_type empty{};
        return layout(*this, empty);
    }

private:
    // The wire form is picked at compile time by exact type. An enum or an int16_t stops the build
    // instead of being converted silently, so a new field type needs a branch here. The condition
    // sizeof(F) == 0 depends on F, so the assertion fires only for a type that reaches it.
    template <class F>
    void one(const F& f) {
        if constexpr (std::is_same_v<F, bool>) m_.boolean(f);
        else if constexpr (std::is_same_v<F, std::uint8_t>) m_.u8(f);
        else if constexpr (std::is_same_v<F, std::int32_t>) m_.i32(f);
        else if constexpr (std::is_same_v<F, std::uint32_t>) m_.u32(f);
        else if constexpr (std::is_same_v<F, std::int64_t>) m_.i64(f);
        else if constexpr (std::is_same_v<F, std::uint64_t>) m_.u64(f);
        else if constexpr (std::is_same_v<F, double>) m_.f64(f);
        else if constexpr (std::is_same_v<F, std::wstring>) m_.flagged(f);
        else if constexpr (std::is_same_v<F, std::string>) m_.bare(f);
        else static_assert(sizeof(F) == 0, "a field type without a wire form");
    }

    HostMessage& m_;
};

// The layout's result can be ignored because the Writer's steps all return true.
template <class R>
void write(HostMessage& m, const R& r) {
    Writer w(m);
    feedport::layout::fields(w, r);
}

// One element with the value tag the client reads; a type without a tag
// goes as "not present".
void putTagged(HostMessage& m, const std::any& v) {
    // An empty std::any reports the type void, matches no branch and ends in the last else.
    const std::type_info& t = v.type();
    // Starts a value that is present: an int32 of 7 goes as byte 1, kTagInt32 as u32, then 7 as
    // i32.
    auto begin = [&m](ValueTag tag) { m.u8(1).u32(tag); };
    if (t == typeid(std::int8_t) || t == typeid(char)) {
        begin(kTagInt8);
        // char and int8_t are distinct types, and any_cast throws on the wrong one, so each has
        // its own cast. The bits are kept: -1 goes as 255.
        m.u8(static_cast<std::uint8_t>(t == typeid(char) ? std::any_cast<char>(v)
                                                         : std::any_cast<std::int8_t>(v)));
    } else if (t == typeid(std::uint8_t)) {
        begin(kTagUInt8), m.u8(std::any_cast<std::uint8_t>(v));
    } else if (t == typeid(bool)) {
        // A bool shares the tag of uint8_t, so the client sees a plain 0 or 1.
        begin(kTagUInt8), m.u8(std::any_cast<bool>(v) ? 1 : 0);
    } else if (t == typeid(std::int16_t)) {
        // The sign survives as two's complement: -2 goes as 65534.
        begin(kTagInt16), m.u16(static_cast<std::uint16_t>(std::any_cast<std::int16_t>(v)));
    } else if (t == typeid(std::uint16_t)) {
        begin(kTagUInt16), m.u16(std::any_cast<std::uint16_t>(v));
    } else if (t == typeid(std::int32_t)) {
        begin(kTagInt32), m.i32(std::any_cast<std::int32_t>(v));
    } else if (t == typeid(std::uint32_t)) {
        begin(kTagUInt32), m.u32(std::any_cast<std::uint32_t>(v));
    } else if (t == typeid(long) || t == typeid(long long)) {
        // long and long long stay distinct types even where both have 64 bits, so whichever one
        // int64_t names, both have to be tested.
        begin(kTagInt64), m.i64(t == typeid(long) ? std::any_cast<long>(v) : std::any_cast<long long>(v));
    } else if (t == typeid(unsigned long) || t == typeid(unsigned long long)) {
        begin(kTagUInt64), m.u64(t == typeid(unsigned long) ? std::any_cast<unsigned long>(v)
                                                            : std::any_cast<unsigned long long>(v));
    } else if (t == typeid(float)) {
        const float f = std::any_cast<float>(v);
        std::uint32_t bits;
        // Copies the bit pattern, not the number: 1.0f goes as 0x3F800000, where a cast to an
        // integer would lose the fraction.
        std::memcpy(&bits, &f, sizeof bits);
        begin(kTagFloat), m.u32(bits);
    } else if (t == typeid(double)) {
        begin(kTagDouble), m.f64(std::any_cast<double>(v));
    } else if (t == typeid(std::string)) {
        begin(kTagText), m.bare(std::any_cast<const std::string&>(v));
    } else if (t == typeid(std::wstring)) {
        // Wide text travels as GBK bytes in the same bare form as narrow text; only the tag tells
        // the two apart.
        begin(kTagWideText), m.bare(plat::text::toGbk(std::any_cast<const std::wstring&>(v)));
    } else {
        m.u8(0);  // empty, or a type the client cannot hold
    }
}

}  // namespace

void put(HostMessage& m, bool v) {
    m.boolean(v);
}
void put(HostMessage& m, std::int32_t v) {
    m.i32(v);
}
void put(HostMessage& m, eModifyBlockTypeResult v) {
    m.i32(static_cast<std::int32_t>(v));
}

void put(HostMessage& m, const stCommodity& r) {
    m.sized(r);
}
void put(HostMessage& m, const stMarketStatus_T& r) {
    m.sized(r);
}
void put(HostMessage& m, const stBlock& r) {
    m.sized(r);
}
void put(HostMessage& m, const std::vector<stBlock>& r) {
    m.sizedList(r);
}
void put(HostMessage& m, const std::vector<stAllocate_T>& r) {
    m.sizedList(r);
}
void put(HostMessage& m, const std::vector<stQuote_T>& r) {
    m.blockList(r);
}
void put(HostMessage& m, const std::vector<stFullSort_T>& r) {
    m.blockList(r);
}
void put(HostMessage& m, const std::vector<stTitle>& r) {
    m.blockList(r);
}

void put(HostMessage& m, const std::vector<std::any>& r) {
    // The count includes the elements that go as "not present", so positions are kept: three
    // values with an empty one in the middle give count 3, with a lone 0 byte for the second.
    m.u32(static_cast<std::uint32_t>(r.size()));
    for (const auto& v : r) putTagged(m, v);
}

// Composite records by their layout.
void put(HostMessage& m, const stCommodityFetchData& r) { write(m, r); }
// From here on the argument's type selects the layout, for the vectors as well, so the byte order
// of these records is set there and not in this list.
void put(HostMessage& m, const std::vector<stCommodityState>& r) { write(m, r); }
void put(HostMessage& m, const std::vector<std::uint32_t>& r) { write(m, r); }
void put(HostMessage& m, const std::vector<double>& r) { write(m, r); }
void put(HostMessage& m, const stExchangeInfo& r) { write(m, r); }
void put(HostMessage& m, const stQuoteExt& r) { write(m, r); }
void put(HostMessage& m, const std::vector<stTitleFetchData>& r) { write(m, r); }
void put(HostMessage& m, const stQuoteListFetchData& r) { write(m, r); }
void put(HostMessage& m, const stKchartFetchData& r) { write(m, r); }
void put(HostMessage& m, const stMinchartFetchData& r) { write(m, r); }
void put(HostMessage& m, const stDealchartFetchData& r) { write(m, r); }
void put(HostMessage& m, const stPriceStatchartFetchData& r) { write(m, r); }
void put(HostMessage& m, const stMarketMonitorFetchData& r) { write(m, r); }
void put(HostMessage& m, const stIndexRankingFetchData& r) { write(m, r); }
void put(HostMessage& m, const stUserIndex& r) { write(m, r); }
void put(HostMessage& m, const stUserIndexFile& r) { write(m, r); }

}  // namespace feedhost::reply
