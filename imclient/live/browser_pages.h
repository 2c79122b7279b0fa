#pragma once
// Web pages of the expert web server framed in small dialogs by the
// browser program Qv3W, started as a child process with the dialog as its
// parent:
// - CSelfSelectStockShareDlg (171, "自选股分享"): "/optionalview.aspx";
// - CZhiboApplyDlg (162, "聊天预告"): "/TeleCast.aspx";
// - CZhiboManagerDlg (161, "欢迎使用"): an expert's entry to live chat,
//   leading to the application page or the expert's own live room.
// Each is a one-instance dialog. A page dialog places the program's window
// when the page has loaded (45607) and ends the program it started when it
// is destroyed; nothing else is ever ended.
//
// Threads: UI thread only.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "system/system.h"
#include "ui/dialog_singleton.h"

namespace ui {
class CTalvorButtonEx;
class CTalvorText;
}  // namespace ui

// The expert web server's address of a page (option "ExpertServer", http),
// without a query; empty without the option.
std::string ExpertPageAddress(const char* path);

// The argument vector that starts the browser program of `folder` for a
// dialog: the program, then "--kmr=<dialog>;<page>;0;2".
std::vector<std::string> BrowserPageArguments(const std::filesystem::path& folder, plat::Handle dialog,
                                              const std::string& pageAddress);

// The browser program a page dialog started and the window it reported.
class CBrowserPageProgram {
public:
    ~CBrowserPageProgram() { End(); }
    // Starts the program from the client's folder; false when it did not
    // start (the dialog then only shows its hint).
    bool Start(plat::Handle dialog, const std::string& pageAddress);
    // A ready report (45602, wParam = the program's window): kept only
    // when it comes from the program started here.
    void OnReady(plat::Handle window);
    plat::Handle Window() const { return window_; }
    int ProcessId() const { return process_.pid() > 0 ? process_.pid() : 0; }
    // Ends the started program (and only it) and waits for it.
    void End();

private:
    plat::sys::Process process_;
    plat::Handle window_ = 0;
};

// What the dialogs 171 and 162 share.
template <class T>
class CBrowserPageDlg : public ui::CTalvorDialogSingleton<T> {
public:
    CBrowserPageDlg(int templateId, const wchar_t* title, const char* pagePath, int browserHeightCut);
    ~CBrowserPageDlg() override { this->destroy(); }

    plat::LResult handleMessage(plat::Message& m) override;
    // The browser window, placed inside the dialog below its caption.
    void OnBrowserWindowReady();
    plat::Handle FindBrowserWindow() const { return program_.Window(); }
    int BrowserProcessId() const { return program_.ProcessId(); }
    // Where the browser window was put last (screen coordinates); none
    // before the first placement.
    const std::optional<plat::Rect>& LastBrowserPlacement() const { return placed_; }

    ui::CTalvorButtonEx* closeButton = nullptr;
    ui::CTalvorText* hint = nullptr;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    void onOK() override {}

private:
    void OnCloseClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);

    const char* pagePath_;
    int browserHeightCut_;
    CBrowserPageProgram program_;
    std::optional<plat::Rect> placed_;
    bool pageLoaded_ = false;
};

class CSelfSelectStockShareDlg : public CBrowserPageDlg<CSelfSelectStockShareDlg> {
public:
    static constexpr int kTemplateId = 171;
    CSelfSelectStockShareDlg();
};

class CZhiboApplyDlg : public CBrowserPageDlg<CZhiboApplyDlg> {
public:
    static constexpr int kTemplateId = 162;
    CZhiboApplyDlg();
};

class CZhiboManagerDlg : public ui::CTalvorDialogSingleton<CZhiboManagerDlg> {
public:
    static constexpr int kTemplateId = 161;
    CZhiboManagerDlg();
    ~CZhiboManagerDlg() override { destroy(); }

    // "聊天预告": the application page (one instance, this one stays open).
    void OnApply();
    // "进入聊天": the expert's own live room (permissions "1", type "1").
    void OnEnterChat();

    ui::CTalvorButtonEx* applyButton = nullptr;
    ui::CTalvorButtonEx* enterButton = nullptr;

protected:
    void OnCreateControls() override;
    bool onInitDialog() override;
    void onOK() override {}

private:
    void OnButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
};

// What the room dialogs ask of the live rooms and the circles: open a live
// room (room name, user name, type, permissions, topic id) and ask a
// circle's owner to let the user join (owner id, circle name). The real
// services unless a test set others; an empty member restores its default.
struct RoomDialogActions {
    std::function<void(const std::wstring& name, const std::wstring& user, const std::wstring& type,
                       const std::wstring& permissions, const std::wstring& topicId)>
        createLiveRoom;
    std::function<void(const std::wstring& ownerJid, const std::wstring& circleName)> requestJoinCircle;
};
void SetRoomDialogActions(RoomDialogActions actions);
const RoomDialogActions& GetRoomDialogActions();

// Fills the main window's hooks showStockShare (171) and openChatRooms
// (161 for an expert, else the room list in its chat-room view).
void InstallRoomDialogs();
