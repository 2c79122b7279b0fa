/*
 * Implements a small runtime class registry, an array of object pointers and the drawing items
 * kept in such arrays. The array owns what it holds: Delete calls destroy the objects and so does
 * the destructor, while Remove calls only drop the pointers and leave the objects to the caller.
 * Drawing items are copied deeply, series included.
 */
#include "quantcore/language/draw_item.h"

#include <algorithm>
#include <cstring>

const CRuntimeClass CBaseObject::classCBaseObject = {"CBaseObject", nullptr, &CBaseObject::CreateObject};
const CRuntimeClass CBaseArray::classCBaseArray = {"CBaseArray", &CBaseObject::classCBaseObject,
                                                   &CBaseArray::CreateObject};

CBaseObject* CBaseObject::CreateObject() { return new CBaseObject(); }
CBaseObject* CBaseArray::CreateObject() { return new CBaseArray(); }

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    // The walk starts at the class itself, so a class counts as derived from itself.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return true;
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* name) {
    if (!name) return nullptr;
    // Only the classes listed here can be found by name; another class has to be added to this
    // list.
    for (const CRuntimeClass* c : {&CBaseObject::classCBaseObject, &CBaseArray::classCBaseArray})
        if (std::strcmp(c->m_lpszClassName, name) == 0) return c;
    return nullptr;
}

CBaseArray::~CBaseArray() { DeleteAllItems(); }

int CBaseArray::AddItem(CBaseObject* item) {
    m_items.push_back(item);
    return GetItemCount() - 1;
}

int CBaseArray::InsertItem(int index, CBaseObject* item) {
    // Out-of-range positions are clamped instead of refused: with 3 items, index 9 appends and
    // returns 3.
    if (index < 0) index = 0;
    if (index > GetItemCount()) index = GetItemCount();
    m_items.insert(m_items.begin() + index, item);
    return index;
}

int CBaseArray::RemoveItem(int index) {
    if (index < 0 || index >= GetItemCount()) return 0;
    m_items.erase(m_items.begin() + index);
    return 1;
}

// An object not in the array gives index -1, which the index overload refuses with 0.
int CBaseArray::RemoveItem(CBaseObject* item) { return RemoveItem(SearchItem(item)); }

void CBaseArray::RemoveAllItems() {
    m_items.clear();
    m_items.shrink_to_fit();
}

int CBaseArray::DeleteItem(int index) {
    if (index < 0 || index >= GetItemCount()) return 0;
    CBaseObject* item = m_items[index];
    // Erased before the delete, so the array no longer holds the pointer while the object's
    // destructor runs.
    m_items.erase(m_items.begin() + index);
    delete item;
    return 1;
}

int CBaseArray::DeleteItem(CBaseObject* item) { return DeleteItem(SearchItem(item)); }

void CBaseArray::DeleteAllItems() {
    std::vector<CBaseObject*> items;
    // The swap leaves the array empty before the first destructor runs, so none of them can reach
    // a deleted item through it.
    items.swap(m_items);
    for (CBaseObject* item : items) delete item;
}

CBaseObject* CBaseArray::GetItem(int index) const {
    return index >= 0 && index < GetItemCount() ? m_items[index] : nullptr;
}

// Serves as a membership test: the pointer is compared, not dereferenced.
CBaseObject* CBaseArray::GetItem(CBaseObject* item) const { return SearchItem(item) >= 0 ? item : nullptr; }

int CBaseArray::SearchItem(CBaseObject* item) const {
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

CFncDrawItem::CFncDrawItem() {
    // These pointers refer to this object's own series. CopyFrom therefore copies the series and
    // leaves m_pData alone; taking over the other item's pointers would tie this item to the
    // other's lifetime.
    for (int i = 0; i < 5; ++i) m_pData[i] = &m_arData[i];
}

CFncDrawItem::CFncDrawItem(const CFncDrawItem* other) : CFncDrawItem() { CopyFrom(other); }

void CFncDrawItem::CopyFrom(const CFncDrawItem* other) {
    if (!other || other == this) return;
    m_nType = other->m_nType;
    m_nBegin = other->m_nBegin;
    for (int i = 0; i < 5; ++i) m_arData[i].CopyFrom(&other->m_arData[i]);
    m_fParam1 = other->m_fParam1;
    m_fParam2 = other->m_fParam2;
    m_fParam3 = other->m_fParam3;
    m_strText = other->m_strText;
}

int CFncDrawItem::KindOfFunction(int id) {
    // Two id ranges map onto one run of kinds: 331 to 340 become 1 to 10, and 53120 to 53137
    // become 11 to 28. Any other id gives 0, meaning no drawing function.
    if (id >= 331 && id <= 340) return id - 330;
    if (id >= 53120 && id <= 53137) return id - 53109;
    return 0;
}

void CFncDrawArray::CopyFrom(const CFncDrawArray* other) {
    if (!other || other == this) return;
    DeleteAllItems();
    for (int i = 0; i < other->GetItemCount(); ++i) AddItem(new CFncDrawItem(other->GetDrawItem(i)));
}
