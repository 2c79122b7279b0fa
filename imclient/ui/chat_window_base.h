#pragma once
// CChatWindowBase: what the one-to-one and the circle chat windows have in
// common. The read-only output box and the input box, the tool row (font bar
// switch, system and stock emotions, picture file, screen capture, history),
// the font bar under the messages, "发送" and "关闭", and the message
// handling behind them: layout on resize, the send button following the
// input, font bar commands, the capture delay and output links. The windows
// build their own frames around these and say what sending and the history
// mean for them.
//
// Threads: UI thread only.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "talvor_dialog.h"
#include "ui/chat_rich_edit.h"
#include "ui/emotion_picker.h"
#include "ui/font_toolbar.h"

class CEmotionCatalog;
class CEmotionPictures;
class CTalvorFileDialog;
namespace ui {
class CTalvorButtonEx;
class CTalvorPanel;
class CTalvorSwitchButton;
class CTalvorSplitPanel;
class CTalvorScrollPanel;
}  // namespace ui

class CChatWindowBase : public ui::CTalvorDialog {
public:
    // The edit boxes' control ids.
    enum ChatControlId { kChatOutputId = 1040, kChatInputId = 1041 };

    // `dialogTemplate`: the registered template id of the window.
    CChatWindowBase(int dialogTemplate, const CEmotionCatalog* catalog);
    ~CChatWindowBase() override;

    // Sends what the input holds.
    virtual void SendInput() = 0;
    // The history window of this chat.
    virtual void OnHistoryClicked() = 0;
    // Ctrl+Enter sends; Enter alone is a line break of the input box.
    bool OnInputKey(int vk, bool control);

    // Opens the picker of system (mode 0) or stock (mode 1) emotions above
    // its button; an open one is replaced.
    void OnEmotionClicked(int mode);
    void OnEmotionChosen(ui::CEventObject* sender, std::shared_ptr<ui::CEmotion>& emotion);
    // The file chooser for a picture, then InsertPictureFile.
    void OnInsertPictureClicked();
    // Checks the file, copies it into the temporary folder under its MD5
    // name and puts it into the input box; false when refused.
    bool InsertPictureFile(const std::filesystem::path& path);
    // Screen capture: the window steps aside, the capture window opens; a
    // taken picture waits in the input box for the next send.
    void OnCaptureClicked();
    void OnCaptureDone(const std::wstring& path, int send);
    // A link of the output box: a web address opens in the browser; any
    // other text is looked up as a stock, selected when found, and the
    // terminal is asked to open it (id -1 when none matched).
    void OnOutputLinkClicked(const std::wstring& text, int first, int end);
    std::function<void(int stockId)> openStock;

    ui::CQvChatRichEdit& Output() { return output_; }
    ui::CQvChatRichEdit& Input() { return input_; }
    ui::CTalvorButtonEx* SendButton() const { return btnSend_; }
    ui::CTalvorButtonEx* EmotionButton() const { return btnEmotion_; }
    ui::CTalvorButtonEx* CaptureButton() const { return btnCapture_; }
    ui::CSelectEmotionPopupDlg* Picker() const { return picker_.get(); }
    // The font bar under the output box, shown by its switch on the tool
    // row; its changes go to the input box and the account's settings.
    ui::CTalvorFontToolbar& FontBar() { return fontBar_; }
    ui::CTalvorSwitchButton* FontBarSwitch() const { return fontSwitch_; }
    ui::CTalvorScrollPanel* OutputPanel() const { return outputPanel_; }

    plat::LResult handleMessage(plat::Message& m) override;

protected:
    // Names of the tool row's buttons.
    struct ChatToolNames {
        const wchar_t *emotion, *stockEmotion, *picture, *capture, *history;
    };
    // The split panel (split_) with the message pane above, holding
    // outputPanel_, and the send pane below, which is returned; inputPanel_
    // is made for the caller to place on it.
    ui::CTalvorPanel* BuildChatSplit(const wchar_t* name, int minFirst, int minSecond);
    // Puts the font bar switch, the tool buttons and the lines between
    // their groups on `row`.
    void BuildChatToolRow(ui::CTalvorPanel* row, const ChatToolNames& names);
    // The split panel's panes hold the output (first) and the input
    // (second); the edit boxes, the font bar and the emotion pictures are
    // made and the buttons connected. Called from onInitDialog once the
    // controls exist.
    void InitChatParts();
    // Clicks of `button` go through the shared button handling and then
    // OnOtherButtonClicked.
    void ConnectChatButton(ui::CTalvorButtonEx* button);
    virtual void OnOtherButtonClicked(ui::CEventObject* sender) { (void)sender; }
    virtual void LayoutWindows() = 0;
    // The font bar stands along the bottom of the message pane and the
    // output box gives it room while it shows.
    void PlaceFontBar();
    void OnInputChanged();
    CEmotionPictures* EmotionPictures() const { return pictures_.get(); }

    const CEmotionCatalog* catalog_;
    ui::CQvChatRichEdit output_;
    ui::CQvChatRichEdit input_;
    ui::CTalvorSplitPanel* split_ = nullptr;
    ui::CTalvorScrollPanel* outputPanel_ = nullptr;
    ui::CTalvorScrollPanel* inputPanel_ = nullptr;
    ui::CTalvorButtonEx* btnSend_ = nullptr;
    ui::CTalvorButtonEx* btnClose_ = nullptr;
    ui::CTalvorButtonEx* btnEmotion_ = nullptr;
    ui::CTalvorButtonEx* btnStockEmotion_ = nullptr;
    ui::CTalvorButtonEx* btnInsertPicture_ = nullptr;
    ui::CTalvorButtonEx* btnCapture_ = nullptr;
    ui::CTalvorButtonEx* btnHistory_ = nullptr;
    ui::CTalvorSwitchButton* fontSwitch_ = nullptr;
    ui::CTalvorFontToolbar fontBar_;
    std::unique_ptr<ui::CSelectEmotionPopupDlg> picker_;

private:
    void OnChatButtonClicked(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnFontSwitch(ui::CEventObject* sender, ui::CTalvorArgs& args);
    void OnPictureFileChosen(CTalvorFileDialog* dialog, int result);

    std::shared_ptr<CTalvorFileDialog> pictureDialog_;
    std::unique_ptr<CEmotionPictures> pictures_;
};
