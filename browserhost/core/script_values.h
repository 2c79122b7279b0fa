#pragma once
// Conversion between the values a page script hands the host (JSON values
// of the page bridge) and the argument lists of page messages.
//
// Threads: any; no state.

#include <cstddef>

#include <QJsonArray>
#include <QJsonValue>

#include "core/process_messages.h"

// Stores `value` at `position` of `list` (growing the list when needed): an
// array becomes a nested list, a text, a bool or a number the list value of
// that kind (a whole number within 32 bits an integer, any other a double).
// Null, undefined and objects leave the position unset.
void CopyScriptValueToList(browserhost::ValueList& list, std::size_t position, const QJsonValue& value);
// Sizes `list` to a non-empty array's length and stores its elements in
// order; an empty array leaves the list as it is.
void CopyScriptArrayToList(const QJsonArray& array, browserhost::ValueList& list);

// Stores the list value at `position` into `array` at the same position:
// bool, integer, double and text as script values of that kind, a nested
// list as an array. An unset position is skipped (it reads as null when a
// later position is stored).
void CopyListValueToScriptArray(QJsonArray& array, std::size_t position, const browserhost::ValueList& list);
// Stores every list value, position 0 upwards.
void CopyListToScriptArray(const browserhost::ValueList& list, QJsonArray& array);
