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
#include <string>

#include "live/page_link.h"
#include "ui/window.h"

class CQvLive;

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
    bool buttonVisible(Button button) const { return visible_[button]; }
    // Which button is under the point, or -1.
    int buttonAt(plat::Point p) const;
    // The customer-service telephone drawn in the title bar.
    static void SetServiceTelephone(const std::wstring& number);

protected:
    virtual void onButtonClicked(Button button);
    void layoutButtons(int width, int height);
    void paintTitle(plat::Canvas& canvas);
    int titleImageHeight() const;

private:
    std::array<int, kButtonCount> state_{};  // 0 normal, 1 hover, 2 pressed
    std::array<bool, kButtonCount> visible_{true, true, false, true};
    int width_ = 800;
    int pressed_ = -1;
    int hover_ = -1;
    bool tracking_ = false;
};

class CLiveDlg : public CRoomBase {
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

protected:
    void onButtonClicked(Button button) override;

private:
    void onReady(plat::Message& m);
    void placeBrowser();

    CQvLive* room_;
    CRoomLink link_;
    int firstReady_ = 1;
    int entered_ = 0;
};
