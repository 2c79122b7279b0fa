#pragma once
// Drawing records of a formula run and the small object bases they derive
// from. CBaseArray owns the objects it holds for the Delete operations and
// its destructor, and merely forgets them for the Remove operations.

#include <cstdint>
#include <string>
#include <vector>

#include "quantcore/language/data_array.h"

class CBaseObject;

// Run-time class information: a name, the base class and creation by name.
struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;
    CBaseObject* (*m_pfnCreateObject)();
    CBaseObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const;
    // The registered class of that name (CBaseObject, CBaseArray), or null.
    static const CRuntimeClass* FromName(const char* name);
};

class CBaseObject {
public:
    static const CRuntimeClass classCBaseObject;
    static CBaseObject* CreateObject();
    virtual const CRuntimeClass* GetRuntimeClass() const { return &classCBaseObject; }
    virtual ~CBaseObject() = default;
    // Writes and reads nothing: these objects are never archived.
    virtual void Serialize(void* /*archive*/) {}
};

class CBaseArray : public CBaseObject {
public:
    static const CRuntimeClass classCBaseArray;
    static CBaseObject* CreateObject();
    const CRuntimeClass* GetRuntimeClass() const override { return &classCBaseArray; }
    CBaseArray() = default;
    CBaseArray(const CBaseArray&) = delete;
    CBaseArray& operator=(const CBaseArray&) = delete;
    ~CBaseArray() override;

    int AddItem(CBaseObject* item);
    int InsertItem(int index, CBaseObject* item);
    int RemoveItem(int index);
    int RemoveItem(CBaseObject* item);
    void RemoveAllItems();
    int DeleteItem(int index);
    int DeleteItem(CBaseObject* item);
    void DeleteAllItems();
    CBaseObject* GetItem(int index) const;
    CBaseObject* GetItem(CBaseObject* item) const;
    int SearchItem(CBaseObject* item) const;
    int GetItemCount() const { return static_cast<int>(m_items.size()); }

private:
    std::vector<CBaseObject*> m_items;
};

// The drawing record of one call of a drawing built-in.
class CFncDrawItem : public CBaseObject {
public:
    CFncDrawItem();
    explicit CFncDrawItem(const CFncDrawItem* other);
    CFncDrawItem(const CFncDrawItem&) = delete;
    CFncDrawItem& operator=(const CFncDrawItem&) = delete;
    void CopyFrom(const CFncDrawItem* other);

    // Drawing kind of a built-in id: 331..340 give 1..10, 53120..53137 give 11..28; 0 otherwise.
    static int KindOfFunction(int id);

    int32_t m_nType = 0;
    int32_t m_nBegin = -1;
    CDataArray m_arData[5];
    CDataArray* m_pData[5];
    float m_fParam1 = 1.0f, m_fParam2 = 1.0f, m_fParam3 = 1.0f;
    std::wstring m_strText;
};

// The drawing records of one run, owned by the array.
class CFncDrawArray : public CBaseArray {
public:
    // Replaces the records by fresh copies of other's, in order.
    void CopyFrom(const CFncDrawArray* other);
    CFncDrawItem* GetDrawItem(int index) const { return static_cast<CFncDrawItem*>(GetItem(index)); }
};
