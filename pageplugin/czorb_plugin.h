#pragma once
// CZorbPlugin: one saved chart page inside a window of an outside host.
//
// The host makes the object, gives it a parent window with SetPluginWindow
// and then switches the page file, the goods and the indicator formula. The
// page is a QvNodePanel read from a layout file of the page folder; its
// chart contents fetch their data through the data API and post their
// arrivals (45422 K-line, 45423 time-share) to this window, which relays
// them to every content of the page. Nothing else is answered: the window
// only shows the page.
//
// Threads: the host's UI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "ui/runtime_class.h"
#include "ui/window.h"

class QvNodePanel;

class CZorbPlugin : public plat::Window, public plat::Object {
public:
    static const plat::RuntimeClass classInfo;
    const plat::RuntimeClass& runtimeClass() const override { return classInfo; }

    // Control id of the plug-in window inside its parent.
    static constexpr int kWindowId = 45601;
    // The page shown first and the goods it starts on.
    static constexpr const char* kFirstPage = "k.pag";
    static constexpr std::uint32_t kFirstGoods = 2318;

    // Fills the chart library's hooks; loads the favourite formulas, the formula
    // store and the cloud formulas.
    CZorbPlugin();
    // Saves the favourite formulas; destroys the window if it is still there.
    ~CZorbPlugin() override;

    // A parent that is no window (0, or gone) destroys the plug-in window.
    // An existing plug-in window is shown again. Otherwise the window is made
    // as a child covering the parent's client area, shows "k.pag" and starts
    // on goods 2318. Always true.
    bool SetPluginWindow(plat::Handle parent);
    // `name` is relative to the page folder; the page shown is not loaded
    // again.
    void ChangePage(const char* name);
    void ChangeGoodsId(std::uint32_t id);
    // `name` is UTF-8; only the active content takes the formula.
    void ChangeFormula(const char* name);

    // The object last made; null once it or its window is gone.
    static CZorbPlugin* sm_instance;

    // For hosts and tests: the page shown (null before the first page).
    QvNodePanel* page() const { return m_pPage.get(); }
    const std::string& currentPageName() const { return m_strCurPage; }
    const std::string& pageFolder() const { return m_strPagePath; }

protected:
    plat::LResult handleMessage(plat::Message& m) override;

private:
    void onPaint();
    void onDestroy();
    std::wstring dataFile(const char* name) const;

    std::string m_strCurPage;
    std::string m_strPagePath;
    std::unique_ptr<QvNodePanel> m_pPage;
    plat::Rect m_rcLayout;
};
