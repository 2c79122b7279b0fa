#pragma once
// The command bar: one centred row of command buttons above or beside
// another pane of the page. The buttons depend on the class of the current
// commodity (the table of sys/cmdinfo.xml); a button opens a web page or a
// quote list in the pane the bar works on (the pane before it), or asks the
// main view for a named command (message 45443). Created by class name
// "CCmdContent" (content type 9).
//
// Threads: UI thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "panel_codes.h"
#include "panelmanager/content_factory.h"
#include "panelmanager/panel_content_data.h"
#include "panelmanager/qvcontent.h"
#include "ui/font.h"

class CCmdButtonUnitDraw;
class QvTimer;

class CCmdContent : public QvContent {
public:
    DECLARE_QV_CONTENT(CCmdContent)

    // One command button. Two compare equal when their command kinds do.
    struct buttoninfo {
        std::shared_ptr<CCmdButtonUnitDraw> unit;  // null in the table
        std::wstring text;
        std::wstring cmdcontext;
        int cmdid = 0;  // 0 web page, 1 block list, 2 main-view command, 3 the commodity's blocks
        friend bool operator==(const buttoninfo& a, const buttoninfo& b) { return a.cmdid == b.cmdid; }
    };

    CCmdContent();
    ~CCmdContent() override;

    void Serialize(QvSerialize& archive) override;
    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    void fetchgoodsdata(link_message_info info) override;
    void RecvLinkInfo(const link_message_info& info) override;
    int GetFixedHeight() override { return button_height_ + 2; }
    int DealStandardMessage(int code, WINDOWS_MSG msg) override;
    int DealCommandMessage(int) override { return -1; }
    int DealCustomizedMessage(int code, MSG_PARAM param) override;

    // The button table by commodity class, filled once per process from
    // sys/cmdinfo.xml (again by a later Create while it stays empty).
    static std::map<int, std::vector<buttoninfo>> m_info;
    static void init();
    // Class 1 indices (type codes 3, 4, 5, 11), 3 stock index futures (14),
    // 2 every other kind.
    static int class_Of(int type_code);

    // Makes the web-page content of an address (the page library's maker,
    // which the library of web panes installs when it loads). Without one
    // the web command opens nothing.
    using WebPageMaker = std::function<QvContent*(const std::wstring& url)>;
    static void set_WebPageMaker(WebPageMaker maker);

    // Rebuilds the buttons for the current commodity; the class number, -1
    // without a host window.
    int createbuttons();
    // The timer's work: buttons, block buttons, selection, maybe a command.
    void delaysetstockid();
    void processcmd(const buttoninfo& button);

    const std::vector<buttoninfo>& buttons() const { return buttons_; }
    const std::wstring& current_Caption() const { return caption_; }
    const std::vector<plat::Rect>& separators() const { return separators_; }
    bool timer_Running() const;
    int char_Width() const { return char_width_; }

private:
    void calbuttonunitwidth();
    void setrect();
    std::shared_ptr<CCmdButtonUnitDraw> make_Unit(const std::wstring& text) const;
    void start_Timer();

    std::vector<buttoninfo> buttons_;
    plat::Font font_;
    int char_width_ = 12;
    int button_height_ = 14;
    std::wstring caption_;
    bool relayout_ = false;
    std::vector<plat::Rect> separators_;
    std::unique_ptr<CCmdSerializeData> props_;
    std::unique_ptr<QvTimer> timer_;
};
