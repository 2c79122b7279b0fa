// The history window: log lines read back into records, the order of the
// log files, pages of five, deleting with confirmation, and the form
// encoding of room requests.
#include <ctime>
#include <fstream>

#include <gtest/gtest.h>

#include "app/qirvo_im_client_app.h"
#include "button_ex.h"
#include "core/char_format.h"
#include "core/stored_message.h"
#include "purple/xml_logger.h"
#include "skin_images.h"
#include "temp_folder.h"
#include "text/text.h"
#include "ui/dialogs.h"
#include "ui/history_window.h"
#include "ui_app.h"

namespace imtest {
namespace {

// The chat library's HTML of a stored message, as the logger receives it.
std::string storedHtml(const std::wstring& markup) {
    const std::string utf8 = plat::text::toUtf8(BuildMessageXml(markup, ui::PackCharFormat(ui::DefaultCharFormat())));
    std::string html;
    // Goes through the text once, so an ampersand written as part of an escape is not escaped
    // again. Bytes of multi-byte UTF-8 characters match none of the cases and pass unchanged.
    for (char c : utf8) {
        if (c == '<') html += "&lt;";
        else if (c == '>') html += "&gt;";
        else if (c == '&') html += "&amp;";
        else if (c == '"') html += "&quot;";
        else html += c;
    }
    return html;
}

// Writes one record a line, numbered from 1 and a minute apart. The texts contain "<", ">" and
// "&", so reading them back also tests the escaping.
std::filesystem::path writeLog(const TempFolder& folder, const std::string& name, int messages) {
    const auto file = folder.path() / name;
    std::ofstream out(file, std::ios::binary);
    for (int i = 1; i <= messages; ++i)
        out << XmlLogLine("bob@localhost", std::time_t(1796950000 + 60 * i), storedHtml(L"第" + std::to_wstring(i) + L"条 <b>&"))
            << "\n";
    return file;
}

TEST(HistoryRecords, LogLinesComeBackAsRecordsAndJunkIsSkipped) {
    TempFolder folder;
    const auto file = writeLog(folder, "2026-12-01.xml", 2);
    {
        // Appends to the log; the block closes the stream, so the lines are on disk before the
        // file is read.
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out << "not a record\n"
            << "<msg date=\"2026\">no buddy</msg>\n"
            << XmlLogLine("carol@localhost", 1700000100, "") << "\n";
    }
    const auto records = ReadHistoryFile(file);
    // Two of five lines count: the plain text, the record without a buddy and the one with an
    // empty message are dropped without stopping the reading.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].buddy, L"bob@localhost");
    // Both layers of escaping, the stored message's and the log's, are undone.
    EXPECT_EQ(records[0].markup, L"第1条 <b>&");
    EXPECT_EQ(records[1].markup, L"第2条 <b>&");
    EXPECT_FALSE(records[0].date.empty());
    EXPECT_TRUE(ReadHistoryFile(folder.path() / "missing.xml").empty());
}

TEST(HistoryRecords, OrderPagesAndFormEncoding) {
    std::vector<std::string> paths = {"/l/2026-11-30.xml", "/l/2026-12-01.xml", "/l/2026-12-01.xml.bak",
                                      "/l/\xe4\xb8\xad.xml", "/l/2026-12-01"};
    SortLogPaths(paths);
    // Greatest first by bytes, and a longer name comes before its own beginning, hence ".xml.bak",
    // ".xml", then no extension. Byte 0xE4 is -28 as a signed char, below any digit, so that name
    // goes last.
    const std::vector<std::string> sorted = {"/l/2026-12-01.xml.bak", "/l/2026-12-01.xml", "/l/2026-12-01",
                                             "/l/2026-11-30.xml", "/l/\xe4\xb8\xad.xml"};
    EXPECT_EQ(paths, sorted) << "bytes from 0x80 count as negative";

    struct Page {
        std::size_t records;
        int page;
        std::size_t first, last;
    };
    // Pages count from 1 and the range excludes its end. Page 3 of 12 records starts at (3 - 1) *
    // 5 = 10 and would end at 15, so it is cut to 12. Page 0 and an empty log give an empty range.
    for (const Page& p : {Page{12, 3, 10, 12}, Page{12, 1, 0, 5}, Page{5, 1, 0, 5}, Page{0, 1, 0, 0}, Page{12, 0, 0, 0}}) {
        EXPECT_EQ(HistoryPageRange(p.records, p.page), std::make_pair(p.first, p.last)) << p.records << "/" << p.page;
    }
    EXPECT_EQ(HistoryPageCount(12), 3);
    EXPECT_EQ(HistoryPageCount(5), 1);

    struct Enc {
        std::string in, out;
    };
    // Form encoding differs from the query encoding in foundation.h: blanks, tabs and line ends
    // become "+", and "-", "_" and "." are escaped. The input is taken as bytes, so a lone 0xE4 is
    // encoded as it is.
    for (const Enc& e : {Enc{"a b", "a+b"}, Enc{"x&y", "x%26y"}, Enc{"\xe4", "%E4"}, Enc{"Az09", "Az09"},
                         Enc{"\t\n\r", "+++"}, Enc{"-_.", "%2D%5F%2E"}})
        EXPECT_EQ(UrlEncodeForm(e.in), e.out) << e.in;
}

TEST(HistoryWindow, PagesBackFromTheLastAndDeletesAfterAsking) {
    uiApp();
    const char* bin = std::getenv("TALVOR_TEST_BIN");
    // The test run has to name the folder with the skin pictures; without it the test stops here.
    ASSERT_NE(bin, nullptr);
    ui::LoadSkinImagesAt(L"images.xml", std::filesystem::path(bin) / "pixmaps");
    TempFolder folder;
    const auto twelve = writeLog(folder, "2026-12-02.xml", 12);
    const auto five = writeLog(folder, "2026-12-01.xml", 5);
    writeLog(folder, "2026-12-03.XML", 1);
    CHistoryMsgDlg window(nullptr);
    ASSERT_TRUE(window.Create());
    // Handed over with the older log first, so the order seen in the tree comes from the window's
    // own sorting.
    window.SetLogs({five.string(), twelve.string(), (folder.path() / "2026-12-03.XML").string()}, L"好友bob");
    window.FillTree();
    EXPECT_EQ(window.caption(), L"好友bob的聊天记录");
    CTalvorTreeCtrl& tree = window.Tree();
    const plat::TreeItem root = tree.childItem(plat::kTreeRoot);
    ASSERT_EQ(tree.text(root), L"好友bob");
    const plat::TreeItem first = tree.childItem(root);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(tree.text(first), L"2026-12-02") << "greatest first";
    EXPECT_EQ(tree.text(tree.nextSibling(first)), L"2026-12-01");
    EXPECT_EQ(tree.nextSibling(tree.nextSibling(first)), 0u) << "only \".xml\" files";

    // Choosing a log opens its last page, where the newest messages are: 12 records at five a page
    // leave records 11 and 12 on page 3.
    tree.choose(first);
    EXPECT_EQ(window.PageCount(), 3);
    EXPECT_EQ(window.CurrentPage(), 3);
    std::wstring shown = window.History().text();
    EXPECT_NE(shown.find(L"第11条"), std::wstring::npos);
    EXPECT_NE(shown.find(L"第12条"), std::wstring::npos);
    EXPECT_EQ(shown.find(L"第10条"), std::wstring::npos);
    EXPECT_FALSE(window.NextButton()->GetEnabled());
    // Page 2 holds records 6 to 10.
    window.OnPreviousPage();
    shown = window.History().text();
    EXPECT_NE(shown.find(L"第6条"), std::wstring::npos);
    EXPECT_EQ(shown.find(L"第11条"), std::wstring::npos);
    window.OnPreviousPage();
    EXPECT_EQ(window.CurrentPage(), 1);
    EXPECT_FALSE(window.PreviousButton()->GetEnabled());
    EXPECT_TRUE(window.NextButton()->GetEnabled());
    window.move(plat::Rect::fromSize(0, 0, 620, 460));
    window.show();
    window.grab().save(IMCLIENT_SHOT_DIR "imclient_history.png");

    // Five records just fill one page, so there is nowhere to go in either direction.
    tree.choose(tree.nextSibling(first));
    EXPECT_EQ(window.PageCount(), 1);
    EXPECT_FALSE(window.PreviousButton()->GetEnabled());
    EXPECT_FALSE(window.NextButton()->GetEnabled());

    std::vector<std::wstring> asked;
    // The answerer reads this variable by reference, so changing it later changes the reply to the
    // following boxes.
    int answer = plat::IDNO;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& box) {
        asked.push_back(box.text);
        return answer;
    });
    // The heading is not a log, so deleting with it chosen only shows a hint.
    tree.choose(root);
    window.OnDelete();
    EXPECT_EQ(asked.back(), L"请先选择一条记录！");
    tree.choose(first);
    window.OnDelete();  // answered No
    EXPECT_TRUE(std::filesystem::exists(twelve));
    answer = plat::IDYES;
    window.OnDelete();
    EXPECT_EQ(asked.back(), L"删除则不可恢复，真的要删除这个记录吗？");
    EXPECT_FALSE(std::filesystem::exists(twelve));
    // The answer is still Yes, so the remaining listed log is deleted as well.
    window.OnDeleteAll();
    EXPECT_FALSE(std::filesystem::exists(five));
    // Looked up again, so the check does not depend on the heading keeping its old item.
    const plat::TreeItem newRoot = tree.childItem(plat::kTreeRoot);
    EXPECT_EQ(tree.childItem(newRoot), 0u);
    window.OnDeleteAll();
    EXPECT_EQ(asked.back(), L"没有记录可以删除！");
    // The answerer refers to locals of this test and must be gone before they are.
    plat::setMessageBoxAnswerer(nullptr);
    window.destroy();
    ui::ReleaseSkinImageTable();
}

}  // namespace
}  // namespace imtest
