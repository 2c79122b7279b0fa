#pragma once
// The live room window: a frameless top-level window that draws its own
// skinned title bar (name, service telephone, minimise, maximise/restore and
// close) and holds the browser program's room view below it.
//
// CRoomBase: the title bar, its buttons, tooltips and the window region.
// CLiveDlg: the room: asks for the room page, takes the browser view on
// QV_3WINITFANISH, decodes the page's requests (WM_COPYDATA from that view
// only) into the room's ILive, sends page messages, and the close path.
//
// Threads: UI thread only.
#include <array>
#include <memory>
#include <string>

#include "live/page_link.h"
#include "signals.h"
#include "ui/window.h"

class CQvLive;
class CTradeButton;
namespace ui {
class CTalvorArgs;
}

class CRoomBase : public plat::Window {
public:
    enum Button { kMinimise = 0, kMaximise, kRestore, kClose, kButtonCount };
    static constexpr int kTitleHeight = 22;  // title buttons and the view's top
    static constexpr int kMinWidth = 800;
    static constexpr int kMinHeight = 600;

    CRoomBase();
    ~CRoomBase() override;

    plat::LResult handleMessage(plat::Message& m) override;

    // The buttons' places for a client width (before the first size: 800).
    plat::Rect buttonRect(Button button) const;
    bool buttonVisible(Button button) const;
    // Which button is under the point, or -1.
    int buttonAt(plat::Point p) const;
    // The title button (made with the window), or null before.
    CTradeButton* button(Button button) const { return buttons_[button].get(); }
    // The customer-service telephone drawn in the title bar.
    static void SetServiceTelephone(const std::wstring& number);

protected:
    // Makes the four title buttons once (skin pictures, tips, this window
    // as host); called when the window exists.
    void MakeButtons();
    void layoutButtons(int width, int height);
    void paintTitle(plat::Canvas& canvas);
    int titleImageHeight() const;

private:
    // The pointer moved to p: the button under it gets hover, the previous
    // one loses it.
    void trackHover(plat::Point p);

    std::array<std::unique_ptr<CTradeButton>, kButtonCount> buttons_;
    int width_ = 800;
    int hover_ = -1;
    bool buttonsMade_ = false;
    bool tracking_ = false;
};

class CLiveDlg : public CRoomBase, public ui::has_slots {
public:
    explicit CLiveDlg(CQvLive* room);
    ~CLiveDlg() override;

    // Creates the window (desktop as parent), centres and shows it, and asks
    // the main terminal for the room page. False when the window could not
    // be made.
    bool CreateRoomWindow();
    plat::LResult handleMessage(plat::Message& m) override;

    // The page URL for the room (narrow, encoded values).
    static std::string BuildPageUrl(const std::wstring& chatBoxUrl, const std::wstring& type,
                                    const std::wstring& permissions, const std::wstring& name,
                                    const std::wstring& username, const std::wstring& topicid);
    // "名家聊天室 " for type "1", "主题聊天室 " for "10", else empty.
    static std::wstring TitlePrefix(const std::wstring& type);

    CRoomLink& link() { return link_; }
    void setEntered(int flag) { entered_ = flag; }
    int entered() const { return entered_; }
    bool firstReady() const { return firstReady_ != 0; }
    // Ends a started chat and leaves an entered room; destroys one that
    // never entered (Escape, the close button, WM_CLOSE).
    void OnCancel();
    // Decodes one page request and calls the room's operations.
    void DispatchPageRequest(const std::string& packet);
    // The room this window belongs to; cleared when the room goes first.
    void detachRoom() { room_ = nullptr; }

private:
    // The title buttons' clicks.
    void OnMinimiseClicked(ui::CEventObject*, ui::CTalvorArgs&);
    void OnMaxRestoreClicked(ui::CEventObject*, ui::CTalvorArgs&);
    void OnCloseClicked(ui::CEventObject*, ui::CTalvorArgs&);
    void onReady(plat::Message& m);
    void placeBrowser();

    CQvLive* room_;
    CRoomLink link_;
    int firstReady_ = 1;
    int entered_ = 0;
};
