#pragma once
// Creation of contents by class name, for pages loaded from layouts. Content
// classes are runtime classes of the window layer (ui/runtime_class.h) whose
// base chain leads to QvContent; each registers itself when its library
// loads:
//
//   class CK_Content : public QvContent {
//   public:
//       DECLARE_QV_CONTENT(CK_Content)
//       ...
//   };
//   IMPLEMENT_QV_CONTENT(CK_Content, QvContent)   // in one source file
//
// A layout can only make the page create classes derived from QvContent: a
// name that no class answers, or that names any other runtime class, gives
// nothing here (and the loader puts a plain QvContent in the pane).

#include <functional>
#include <string>

#include "system/hook_table.h"
#include "ui/runtime_class.h"

class QvContent;

namespace qvpanel {

// A new content of the named class (the caller owns it); null when no
// content class has that name.
QvContent* createContent(const std::string& name);

// The web-page content of an address, made by the library of web panes
// once the program's composition root has it install its maker; null while
// none is installed.
using WebPageMaker = std::function<QvContent*(const std::wstring& url)>;
void setWebPageMaker(WebPageMaker maker);
QvContent* createWebPage(const std::wstring& url);

// What the pages take from higher libraries, for the program's list of
// hooks left empty.
struct PanelHooks {
    WebPageMaker makeWebPage;

    template <class Visit>
    static constexpr void forEachMember(Visit&& visit) {
        visit("makeWebPage", &PanelHooks::makeWebPage, plat::hooks::Filler::root);
    }
};
static_assert(plat::hooks::namesEveryMember<PanelHooks>());
const PanelHooks& panelHooks();

}  // namespace qvpanel

// Declares the class record in the section it stands in (a public one).
#define DECLARE_QV_CONTENT(Class)                \
    static const plat::RuntimeClass classInfo; \
    const plat::RuntimeClass& runtimeClass() const override { return classInfo; }

// Defines and registers the class record; Base is the content class it
// derives from.
#define IMPLEMENT_QV_CONTENT(Class, Base) \
    const plat::RuntimeClass Class::classInfo{#Class, &Base::classInfo, plat::RuntimeClass::factory<Class>};
