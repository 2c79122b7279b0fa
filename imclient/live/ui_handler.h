#pragma once
// IUIHandler / CUIHandler: everything the client tells a live room's page.
// Each event of the room becomes one page message {"id": n, "param": [...]}
// sent through the room window's page link. CUIHandler owns the room window
// (CLiveDlg).
//
// Threads: UI thread only.
#include <functional>
#include <memory>
#include <string>

class CLiveDlg;
class CQvLive;

class IUIHandler {
public:
    virtual ~IUIHandler() = default;
    // Opens the room window and returns it (null when it exists already).
    virtual CLiveDlg* Create() = 0;
    // Closes the room window.
    virtual void Destroy() = 0;
    virtual void OnChatStarted() = 0;                                                          // 100
    virtual void OnChatEnded() = 0;                                                            // 101
    virtual void InsertExpertMsg(const std::wstring& time, const std::wstring& markup) = 0;    // 129
    virtual void PageOutput103(const std::wstring& a, const std::wstring& b, const std::wstring& c) = 0;
    virtual void AddOutgoingImage(const std::wstring& name, const std::wstring& path) = 0;     // 130
    virtual void ShowReceivedImage(const std::wstring& elementId, const std::wstring& path) = 0;  // 131
    virtual void InsertMessage(const std::wstring& sender, const std::wstring& time,
                               const std::wstring& markup) = 0;                                // 132
    virtual void InsertQuestion(const std::wstring& account, const std::wstring& question) = 0;  // 133
    virtual void InsertAnswer(const std::wstring& answer, bool delayed) = 0;                   // 134
    virtual void OnExpertEnter() = 0;                                                          // 135
    virtual void OnExpertLeave() = 0;                                                          // 136
    virtual void PageOutput137(const std::wstring& text) = 0;
    virtual void PageOutput138(const std::wstring& text) = 0;
    virtual void PageOutput139() = 0;
    virtual void PageOutput140() = 0;
    virtual void SetEntered(int flag, int unused) = 0;                                         // 141, 125
    virtual void ShowStockList(const std::wstring& list) = 0;                                  // 142
    virtual void ShowShareList(const std::wstring& code, const std::wstring& identifier, const std::wstring& chart,
                               bool delayed) = 0;                                              // 125
    virtual void ShowFormula(const std::wstring& code, bool delayed) = 0;                      // 151
    virtual void ShowAudienceNumber(const std::wstring& reply) = 0;                            // 143
    virtual void ShowExpertIcon(const std::wstring& path) = 0;                                 // 144
    virtual void PageOutput145() = 0;
    virtual void OnOperatorChanged() = 0;                                                      // 146
};

// Message markup to the HTML of a room page, installed by the message
// conversion; without it a message goes to the page as escaped plain text.
using RoomHtmlConverter = std::function<std::wstring(CQvLive& room, const std::wstring& markup)>;
void SetRoomHtmlConverter(RoomHtmlConverter converter);
bool HasRoomHtmlConverter();

// The page ids of the client's messages.
namespace page_ids {
inline constexpr int kChatStarted = 100;
inline constexpr int kChatEnded = 101;
inline constexpr int kOutput103 = 103;
inline constexpr int kStockFigures = 125;
inline constexpr int kExpertMessage = 129;
inline constexpr int kOutgoingImage = 130;
inline constexpr int kReceivedImage = 131;
inline constexpr int kMessage = 132;
inline constexpr int kQuestion = 133;
inline constexpr int kAnswer = 134;
inline constexpr int kExpertEnter = 135;
inline constexpr int kExpertLeave = 136;
inline constexpr int kEntered = 141;
inline constexpr int kStockList = 142;
inline constexpr int kAudience = 143;
inline constexpr int kExpertIcon = 144;
inline constexpr int kOperatorChanged = 146;
inline constexpr int kViewSize = 147;
inline constexpr int kFormula = 151;
}  // namespace page_ids

class CUIHandler : public IUIHandler {
public:
    explicit CUIHandler(CQvLive* room);
    ~CUIHandler() override;
    CUIHandler(const CUIHandler&) = delete;
    CUIHandler& operator=(const CUIHandler&) = delete;

    CLiveDlg* Create() override;
    void Destroy() override;
    void OnChatStarted() override;
    void OnChatEnded() override;
    void InsertExpertMsg(const std::wstring& time, const std::wstring& markup) override;
    void PageOutput103(const std::wstring& a, const std::wstring& b, const std::wstring& c) override;
    void AddOutgoingImage(const std::wstring& name, const std::wstring& path) override;
    void ShowReceivedImage(const std::wstring& elementId, const std::wstring& path) override;
    void InsertMessage(const std::wstring& sender, const std::wstring& time, const std::wstring& markup) override;
    void InsertQuestion(const std::wstring& account, const std::wstring& question) override;
    void InsertAnswer(const std::wstring& answer, bool delayed) override;
    void OnExpertEnter() override;
    void OnExpertLeave() override;
    void PageOutput137(const std::wstring& text) override;
    void PageOutput138(const std::wstring& text) override;
    void PageOutput139() override;
    void PageOutput140() override;
    void SetEntered(int flag, int unused) override;
    void ShowStockList(const std::wstring& list) override;
    void ShowShareList(const std::wstring& code, const std::wstring& identifier, const std::wstring& chart,
                       bool delayed) override;
    void ShowFormula(const std::wstring& code, bool delayed) override;
    void ShowAudienceNumber(const std::wstring& reply) override;
    void ShowExpertIcon(const std::wstring& path) override;
    void PageOutput145() override;
    void OnOperatorChanged() override;

    CLiveDlg* window() const { return window_.get(); }
    // The 3000 ms stock-figures timer of the room window ran.
    void OnStockFiguresTimer();
    bool replayed() const { return replayed_ != 0; }

    // " " -> "&nbsp;", tab -> eight "&nbsp;", "\n" -> "<br>".
    static std::wstring ConvertWhiteSpace(const std::wstring& text);

private:
    // Sends a built message through the room window's link (dropped when
    // there is no window).
    void send(class CRoomMessage& message);
    void sendIdOnly(int id);
    // A message with one text parameter, made fit for the page.
    void sendOneText(int id, const std::wstring& text);
    void flash();
    std::wstring toHtml(const std::wstring& markup);

    std::unique_ptr<CLiveDlg> window_;
    CQvLive* room_;
    std::wstring lastCode_ = L"上证指数";
    std::wstring lastIdentifier_ = L"2318";
    std::wstring lastChart_ = L"1";
    int replayed_ = 0;
};
