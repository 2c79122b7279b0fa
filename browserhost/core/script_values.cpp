/*
 * Converts JSON values to message list values and back, one position at a time. Each direction has
 * a function for a single value and one for a whole array, and the two call each other, so nested
 * arrays are followed to their full depth. Positions are kept in both directions, with gaps filled
 * by unset values or nulls.
 */
#include "core/script_values.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace {

// The range test must come before the caller's cast, which is undefined for a double outside 32
// bits. 3.0 passes; 2147483648.0 and infinity fail on range, NaN fails because it never equals
// itself.
bool isInt32(double number) {
    return std::trunc(number) == number && number >= std::numeric_limits<std::int32_t>::min() &&
           number <= std::numeric_limits<std::int32_t>::max();
}

// Pads with nulls up to the position: storing at 2 in an empty array gives null, null, value.
void storeAt(QJsonArray& array, std::size_t position, const QJsonValue& value) {
    while (static_cast<std::size_t>(array.size()) <= position) array.append(QJsonValue());
    array[static_cast<qsizetype>(position)] = value;
}

}  // namespace

void CopyScriptValueToList(browserhost::ValueList& list, std::size_t position, const QJsonValue& value) {
    browserhost::ListValue stored;
    if (value.isArray()) {
        browserhost::ValueList nested;
        CopyScriptArrayToList(value.toArray(), nested);
        stored.value = std::move(nested);
    } else if (value.isString()) {
        stored.value = value.toString().toStdWString();
    } else if (value.isBool()) {
        stored.value = value.toBool();
    } else if (value.isDouble()) {
        const double number = value.toDouble();
        if (isInt32(number))
            stored.value = static_cast<std::int32_t>(number);
        else
            stored.value = number;
    } else {
        // Leaves before the list is grown or written, so a value already at this position stays.
        return;
    }
    if (list.size() <= position) list.resize(position + 1);
    list[position] = std::move(stored);
}

void CopyScriptArrayToList(const QJsonArray& array, browserhost::ValueList& list) {
    if (array.isEmpty()) return;
    // Sized up front so that a trailing null still counts: [1, null] gives two positions, the
    // second unset in a fresh list.
    list.resize(static_cast<std::size_t>(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) CopyScriptValueToList(list, static_cast<std::size_t>(i), array.at(i));
}

void CopyListValueToScriptArray(QJsonArray& array, std::size_t position, const browserhost::ValueList& list) {
    if (position >= list.size()) return;
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                // Nothing is appended here, so unset positions at the end of a list are lost: 5
                // followed by an unset position gives [5] in an empty array.
                return;
            } else if constexpr (std::is_same_v<T, std::wstring>) {
                storeAt(array, position, QString::fromStdWString(value));
            } else if constexpr (std::is_same_v<T, browserhost::ValueList>) {
                QJsonArray nested;
                CopyListToScriptArray(value, nested);
                storeAt(array, position, nested);
            } else {
                storeAt(array, position, QJsonValue(value));
            }
        },
        list[position].value);
}

void CopyListToScriptArray(const browserhost::ValueList& list, QJsonArray& array) {
    for (std::size_t i = 0; i < list.size(); ++i) CopyListValueToScriptArray(array, i, list);
}
