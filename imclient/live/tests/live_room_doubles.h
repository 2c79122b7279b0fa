#pragma once
// What the live-room tests share: a recording ILive installed through the
// operations factory, a stand-in for the browser program's room view that
// records the page messages it is sent, and a fixture that puts back the
// process-wide state (rooms, factory, options) after each test.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app_options.h"
#include "live/i_live.h"
#include "live/live_dlg.h"
#include "live/live_registry.h"
#include "live/live_rooms.h"
#include "live/page_link.h"
#include "live/qv_live.h"
#include "purple_session.h"
#include "skin_images.h"
#include "testkit/support/ui_home.h"
#include "text/text.h"
#include "ui/message.h"
#include "ui/window.h"

namespace liveroom_test {

// Every operation the page asked for, as "Name arg arg" (UTF-8).
class RecordingLive : public ILive {
public:
    explicit RecordingLive(std::vector<std::string>& calls) : calls_(calls) {}
    void StartLive() override { add("StartLive"); }
    void EndLive() override { add("EndLive"); }
    void ShowBlackList() override { add("ShowBlackList"); }
    void SelectStock(const std::wstring& t, int v) override { add("SelectStock", {t, std::to_wstring(v)}); }
    void SendExpertMessage(const std::wstring& m) override { add("SendExpertMessage", {m}); }
    void SendPublicMessage(const std::wstring& m) override { add("SendPublicMessage", {m}); }
    void SendQuestion(const std::wstring& q) override { add("SendQuestion", {q}); }
    void SendAnswer(const std::wstring& a) override { add("SendAnswer", {a}); }
    void DoCaptureScreen() override { add("DoCaptureScreen"); }
    void DoKick(const std::wstring& u) override { add("DoKick", {u}); }
    void AddBlackList(const std::wstring& u) override { add("AddBlackList", {u}); }
    void DoConversation(const std::wstring& u) override { add("DoConversation", {u}); }
    void DoAddBuddy(const std::wstring& u) override { add("DoAddBuddy", {u}); }
    void ShowProfile(const std::wstring& u) override { add("ShowProfile", {u}); }
    void DoAddAttention() override { add("DoAddAttention"); }
    void ShowCircles() override { add("ShowCircles"); }
    void EnterBlog() override { add("EnterBlog"); }
    void DoViewStock(const std::wstring& c) override { add("DoViewStock", {c}); }
    void DoGoURL(const std::wstring& u) override { add("DoGoURL", {u}); }
    void GetStockList(const std::wstring& s, const std::wstring& t) override { add("GetStockList", {s, t}); }
    void GetAudienceNumber() override { add("GetAudienceNumber"); }
    void InsertEmotion(const std::wstring& t) override { add("InsertEmotion", {t}); }
    void InitializeCompleted() override { add("InitializeCompleted"); }
    void SwitchStockFigures(const std::wstring& a, const std::wstring& b, const std::wstring& c) override {
        add("SwitchStockFigures", {a, b, c});
    }
    void SwitchFormula(const std::wstring& c) override { add("SwitchFormula", {c}); }
    void GetExpertIcon() override { add("GetExpertIcon"); }
    void SelectImageFile(const std::wstring& p) override { add("SelectImageFile", {p}); }
    void ShareMessage(const std::wstring& m) override { add("ShareMessage", {m}); }
    void ShowMemberList() override { add("ShowMemberList"); }
    void ToGuba(const std::wstring& a, const std::wstring& b, const std::wstring& c) override { add("ToGuba", {a, b, c}); }
    void ToWeibo(const std::wstring& a, const std::wstring& b, const std::wstring& c) override {
        add("ToWeibo", {a, b, c});
    }

private:
    void add(const std::string& name, std::initializer_list<std::wstring> args = {}) {
        std::string line = name;
        for (const auto& a : args) line += " " + plat::text::toUtf8(a);
        calls_.push_back(line);
    }
    std::vector<std::string>& calls_;
};

// The room view as the room window sees it: a window that records the
// inner page messages it receives and can send page requests.
class RecordingRoomView : public plat::Window {
public:
    ~RecordingRoomView() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_COPYDATA) {
            const auto* data = reinterpret_cast<const plat::CopyDataStruct*>(m.lparam);
            packets.push_back(ExtractPacket(std::string(static_cast<const char*>(data->lpData), data->cbData)));
            return 1;
        }
        if (m.id == plat::WM_CLOSE) {
            closed = true;
            return 0;
        }
        return Window::handleMessage(m);
    }
    // Sends {"packet": inner} to the room window from this window.
    void request(plat::Handle room, const std::string& inner) {
        plat::copyData(room, handle(), 0, WrapRoomPacket(inner), std::chrono::milliseconds(3000));
    }
    std::vector<std::string> packets;
    bool closed = false;
};

// The process-wide pieces a room test sets and puts back: the application,
// the skin, the recording operations, the terminal; every room is closed
// at the end.
class LiveRoomEnvironment {
public:
    void install() {
        testkit::uiApp(true);
        // Other tests of the binary release the skin when they end.
        if (const char* bin = std::getenv("TALVOR_TEST_BIN"); bin && ui::FindSkinImage(L"CloseNormal") == nullptr)
            ui::LoadSkinImagesAt(L"images.xml", std::filesystem::path(bin) / "pixmaps");
        SetLiveOperationsFactory([this](CQvLive&) { return std::make_unique<RecordingLive>(calls); });
        SetLiveRoomTerminal(0);
    }
    void restore() {
        CTalvorConversations::DestroyAllRooms();
        SetLiveOperationsFactory({});
        SetLiveRoomTerminal(0);
        // Windows deleted after their message go now.
        imtest::pumpUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    // An open room whose page is `view` (the room window is told that the
    // view is ready, as the browser program tells it).
    CQvLive* openRoom(RecordingRoomView& view, const std::wstring& name, const std::wstring& type = L"1",
                      const std::wstring& permissions = L"100") {
        CQvLive* room = CreateQvLive(name, L"viewer", type, permissions, L"");
        if (room == nullptr || room->roomWindow == nullptr) return nullptr;
        if (!view.exists()) view.create(nullptr, plat::Rect::fromSize(0, 0, 40, 30), plat::ws::Frameless);
        const std::size_t before = view.packets.size();
        room->roomWindow->dispatch(QV_3WINITFANISH, static_cast<plat::WParam>(view.handle()), 0);
        // The report's size message places the view and tells the page (147).
        if (!imtest::pumpUntil([&] { return view.packets.size() > before; })) return nullptr;
        return room;
    }

    std::vector<std::string> calls;
};

// The ids of the page messages a view received, in order.
// The texts after `prefix` of the lines of a record file (the terminal
// stand-in's) that start with it.
inline std::vector<std::string> RecordedLines(const std::filesystem::path& record, const std::string& prefix) {
    std::ifstream in(record);
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
    return found;
}

inline std::vector<int> PageIdsOf(const RecordingRoomView& view) {
    std::vector<int> ids;
    for (const std::string& p : view.packets) {
        CRoomMessage m;
        m.ParseMessage(p);
        int id = 0;
        ids.push_back(m.GetMessageId(id) ? id : -1);
    }
    return ids;
}

class LiveRoomTest : public ::testing::Test {
protected:
    void SetUp() override { rooms_.install(); }
    void TearDown() override {
        rooms_.restore();
        FreeAppOptionTable(GetAppOptionTable());
    }
    CQvLive* openRoom(const std::wstring& name, const std::wstring& type = L"1",
                      const std::wstring& permissions = L"100") {
        return rooms_.openRoom(view_, name, type, permissions);
    }
    std::vector<int> pageIds() const { return PageIdsOf(view_); }

    LiveRoomEnvironment rooms_;
    std::vector<std::string>& calls_ = rooms_.calls;
    RecordingRoomView view_;
};

}  // namespace liveroom_test
