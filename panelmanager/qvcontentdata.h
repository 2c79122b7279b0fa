#pragma once
// Property records: the settings a page layout keeps for each kind of pane
// content. A content creates the record of its kind at construction, keeps
// it for its whole life and forwards its own Serialize and SaveToMemory to
// the record's, with its layout node element current. Properties are public
// data: contents read them after a load and write their live settings into
// them before a store or an in-place update.
//
// Loading sets only the properties whose keys are found; every other
// property keeps its value (the defaults, for a new record).

#include <string>

#include "qvserialize.h"

class QvContentData {
public:
    QvContentData() = default;
    QvContentData(const QvContentData&) = default;
    QvContentData& operator=(const QvContentData&) = default;
    virtual ~QvContentData() = default;

    // Reads (archive type 0) or writes "Passive" then "DrawBorder" in the
    // element that is current; records with an element of their own call
    // it inside that element, after their own properties.
    virtual void Serialize(QvSerialize& archive);
    // The record's caption, GB2312 text; empty for the base.
    virtual std::string GetName();
    // The class name of the content the record belongs to, also the name of
    // the record's element; empty for the base.
    virtual std::string GetClassNameW();
    // Updates the record's element of a layout loaded and kept in memory;
    // the base changes nothing.
    virtual void SaveToMemory(QvSerialize& archive);

    bool Passive = false;     // the content ignores changes of the shared goods
    bool ModifyShare = true;  // the content writes its goods into the shared goods
    bool DrawBorder = false;
    int Page_Type = 0;

protected:
    // Loads or stores one property by the archive's direction.
    template <class T>
    static void Exchange(QvSerializeWrapper& scope, const char* key, T& value);
    // Loads only: the property is read from layouts but never written.
    template <class T>
    static void ReadOnly(QvSerializeWrapper& scope, const char* key, T& value);
    static bool Loading(QvSerializeWrapper& scope);
};

inline bool QvContentData::Loading(QvSerializeWrapper& scope) { return scope.ArchiveType() == 0; }

template <class T>
void QvContentData::Exchange(QvSerializeWrapper& scope, const char* key, T& value) {
    if (Loading(scope)) scope.Get(key, value);
    else scope.Set(key, value);
}

template <class T>
void QvContentData::ReadOnly(QvSerializeWrapper& scope, const char* key, T& value) {
    if (Loading(scope)) scope.Get(key, value);
}
