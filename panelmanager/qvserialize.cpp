/*
 * Keeps a layout as a TinyXML tree and moves single values in and out of it as text. A load
 * archive parses its file at construction, while a store archive begins with an empty tree. Values
 * act on m_current, and m_parents is the stack it is restored from, so nested scopes must close in
 * reverse order of opening, as the wrapper's destructor does. Look-ups go through the index in
 * m_children, which an append has to keep up to date. The tree reaches the file through Save(),
 * run by the end of a store archive's root scope or by a caller.
 */
#include "qvserialize.h"

#include <cerrno>
#include <filesystem>
#include <type_traits>
#include <utility>

#include <tinyxml.h>

#include "archive_text.h"
#include "page_bounds.h"
#include "system/atomic_file.h"
#include "text/xml_text.h"
#include "ui/soft_check.h"

namespace {

// For a std::string both overloads match equally well and the plain one wins over the template, so
// strings skip the formatting.
std::string textOf(const std::string& value) { return value; }
template <class T>
std::string textOf(const T& value) {
    return qvpanel::archive_text::format(value);
}

}  // namespace

QvSerialize::QvSerialize(std::string fileName, int archiveType)
    : m_document(new TiXmlDocument), m_fileName(std::move(fileName)), m_archiveType(archiveType) {
    if (m_archiveType == 0) {
        // Layouts are GB2312 and pass through byte for byte: read as legacy
        // bytes whatever the declaration says.
        std::error_code ec;
        // For a missing file the size is the largest possible number and ec is set; testing ec
        // first keeps that from being reported as an oversized file and leaves the error to
        // loadFile.
        const std::uintmax_t size = std::filesystem::file_size(m_fileName, ec);
        if (!ec && size > qvpanel::kMaxPageFileBytes) {
            m_ok = false;
            m_errorText = m_fileName + ": " + std::to_string(size) + " bytes, more than a layout may hold (" +
                          std::to_string(qvpanel::kMaxPageFileBytes) + "); not read";
        } else {
            m_ok = plat::xml::loadFile(*m_document, m_fileName, TIXML_ENCODING_LEGACY);
            if (!m_ok) m_errorText = plat::xml::errorText(*m_document);
        }
        if (!m_ok) plat::softFailure("layout file", m_errorText);
    }
    // The document holds one declaration, the one written: a page saved by
    // a build that added one at every run holds several, and is written
    // back with one.
    for (TiXmlNode* node = m_document->FirstChild(); node != nullptr;) {
        // Taken before the removal, because RemoveChild deletes the node.
        TiXmlNode* next = node->NextSibling();
        if (node->ToDeclaration() != nullptr) m_document->RemoveChild(node);
        node = next;
    }
    // TinyXML's insert calls store a clone, so a local object will do here.
    const TiXmlDeclaration declaration("1.0", "gb2312", "");
    if (TiXmlNode* first = m_document->FirstChild()) m_document->InsertBeforeChild(first, declaration);
    else m_document->InsertEndChild(declaration);
}

QvSerialize::~QvSerialize() { delete m_document; }

bool QvSerialize::Save() {
    m_current = nullptr;
    m_lastSaveOk = plat::sys::writeFileAtomically(m_fileName, Text());
    // errno is read at once, since a later library call may overwrite it.
    m_lastSaveError = m_lastSaveOk ? 0 : errno;
    return m_lastSaveOk;
}

std::string QvSerialize::Text() const {
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    m_document->Accept(&printer);
    return printer.Str();
}

void QvSerialize::WriteRootElement(const std::string& name) {
    // LinkEndChild hands the element to the document, which frees it; m_current only points at it.
    m_current = new TiXmlElement(name);
    m_document->LinkEndChild(m_current);
}

void QvSerialize::WriteNormalElement(const std::string& name) {
    // Pushed even when there is nothing to nest in, so that the matching WriteNormalOver() pops
    // its own entry and not that of an outer scope.
    m_parents.push_back(m_current);
    if (m_current == nullptr) return;  // nothing to nest in: values go nowhere
    auto* element = new TiXmlElement(name);
    m_current->LinkEndChild(element);
    NoteChild(m_current, element);
    m_current = element;
}

void QvSerialize::WriteNormalOver() {
    if (m_parents.empty()) return;
    m_current = m_parents.back();
    m_parents.pop_back();
}

// The result is dropped because this runs from a destructor; callers ask LastSaveOK() afterwards.
void QvSerialize::WriteRootOver() { Save(); }

bool QvSerialize::ReadRootElement(const std::string& name) {
    m_current = m_document->FirstChildElement(name);
    return m_current != nullptr;
}

bool QvSerialize::ReadNormalElement(const std::string& name) {
    // A miss is pushed too: looking for an absent element inside R leaves m_current null, so
    // nested reads fail quietly, and closing the scope brings R back.
    m_parents.push_back(m_current);
    m_current = ChildNamed(m_current, name);
    return m_current != nullptr;
}

bool QvSerialize::ReadNormalOver() {
    WriteNormalOver();
    return true;
}

bool QvSerialize::ReadRootOver() {
    m_current = nullptr;
    return true;
}

TiXmlElement* QvSerialize::FindChild(const std::string& key) const { return ChildNamed(m_current, key); }

TiXmlElement* QvSerialize::ChildNamed(TiXmlElement* parent, const std::string& name) const {
    if (parent == nullptr) return nullptr;
    // The keys are views of the elements' own names, so an indexed element must not be renamed or
    // removed. emplace ignores a name already present: of two children "k" the earlier one stays.
    auto [children, fresh] = m_children.try_emplace(parent);
    if (fresh)
        for (TiXmlElement* c = parent->FirstChildElement(); c != nullptr; c = c->NextSiblingElement())
            children->second.emplace(c->Value(), c);
    const auto found = children->second.find(name);
    return found == children->second.end() ? nullptr : found->second;
}

void QvSerialize::NoteChild(TiXmlElement* parent, TiXmlElement* child) {
    // The first of a name stays the one found.
    if (auto children = m_children.find(parent); children != m_children.end())
        children->second.emplace(child->Value(), child);
}

void QvSerialize::AppendValue(const std::string& key, const std::string& text) {
    if (m_current == nullptr) return;
    auto* element = new TiXmlElement(key);
    element->LinkEndChild(new TiXmlText(text));
    m_current->LinkEndChild(element);
    NoteChild(m_current, element);
}

void QvSerialize::ReplaceText(const std::string& key, const std::string& text,
                              bool appendWhenMissing) {
    TiXmlElement* element = FindChild(key);
    if (element == nullptr) {
        if (appendWhenMissing) AppendValue(key, text);
        return;
    }
    if (TiXmlNode* first = element->FirstChild()) first->SetValue(text);
}

template <class T>
bool QvSerialize::Get(const std::string& key, T& value) {
    TiXmlElement* element = FindChild(key);
    if (element == nullptr) return false;
    TiXmlNode* first = element->FirstChild();
    if (first == nullptr) return std::is_same_v<T, std::string>;
    // The answer says that text was found, not that it was a number: "true" read as an int gives 0
    // and still answers true.
    qvpanel::archive_text::parse(first->Value(), value);
    return true;
}

template <class T>
void QvSerialize::Set(const std::string& key, const T& value) {
    // Appends without looking for the key, so setting "k" twice stores two elements, of which Get
    // reads the first.
    AppendValue(key, textOf(value));
}

template <class T>
void QvSerialize::MemSet(const std::string& key, const T& value) {
    ReplaceText(key, textOf(value), std::is_same_v<T, int>);
}

void QvSerialize::MemInsert(const std::string& key, const std::string& value) {
    AppendValue(key, value);
}

// ---- QvSerializeWrapper ----------------------------------------------------

QvSerializeWrapper::QvSerializeWrapper(QvSerialize& archive) : m_archive(&archive), m_kind(2) {}

QvSerializeWrapper::QvSerializeWrapper(QvSerialize& archive, const std::string& name, int kind)
    : m_archive(&archive), m_kind(kind) {
    // Only a load can clear m_ok; a store scope creates its element and stays OK.
    const bool loading = archive.ArchiveType() == 0;
    if (kind == 0) {
        if (loading) m_ok = archive.ReadRootElement(name);
        else archive.WriteRootElement(name);
    } else if (kind == 1) {
        if (loading) m_ok = archive.ReadNormalElement(name);
        else archive.WriteNormalElement(name);
    }
}

QvSerializeWrapper::~QvSerializeWrapper() {
    // Closes by kind without asking m_ok, because a nested read that found nothing has still
    // pushed its parent.
    const bool loading = m_archive->ArchiveType() == 0;
    if (m_kind == 0) {
        if (loading) m_archive->ReadRootOver();
        else m_archive->WriteRootOver();
    } else if (m_kind == 1) {
        if (loading) m_archive->ReadNormalOver();
        else m_archive->WriteNormalOver();
    }
}

// The archive's value templates are defined in this file alone, so a new value type needs a line
// in the list below as well as its declarations in the header.
#define QV_WRAPPER_VALUE_OPS(T)                                                        \
    bool QvSerializeWrapper::Get(const std::string& key, T& value) {                   \
        return m_archive->Get(key, value);                                             \
    }                                                                                  \
    void QvSerializeWrapper::Set(const std::string& key, const T& value) {             \
        m_archive->Set(key, value);                                                    \
    }                                                                                  \
    void QvSerializeWrapper::MemSet(const std::string& key, const T& value) {          \
        m_archive->MemSet(key, value);                                                 \
    }

QV_WRAPPER_VALUE_OPS(bool)
QV_WRAPPER_VALUE_OPS(std::string)
QV_WRAPPER_VALUE_OPS(int)
QV_WRAPPER_VALUE_OPS(unsigned int)
QV_WRAPPER_VALUE_OPS(long)
QV_WRAPPER_VALUE_OPS(long long)
QV_WRAPPER_VALUE_OPS(double)
QV_WRAPPER_VALUE_OPS(float)
#undef QV_WRAPPER_VALUE_OPS

void QvSerializeWrapper::Set(const std::string& key, const char* value) {
    // Without an overload for C text a literal would convert to bool in preference to std::string,
    // and "abc" would be stored as 1. Null is stored as empty text.
    m_archive->Set(key, std::string(value ? value : ""));
}

void QvSerializeWrapper::MemSet(const std::string& key, const char* value) {
    m_archive->MemSet(key, std::string(value ? value : ""));
}

void QvSerializeWrapper::MemInsert(const std::string& key, const std::string& value) {
    m_archive->MemInsert(key, value);
}
