// Chat widgets. The skinned message boxes: the platform's answerer answers
// them in tests as it does every box; without it the box runs modally and
// its buttons end it; modeless boxes stay until closed, and a unique one is
// not repeated. The chat edit's drop target: drags and drops reach the
// callbacks that are set, the edit's own behaviour stays for the others.
#include <filesystem>

#include <gtest/gtest.h>

#include "button_ex.h"
#include "core/emotion_catalog.h"
#include "net/ui_dispatcher.h"
#include "purple_session.h"
#include "skin_images.h"
#include "temp_folder.h"
#include "testkit/support/processes.h"
#include "text/text.h"
#include "ui/chat_compose.h"
#include "ui/chat_rich_edit.h"
#include "ui/dialogs.h"
#include "ui/image.h"
#include "ui/message_box.h"
#include "ui_app.h"

namespace imtest {
namespace {

// Prepares the skin images before a test and afterwards undoes what would outlast it: the
// installed answerer and the modeless boxes still open.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        uiApp();
        const char* bin = std::getenv("TALVOR_TEST_BIN");
        // Has to come before the path is built, as a std::filesystem::path must not be made from a
        // null pointer.
        ASSERT_NE(bin, nullptr);
        ui::LoadSkinImagesAt(L"images.xml", std::filesystem::path(bin) / "pixmaps");
    }
    void TearDown() override {
        // The answerer may refer to local variables of the test body, which are gone by now, so it
        // is removed before the boxes are closed.
        plat::setMessageBoxAnswerer(nullptr);
        for (CGeneralMessageBox* box : OpenModelessMessageBoxes()) box->Choose(plat::IDOK);
        // Waits until the list of open boxes is empty, so that the next test starts its counts
        // from zero.
        pumpUntil([] { return OpenModelessMessageBoxes().empty(); });
    }
};

TEST_F(MessageBoxTest, TheAnswererAnswersInPlaceOfTheBox) {
    std::vector<plat::MessageBoxInfo> asked;
    // Keeps a copy of what was asked and answers at once, so ShowGeneralMessageBox() returns IDYES
    // without a button being pressed.
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& box) {
        asked.push_back(box);
        return plat::IDYES;
    });
    EXPECT_EQ(ShowGeneralMessageBox(nullptr, L"聊天记录", L"删除则不可恢复，真的要删除这个记录吗？", CGeneralMessageBox::kYesNo),
              plat::IDYES);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, L"聊天记录");
    EXPECT_EQ(asked[0].text, L"删除则不可恢复，真的要删除这个记录吗？");
    EXPECT_EQ(asked[0].type, static_cast<std::uint32_t>(CGeneralMessageBox::kYesNo));
}

TEST_F(MessageBoxTest, ModalBoxesEndWithTheirButtons) {
    struct Row {
        int style;
        std::vector<std::wstring> captions;
        int pressed;  // index of the button pressed; -1: Escape
        int result;
    };
    // The last two rows differ in how the box ends: the first button gives IDYES, while closing a
    // yes/no box without a button counts as IDNO.
    const Row rows[] = {{CGeneralMessageBox::kOk, {L"确定"}, 0, plat::IDOK},
                        {CGeneralMessageBox::kOkCancel, {L"确定", L"取消"}, 1, plat::IDCANCEL},
                        {CGeneralMessageBox::kYesNo, {L"是", L"否"}, 0, plat::IDYES},
                        {CGeneralMessageBox::kYesNo, {L"是", L"否"}, -1, plat::IDNO}};
    for (const Row& r : rows) {
        CGeneralMessageBox box(nullptr, L"删除好友", L"确定要删除好友 bob 吗？", r.style);
        std::vector<std::wstring> captions;
        bool shot = false;
        // RunModal() does not return until the box ends, so the press is queued beforehand and
        // runs from inside the modal loop. The captured locals are still alive then, because this
        // function is what ends the box.
        utils::CAsyncFuncWndDispatcherImpl::Instance().Post([&] {
            // Captions are collected while the box is up and compared after RunModal(), when its
            // window no longer exists.
            for (const auto& [button, code] : box.Buttons()) captions.push_back(button->caption);
            // One row is enough for the picture; the flag lets the check below prove that this
            // branch ran. IMCLIENT_SHOT_DIR is joined to the file name as adjacent literals, so it
            // must be a string literal that ends with a separator.
            if (r.style == CGeneralMessageBox::kYesNo && r.pressed == 0) {
                box.grab().save(IMCLIENT_SHOT_DIR "imclient_message_box.png");
                shot = true;
            }
            if (r.pressed < 0) {
                // Escape is played as the close message. The return matters, since -1 must not be
                // used as an index into Buttons().
                box.dispatch(plat::WM_CLOSE);
                return;
            }
            ui::CTalvorButtonEx* button = box.Buttons()[r.pressed].first;
            ui::CTalvorArgs args;
            // Emits the button's click signal directly, so no mouse position or layout is
            // involved.
            button->clickSignal.emit(button, args);
        });
        EXPECT_EQ(box.RunModal(), r.result) << r.style << " " << r.pressed;
        EXPECT_EQ(captions, r.captions) << r.style;
        EXPECT_FALSE(box.exists());
        if (r.style == CGeneralMessageBox::kYesNo && r.pressed == 0) { EXPECT_TRUE(shot); }
    }
}

TEST_F(MessageBoxTest, ModelessBoxesStayUntilClosedAndUniqueOnesAreNotRepeated) {
    ShowUniqueMessageBox(L"发送加入圈子\"股友会\"请求成功，等待圈主认证！");
    ShowUniqueMessageBox(L"发送加入圈子\"股友会\"请求成功，等待圈主认证！");
    ShowMessageBoxModeless(L"提示", L"请为好友选择一个分组。");
    std::vector<CGeneralMessageBox*> open = OpenModelessMessageBoxes();
    ASSERT_EQ(open.size(), 2u) << "the same unique text opens one box";
    // The list is in opening order, so this is the unique box: it has this caption although its
    // call passes none, and the box left after the click below is the one with the other text.
    EXPECT_EQ(open[0]->Caption(), L"提示");
    EXPECT_TRUE(open[0]->isVisible());
    EXPECT_EQ(open[0]->Buttons().size(), 1u);

    ui::CTalvorButtonEx* ok = open[0]->Buttons()[0].first;
    ui::CTalvorArgs args;
    ok->clickSignal.emit(ok, args);
    // Fetched anew because the box leaves the list during the click, without messages being pumped
    // in between; the earlier pointer to it is not used again.
    open = OpenModelessMessageBoxes();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->Text(), L"请为好友选择一个分组。");
    // Uniqueness is judged against open boxes, so the closed one does not block this call. With
    // the box about choosing a group still open, that makes two.
    ShowUniqueMessageBox(L"发送加入圈子\"股友会\"请求成功，等待圈主认证！");
    EXPECT_EQ(OpenModelessMessageBoxes().size(), 2u) << "once closed it may open again";
}

// Each written message: its header at the margin, its content indented
// under it, also for the second message and later ones.
TEST(ChatOutput, EveryHeaderStartsAtTheMarginAndItsContentIsIndented) {
    uiApp();
    plat::Window host;
    ASSERT_TRUE(host.create(nullptr, plat::Rect::fromSize(0, 0, 300, 200), plat::ws::Frameless | plat::ws::Visible));
    ui::CQvChatRichEdit output;
    ASSERT_TRUE(output.create(host, 1001, plat::Rect::fromSize(0, 0, 300, 200)));
    const std::vector<std::pair<std::wstring, std::wstring>> messages = {
        {L"alice (2026-12-11 10:00:00)", L"第一条"}, {L"bob (2026-12-11 10:00:05)", L"第二条"},
        {L"alice (2026-12-11 10:00:09)", L"第三条"}};
    for (const auto& [header, content] : messages) imui::WriteChatMessage(output, header, content, false);
    const std::wstring shown = output.text();
    for (const auto& [header, content] : messages) {
        // Headers differ in their time and contents in their text, so find() lands on the message
        // meant. The position found then serves as the character index for the paragraph format.
        const auto h = shown.find(header);
        const auto c = shown.find(content);
        ASSERT_NE(h, std::wstring::npos) << plat::text::toUtf8(shown);
        ASSERT_NE(c, std::wstring::npos) << plat::text::toUtf8(shown);
        // An indent that is not set counts as zero. From the second message on, this also shows
        // that the content indent of the message before does not carry over to the header.
        EXPECT_EQ(output.paragraphFormatAt(static_cast<int>(h)).leftIndent.value_or(0), 0) << plat::text::toUtf8(header);
        EXPECT_EQ(output.paragraphFormatAt(static_cast<int>(c)).leftIndent.value_or(0), ui::kContentIndentPixels)
            << plat::text::toUtf8(content);
    }
}

// Whatever a peer sends, a message is shown within the limits a send keeps
// to (the markup cut at kChatMaxMarkup, emotions past the limit as their
// text), and in a number of format runs and picture inserts that follows
// what is shown: one run per link, text between pictures in one run.
TEST(ChatOutput, AReceivedMessageIsBoundedAsASentOne) {
    uiApp();
    const auto bin = testkit::testBinFolder();
    CEmotionCatalog catalog;
    catalog.Load(bin);
    // This alone does not prove that faces were read, as a catalog counts as loaded even when its
    // face file is missing. The picture count of the second row does.
    ASSERT_TRUE(catalog.IsLoaded());
    TempFolder pictures;
    plat::Window host;
    ASSERT_TRUE(host.create(nullptr, plat::Rect::fromSize(0, 0, 400, 300), plat::ws::Frameless | plat::ws::Visible));

    const std::wstring link = L"www.abcdefgh.cn";  // with its space, 16 characters
    struct Row {
        const char* what;
        std::wstring unit;
        int repeat;
        int links;    // expected link runs
        int objects;  // expected pictures
    };
    // The number of whole links that fit in the markup limit. The row tests the cut as long as the
    // limit stays below 1000 * 16 = 16,000 characters; above that, all 1000 links would fit and
    // the expected count would be wrong.
    const int fitting = static_cast<int>(imui::kChatMaxMarkup) / 16;
    const Row rows[] = {{"1,000 links", link + L" ", 1000, fitting, 0},
                        {"4,000 emotions", L"/微笑", 4000, 0, imui::kChatMessageObjects.emotions}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A new edit for each row, so that runs, pictures and length belong to one message.
        ui::CQvChatRichEdit output;
        ASSERT_TRUE(output.create(host, 1001, plat::Rect::fromSize(0, 0, 400, 300)));
        output.SetSources(&catalog, bin / "pixmaps", pictures.path());
        std::wstring message;
        for (int i = 0; i < r.repeat; ++i) message += r.unit;
        imui::WriteChatMessage(output, L"bob (2026-12-11 10:00:00)", message, false);

        const std::vector<plat::RichRun> runs = output.runs();
        int links = 0;
        for (const plat::RichRun& run : runs)
            if (!run.format.link.empty()) {
                ++links;
                // Target and text must both be the whole link, so a link cut in the middle by the
                // limit would fail here, as would two links merged into one run.
                EXPECT_EQ(run.format.link, link);
                EXPECT_EQ(run.text, link);
            }
        EXPECT_EQ(links, r.links);
        EXPECT_EQ(output.objectCount(), r.objects);
        // Header, line breaks and text between links or pictures: a few
        // runs more than links and pictures, never one per character.
        EXPECT_LE(runs.size(), static_cast<std::size_t>(2 * (r.links + r.objects) + 4));
        // The 40 extra characters are room for the header, which takes 25, and the line breaks
        // around it.
        EXPECT_LE(output.length(), static_cast<int>(imui::kChatMaxMarkup) + 40);
    }
}

TEST(ChatDropTarget, CallbacksThatAreSetDecideTheRestKeepTheEdit) {
    uiApp();
    plat::Window host;
    ASSERT_TRUE(host.create(nullptr, plat::Rect::fromSize(0, 0, 300, 200), plat::ws::Frameless | plat::ws::Visible));
    ui::CQvChatRichEdit edit;
    ASSERT_TRUE(edit.create(host, 1001, plat::Rect::fromSize(0, 0, 300, 200)));
    plat::DropData text;
    text.text = L"600000";
    // Holds no text, so there is nothing the edit could insert.
    plat::DropData nothing;

    // No callbacks: the edit takes what it can insert.
    EXPECT_TRUE(edit.playDrag(plat::DragPhase::Enter, text, {20, 30}));
    EXPECT_TRUE(edit.playDrag(plat::DragPhase::Over, text, {25, 30}));
    // The answer is worked out again on each move: the same drag position that was accepted with
    // text is refused without it.
    EXPECT_FALSE(edit.playDrag(plat::DragPhase::Over, nothing, {25, 30}));
    edit.playDrag(plat::DragPhase::Leave, text);
    edit.playDrop(text);
    EXPECT_EQ(edit.text(), L"600000");

    std::vector<std::string> calls;
    // Logs whether the window passed is the edit (1 or 0) and the point, then decides by the
    // returned effect: kDropEffectNone refuses the drag, kDropEffectCopy accepts it.
    edit.dropTarget.dragEnter = [&](plat::Window* w, const plat::DropData& d, std::uint32_t, plat::Point p) {
        calls.push_back("enter " + std::to_string(w == &edit) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
        return d.text == L"refused" ? kDropEffectNone : kDropEffectCopy;
    };
    edit.dropTarget.dragLeave = [&](plat::Window*) { calls.push_back("leave"); };
    // Returning true claims the drop, so the edit does not insert the text itself.
    edit.dropTarget.drop = [&](plat::Window*, const plat::DropData& d, int effect, plat::Point) {
        calls.push_back("drop " + plat::text::toUtf8(d.text) + " " + std::to_string(effect));
        return true;
    };
    plat::DropData refused;
    refused.text = L"refused";
    EXPECT_FALSE(edit.playDrag(plat::DragPhase::Enter, refused, {20, 30})) << "refused by the callback";
    EXPECT_TRUE(edit.playDrag(plat::DragPhase::Enter, text, {21, 31}));
    EXPECT_TRUE(edit.playDrag(plat::DragPhase::Over, text, {25, 30})) << "no drag-over callback: as the edit";
    edit.playDrag(plat::DragPhase::Leave, text);
    edit.playDrop(text);
    EXPECT_EQ(edit.text(), L"600000") << "the drop callback took it";
    // The refused enter is logged like the accepted one, the move over the edit leaves no entry,
    // and the 1 at the end of the drop entry is the effect handed to the callback.
    EXPECT_EQ(calls, (std::vector<std::string>{"enter 1 20,30", "enter 1 21,31", "leave", "drop 600000 1"}));

    // With both drop callbacks set, this one is asked first. Its answer settles the drop, so the
    // other callback is not called and the log stays at four entries.
    edit.dropTarget.dropEx = [&](plat::Window*, const plat::DropData&, int, int, plat::Point) { return kDropEffectCopy; };
    edit.playDrop(text);
    EXPECT_EQ(calls.size(), 4u) << "a handled drop-ex ends the drop";
}

}  // namespace
}  // namespace imtest
