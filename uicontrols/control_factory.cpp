#include "control_factory.h"

#include <memory>

#include "button_ex.h"
#include "combo_box.h"
#include "edit.h"
#include "list_box.h"
#include "panel.h"
#include "picture_box.h"
#include "progress_bar.h"
#include "push_buttons.h"
#include "talvor_button.h"
#include "text_label.h"

namespace ui {
namespace {

// Owned here so that process exit deletes the factory and its creators.
std::unique_ptr<CTalvorControlFactory>& instance() {
    static std::unique_ptr<CTalvorControlFactory> the;
    return the;
}

}  // namespace

CTalvorControlFactory* CTalvorControlFactory::GetInstance() {
    auto& the = instance();
    if (!the) {
        the.reset(new CTalvorControlFactory());
        the->RegisterCreators();
    }
    return the.get();
}

template <class T>
void CTalvorControlFactory::Register(const std::wstring& typeName) {
    m_creators[typeName] = std::make_unique<CTalvorCreator<T>>();
}

void CTalvorControlFactory::RegisterCreators() {
    // The names exactly as the controls store them, misspellings included:
    // saved layouts and copied templates find their classes by them.
    Register<CTalvorButton>(L"BUTTON");
    Register<CTalvorButtonEx>(L"BUTTON_WNDLESS");
    Register<CTalvorCheckBox>(L"CHECKBOX");
    Register<CTalvorComboBox>(L"COMBOBOX");
    Register<CTalvorEdit>(L"EDIT");
    Register<CTalvorLinkButton>(L"LINKBUTTON");
    Register<CTalvorListBox>(L"LISTBOX");
    Register<CTalvorPanel>(L"PANEL");
    Register<CTalvorPictureBox>(L"PICTUREBOX");
    Register<CTalvorProgressBar>(L"PORGRESSBAR");
    Register<CTalvorPushButton>(L"PUSHBUTTON");
    Register<CTalvorRadioBox>(L"RADIOBOX");
    Register<CTalvorSwitchButton>(L"SWICHBUTTON");
    Register<CTalvorText>(L"TEXT");
}

CTalvorControlBase* CTalvorControlFactory::Clone(const CTalvorControlBase* control) const {
    if (!control) return nullptr;
    auto it = m_creators.find(control->typeName);
    return it == m_creators.end() ? nullptr : it->second->Clone(control);
}

}  // namespace ui
