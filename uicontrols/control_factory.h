#pragma once
// The process-wide registry that makes a new control of the same class as
// an existing one, knowing only its type name. Child lists use it to copy
// their children (panels, buttons, list-item templates).
//
// Threads: UI thread only; the first GetInstance must not race another.

#include <map>
#include <memory>
#include <new>
#include <string>

#include "control_base.h"

namespace ui {

class ICreator {
public:
    // A new control of the creator's class; null when allocation fails.
    virtual CTalvorControlBase* Create() = 0;
    // A new control of the creator's class given CopyFrom(source). For
    // window-backed classes the control part; no window is created.
    virtual CTalvorControlBase* Clone(const CTalvorControlBase* source) = 0;
    virtual ~ICreator() = default;
};

template <class T>
class CTalvorCreator final : public ICreator {
public:
    CTalvorControlBase* Create() override { return new (std::nothrow) T(); }
    CTalvorControlBase* Clone(const CTalvorControlBase* source) override {
        T* made = new (std::nothrow) T();
        if (made && source) made->CopyFrom(*source);
        return made;
    }
};

class CTalvorControlFactory {
public:
    static CTalvorControlFactory* GetInstance();
    // Null for a null control or a type name without a creator.
    CTalvorControlBase* Clone(const CTalvorControlBase* control) const;
    bool HasCreator(const std::wstring& typeName) const { return m_creators.count(typeName) != 0; }
    std::size_t CreatorCount() const { return m_creators.size(); }

    virtual void RegisterCreators();
    virtual ~CTalvorControlFactory() = default;

protected:
    CTalvorControlFactory() = default;
    template <class T>
    void Register(const std::wstring& typeName);

private:
    std::map<std::wstring, std::unique_ptr<ICreator>> m_creators;
};

}  // namespace ui
