#pragma once
// QvTBox: the tool box in the third pane of the main frame's status bar, a
// row of six picture buttons: my stock friends (the IM client), news,
// video, formulas, exploration and "我的应用", the last a toggle that opens
// the tool-box pane (QvWorkBox). Each button posts its command to the main
// window; the view acts on them only while a tool box exists, so the tool
// box is remembered process-wide for its life.
//
// UI thread only.

#include <array>
#include <memory>

#include "content_factory.h"
#include "qvcontent.h"
#include "shell_ids.h"

namespace toolbox {
class ToolboxButton;

struct ToolboxButtonSpec {
    const wchar_t* caption;
    const char* picture;  // in the system data folder's pic/
    int command;
    bool toggle;
};
// The six buttons, left to right.
inline constexpr std::array<ToolboxButtonSpec, 6> kToolboxButtons{{
    {L"我的股友", "im.png", shell::ID_TOOLBOX_IM, false},
    {L"新闻", "new.png", shell::ID_TOOLBOX_NEWS, false},
    {L"视频", "video.png", shell::ID_TOOLBOX_VIDEO, false},
    {L"公式", "formula.png", shell::ID_TOOLBOX_INDEXMANAGER, false},
    {L"选项", "choice.png", shell::ID_TOOLBOX_EXPLORATION, false},
    {L"我的应用", "wb.png", shell::ID_TOOLBOX_BROWSER, true},
}};
inline constexpr int kToolboxGap = 2;
}  // namespace toolbox

class QvTBox : public QvContent {
public:
    DECLARE_QV_CONTENT(QvTBox)

    QvTBox();
    ~QvTBox() override;

    // The tool box while one exists, else null.
    static QvTBox* Current();

    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    int GetFixedWidth() override;
    // The checked look of "我的应用".
    void SetAppsChecked(bool checked);

    toolbox::ToolboxButton* Button(std::size_t index) const;

private:
    std::array<std::unique_ptr<toolbox::ToolboxButton>, toolbox::kToolboxButtons.size()> buttons_;
};
