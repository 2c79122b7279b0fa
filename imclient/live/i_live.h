#pragma once
// ILive: what a live room's page asks of the client, one operation per page
// request (the room window decodes the requests and calls these). The room
// object owns one; the operations answer through the room's page output.
//
// The object comes from the factory the operations library installs
// (SetLiveOperationsFactory); without a factory a room has no operations
// and ignores the page's requests.
//
// Threads: UI thread only.
#include <functional>
#include <memory>
#include <string>

class CQvLive;

class ILive {
public:
    virtual ~ILive() = default;
    virtual void StartLive() = 0;
    virtual void EndLive() = 0;
    virtual void ShowBlackList() = 0;
    virtual void SelectStock(const std::wstring& text, int value) = 0;
    virtual void SendExpertMessage(const std::wstring& markup) = 0;
    virtual void SendPublicMessage(const std::wstring& markup) = 0;
    virtual void SendQuestion(const std::wstring& question) = 0;
    virtual void SendAnswer(const std::wstring& answer) = 0;
    virtual void DoCaptureScreen() = 0;
    virtual void DoKick(const std::wstring& user) = 0;
    virtual void AddBlackList(const std::wstring& user) = 0;
    virtual void DoConversation(const std::wstring& user) = 0;
    virtual void DoAddBuddy(const std::wstring& user) = 0;
    virtual void ShowProfile(const std::wstring& user) = 0;
    virtual void DoAddAttention() = 0;
    virtual void ShowCircles() = 0;
    virtual void EnterBlog() = 0;
    virtual void DoViewStock(const std::wstring& code) = 0;
    virtual void DoGoURL(const std::wstring& url) = 0;
    virtual void GetStockList(const std::wstring& search, const std::wstring& second) = 0;
    virtual void GetAudienceNumber() = 0;
    virtual void InsertEmotion(const std::wstring& text) = 0;
    virtual void InitializeCompleted() = 0;
    virtual void SwitchStockFigures(const std::wstring& code, const std::wstring& identifier,
                                    const std::wstring& chart) = 0;
    virtual void SwitchFormula(const std::wstring& code) = 0;
    virtual void GetExpertIcon() = 0;
    virtual void SelectImageFile(const std::wstring& path) = 0;
    virtual void ShareMessage(const std::wstring& markup) = 0;
    virtual void ShowMemberList() = 0;
    virtual void ToGuba(const std::wstring& a, const std::wstring& b, const std::wstring& c) = 0;
    virtual void ToWeibo(const std::wstring& a, const std::wstring& b, const std::wstring& c) = 0;
};

// Makes the operations of a room (bound to it, not owning it).
using LiveOperationsFactory = std::function<std::unique_ptr<ILive>(CQvLive& room)>;
// Installed once at start-up by the operations library; tests install
// recording doubles. An empty factory removes it.
void SetLiveOperationsFactory(LiveOperationsFactory factory);
bool HasLiveOperationsFactory();
// Null when no factory is installed.
std::unique_ptr<ILive> MakeLiveOperations(CQvLive& room);
