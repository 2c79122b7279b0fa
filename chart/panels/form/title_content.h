#pragma once
// The title strip: a one-line content showing the name of the page's
// current goods on a strip drawn from three pictures. It can be the active
// content and swallows every mouse and private message.
//
// Threads: UI thread only.

#include <memory>
#include <string>

#include "panelmanager/content_factory.h"
#include "panelmanager/panel_content_data.h"
#include "panelmanager/qvcontent.h"
#include "ui/font.h"
#include "ui/image.h"

// The caption's name: its part before the first "(" (the whole caption
// without one).
std::wstring title_NameOf(const std::wstring& caption);

class Title_Content : public QvContent {
public:
    DECLARE_QV_CONTENT(Title_Content)
    Title_Content();
    ~Title_Content() override;

    void Serialize(QvSerialize& archive) override;
    bool Create(plat::Window* parent) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    void fetchgoodsdata(link_message_info info) override;
    bool IsCanActive() override { return true; }
    void RecvLinkInfo(const link_message_info& info) override;
    int GetFixedHeight() override;
    int DealStandardMessage(int, WINDOWS_MSG) override { return 1; }
    int DealCommandMessage(int) override { return 1; }
    int DealCustomizedMessage(int, MSG_PARAM) override { return 1; }

    const std::wstring& get_Title() const { return title_; }

private:
    void paint_Strip(plat::Canvas& dc, const plat::Rect& r) const;

    std::wstring title_;
    plat::Font font_;
    plat::Image left_, right_, middle_;
    bool images_made_ = false;
    std::unique_ptr<CTitle_SerializeData> props_;
};
