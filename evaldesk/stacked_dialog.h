#pragma once
// Dialogs of several pages: CModelessDialog ends OK and Cancel the
// modeless way (a notice to the parent, or the window goes);
// CStackedDialog shows one of its child pages (CStackedPage) at the
// placeholder control of its template, creating each page on AddPage.
//
// Threads: UI thread only.

#include <list>
#include <memory>

#include "evaldesk/dialog_base.h"

class CModelessDialog : public CFormulaDialogBase {
public:
    CModelessDialog(unsigned templateId, plat::Window* parent);
    // Posted to the parent with wParam 1 (OK) or 2 (Cancel); 0: none.
    unsigned m_nNotifyMessage = 0;

protected:
    void onOK() override;
    void onCancel() override;
};

class CStackedPage : public CFormulaDialogBase {
public:
    CStackedPage(unsigned templateId, plat::Window* parent);

    // Creates the page window as a hidden, disabled child of `parent`.
    bool CreatePage(plat::Window& parent);

    virtual void OnPageShow() {}
    virtual void OnPageHide() {}
    virtual void OnPageCreated() {}
    virtual void OnPageDestroy() {}

    plat::LResult handleMessage(plat::Message& m) override;
    plat::Region CreateWindowRegion(int width, int height) override;

protected:
    bool OnInitDialog() override;
    void onOK() override {}
    // Escape inside a page leaves the page alone; its dialog decides.
    void onCancel() override {}
};

class CStackedDialog : public CModelessDialog {
public:
    explicit CStackedDialog(plat::Window* parent, unsigned templateId = 2024);
    ~CStackedDialog() override;

    void AddPage(unsigned pageId);
    void SetPage(unsigned pageId);
    void DestroyPages();
    CStackedPage* Page(unsigned pageId) const;

    plat::LResult handleMessage(plat::Message& m) override;

    int m_nPlaceholderId = 367;

protected:
    virtual CStackedPage* CreatePage(unsigned pageId) = 0;
    virtual void OnPageChanged(unsigned pageId, int shown) = 0;

private:
    struct PageEntry {
        int created = 0;
        int shown = 0;
        unsigned id = 0;
        std::unique_ptr<CStackedPage> page;
        CStackedDialog* owner = nullptr;
    };
    std::list<PageEntry> m_pages;
};
