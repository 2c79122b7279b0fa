#pragma once
// The XML archive of page layouts and content settings.
//
// One archive is bound to one file and works in one direction, chosen at
// construction: type 0 loads, any other type stores (callers pass 1). A loaded
// archive may also be updated in place (MemSet, MemInsert) and written back to
// its own file with Save().
//
// Every value is the text of an element of its own named by its key; nothing
// is kept in attributes. Narrow text is stored unchanged: callers convert wide
// text to the GB2312 code page the declaration names (wstring2string) first.
//
// Callers reach the value operations only through QvSerializeWrapper, which
// opens one element for the length of a scope. The archive has no locks: one
// thread uses an archive and its scopes at a time.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TiXmlDocument;
class TiXmlElement;
class QvSerializeWrapper;

class QvSerialize {
public:
    QvSerialize(std::string fileName, int archiveType);
    ~QvSerialize();  // never writes the file
    QvSerialize(const QvSerialize&) = delete;
    QvSerialize& operator=(const QvSerialize&) = delete;

    // False when loading the file at construction failed (missing,
    // unreadable or not well-formed). The archive stays usable.
    bool IsOK() const { return m_ok; }
    // Why loading failed, naming the file; empty when it did not.
    const std::string& ErrorText() const { return m_errorText; }
    int ArchiveType() const { return m_archiveType; }
    const std::string& FileName() const { return m_fileName; }

    // Writes the whole document to the file and drops the current element.
    // The file is replaced atomically (a temporary file renamed over it), so
    // a failed save leaves the old file whole. Returns false on failure; the
    // result of the latest save is also kept for LastSaveOK(), and its
    // reason (an errno) for LastSaveError().
    bool Save();
    bool LastSaveOK() const { return m_lastSaveOk; }
    int LastSaveError() const { return m_lastSaveError; }

    // The whole document as it would be saved (for tests and diagnostics).
    std::string Text() const;

private:
    friend class QvSerializeWrapper;

    void WriteRootElement(const std::string& name);
    void WriteNormalElement(const std::string& name);
    void WriteNormalOver();
    void WriteRootOver();
    bool ReadRootElement(const std::string& name);
    bool ReadNormalElement(const std::string& name);
    bool ReadNormalOver();
    bool ReadRootOver();

    // Get answers false when the key is missing or its element holds no
    // text; the value then keeps what it held. A string element without
    // text reads as found and leaves the string unchanged.
    template <class T>
    bool Get(const std::string& key, T& value);
    template <class T>
    void Set(const std::string& key, const T& value);
    template <class T>
    void MemSet(const std::string& key, const T& value);
    void MemInsert(const std::string& key, const std::string& value);

    TiXmlElement* FindChild(const std::string& key) const;
    // The first child element of `parent` named `name`, or null.
    TiXmlElement* ChildNamed(TiXmlElement* parent, const std::string& name) const;
    // Notes a child element just appended to `parent`.
    void NoteChild(TiXmlElement* parent, TiXmlElement* child);
    void AppendValue(const std::string& key, const std::string& text);
    void ReplaceText(const std::string& key, const std::string& text, bool appendWhenMissing);

    TiXmlDocument* m_document;
    std::string m_fileName;
    int m_archiveType;
    TiXmlElement* m_current = nullptr;
    std::vector<TiXmlElement*> m_parents;
    // The child elements of each element looked into, the first of each
    // name, made on its first look-up: reading a node of many children
    // walks them once, not once per key. The names are the elements' own.
    mutable std::unordered_map<const TiXmlElement*, std::unordered_map<std::string_view, TiXmlElement*>> m_children;
    bool m_ok = true;
    std::string m_errorText;
    bool m_lastSaveOk = true;
    int m_lastSaveError = 0;
};

// Opens one element of an archive for the length of a scope.
//  kind 0: the document's root element of that name;
//  kind 1: an element nested in the current element;
//  the one-argument form opens nothing, so values act on the element the
//  enclosing scope opened.
// Loading finds the first element of the name; storing appends a new one.
// Closing restores the element that was current at opening, also when the
// read found nothing. Closing a root scope of a store archive writes the file.
class QvSerializeWrapper {
public:
    explicit QvSerializeWrapper(QvSerialize& archive);
    QvSerializeWrapper(QvSerialize& archive, const std::string& name, int kind);
    ~QvSerializeWrapper();
    QvSerializeWrapper(const QvSerializeWrapper&) = delete;
    QvSerializeWrapper& operator=(const QvSerializeWrapper&) = delete;

    bool IsOK() const { return m_ok; }
    int ArchiveType() const { return m_archive->ArchiveType(); }
    QvSerialize& Archive() const { return *m_archive; }

    bool Get(const std::string& key, bool& value);
    bool Get(const std::string& key, std::string& value);
    bool Get(const std::string& key, int& value);
    bool Get(const std::string& key, unsigned int& value);
    bool Get(const std::string& key, long& value);
    bool Get(const std::string& key, long long& value);
    bool Get(const std::string& key, double& value);
    bool Get(const std::string& key, float& value);

    void Set(const std::string& key, const char* value);
    void Set(const std::string& key, const bool& value);
    void Set(const std::string& key, const std::string& value);
    void Set(const std::string& key, const int& value);
    void Set(const std::string& key, const unsigned int& value);
    void Set(const std::string& key, const long& value);
    void Set(const std::string& key, const long long& value);
    void Set(const std::string& key, const double& value);
    void Set(const std::string& key, const float& value);

    // Replaces the text of the first element of the key. Only an int value
    // appends an element when the key is missing; an element without text
    // stays without text.
    void MemSet(const std::string& key, const char* value);
    void MemSet(const std::string& key, const bool& value);
    void MemSet(const std::string& key, const std::string& value);
    void MemSet(const std::string& key, const int& value);
    void MemSet(const std::string& key, const unsigned int& value);
    void MemSet(const std::string& key, const long& value);
    void MemSet(const std::string& key, const long long& value);
    void MemSet(const std::string& key, const double& value);
    void MemSet(const std::string& key, const float& value);

    // Appends a value element whether or not one of the key exists.
    void MemInsert(const std::string& key, const std::string& value);

private:
    QvSerialize* m_archive;
    int m_kind;
    bool m_ok = true;
};
