#pragma once
// Shared steps of the property records that keep an element of their own.

#include "qvcontentdata.h"
#include "qvserialize.h"

namespace qvpanel {

// Opens the record's element (named by its content class); when it is
// usable runs `body` with the scope, then the base properties in the same
// element. A missing element on load changes nothing.
template <class Body>
void serializeInOwnElement(QvContentData& record, QvSerialize& archive, Body body) {
    QvSerializeWrapper scope(archive, record.GetClassNameW(), 1);
    if (!scope.IsOK()) return;
    body(scope);
    record.QvContentData::Serialize(archive);
}

// The same for an in-place update; the base update changes nothing.
template <class Body>
void updateOwnElement(QvContentData& record, QvSerialize& archive, Body body) {
    QvSerializeWrapper scope(archive, record.GetClassNameW(), 1);
    if (!scope.IsOK()) return;
    body(scope);
    record.QvContentData::SaveToMemory(archive);
}

}  // namespace qvpanel
