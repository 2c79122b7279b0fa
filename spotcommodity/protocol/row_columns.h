#pragma once
// Result rows read through a table of columns: each column names a field of
// the reply and the record member it fills. The member's type picks the
// reading: 32- and 64-bit numbers (lenient), reals and texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "protocol/reply_tree.h"

namespace spot {

template <typename Rec>
struct Column {
    const char* key;
    std::variant<std::int32_t Rec::*, std::int64_t Rec::*, double Rec::*, std::wstring Rec::*> member;
};

inline void readColumn(const FieldReader& row, const char* key, std::int32_t& v) { v = row.lenient32(key); }
inline void readColumn(const FieldReader& row, const char* key, std::int64_t& v) { v = row.lenient64(key); }
inline void readColumn(const FieldReader& row, const char* key, double& v) { v = row.real(key); }
inline void readColumn(const FieldReader& row, const char* key, std::wstring& v) { v = row.text(key); }

// One record from a row, its columns read in the table's order.
template <typename Rec, std::size_t N>
Rec readRow(const FieldReader& row, const Column<Rec> (&columns)[N]) {
    Rec r;
    for (const Column<Rec>& c : columns)
        std::visit([&](auto member) { readColumn(row, c.key, r.*member); }, c.member);
    return r;
}

// Every row of the reply's RESULTLIST, appended to `list`.
template <typename Rec, std::size_t N>
void readRows(const ReplyTree& reply, std::vector<Rec>& list, const Column<Rec> (&columns)[N]) {
    reply.rep().eachRow("RESULTLIST", [&](const FieldReader& row) { list.push_back(readRow(row, columns)); });
}

}  // namespace spot
