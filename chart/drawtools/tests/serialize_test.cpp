// The store of drawn lines on real files in the binary's temporary folder.

#include <cerrno>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "chart/drawtools/draw_line_serialize.h"
#include "system/atomic_file.h"
#include "testkit/support/file_size_limit.h"
#include "testkit/support/test_environment.h"
#include "ui/dialogs.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

class DrawLineStore : public testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        folder_ = testkit::testFolders().temp / ("draw_line_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    static CLineData trendLine() {
        CLineData line;
        line.type = 1;
        line.style = 1;
        line.color = 0x0000FF00;
        line.control_point_color = 0x00FF00FF;
        line.line_width = 2;
        line.text = L"突破 <确认> & 回踩";
        line.font.height = 14;
        line.text_color = 0x00123456;
        line.text_bk_color = 0xFFFFFFFF;
        line.points = {{12.25, 10.5}, {3, 11.125}};
        line.anchor_ref = {0, 0, 1700000000.5, 0};
        line.draw_state = 2;
        return line;
    }

    fs::path folder_;
};

TEST_F(DrawLineStore, RoundTripKeepsEveryStoredField) {
    {
        CDrawLineSerialize store(folder_);
        store.set_serialize_data(600000, PERIOD_DAY, "k_graph", {trendLine()});
        ASSERT_TRUE(store.save());
    }
    CDrawLineSerialize store(folder_);
    store.load();
    std::vector<CLineData> out;
    store.get_serialize_data(600000, PERIOD_DAY, "k_graph", out);
    ASSERT_EQ(out.size(), 1u);
    const CLineData want = trendLine();
    const CLineData& got = out[0];
    EXPECT_EQ(got.type, want.type);
    EXPECT_EQ(got.style, want.style);
    EXPECT_EQ(got.color, want.color);
    EXPECT_EQ(got.control_point_color, want.control_point_color);
    EXPECT_EQ(got.line_width, want.line_width);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.font, want.font);
    EXPECT_EQ(got.text_color, want.text_color);
    EXPECT_EQ(got.text_bk_color, want.text_bk_color);
    ASSERT_EQ(got.points.size(), 2u);
    EXPECT_EQ(got.points, want.points);
    EXPECT_EQ(got.anchor_ref.time, 1700000000.5);
    EXPECT_EQ(got.anchor_ref.x, 0);

    std::vector<CLineData> other{trendLine()};
    store.get_serialize_data(600000, PERIOD_WEEK, "k_graph", other);
    EXPECT_EQ(other.size(), 1u);  // nothing stored there: left as it was
    std::vector<CLineData> none;
    store.get_serialize_data(600001, PERIOD_DAY, "k_graph", none);
    EXPECT_TRUE(none.empty());
}

TEST_F(DrawLineStore, FileFormatByteForByte) {
    CLineData line;
    line.type = 6;
    line.style = 0;
    line.color = 0x0000FFFF;
    line.control_point_color = 0x00FF00FF;
    line.line_width = 3;
    line.font.height = 12;
    line.text_color = 0x0000FFFF;
    line.text_bk_color = 0xFFFFFFFF;
    line.points = {{0.5, 12.34}};
    line.anchor_ref = {0, 0, 20240105093000000.0, 0};
    CDrawLineSerialize store(folder_);
    store.set_serialize_data(7, PERIOD_TIMESHARE, "time_graph", {line});
    ASSERT_TRUE(store.save());
    const std::string want =
        "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n"
        "<version>2</version>\n"
        "<stocks>\n"
        "\t<stock>\n"
        "\t\t<id>7</id>\n"
        "\t\t<time_periods>\n"
        "\t\t\t<time_period>\n"
        "\t\t\t\t<period>11</period>\n"
        "\t\t\t\t<blocks>\n"
        "\t\t\t\t\t<block>\n"
        "\t\t\t\t\t\t<name>time_graph</name>\n"
        "\t\t\t\t\t\t<lines>\n"
        "\t\t\t\t\t\t\t<line>\n"
        "\t\t\t\t\t\t\t\t<type>6</type>\n"
        "\t\t\t\t\t\t\t\t<style>0</style>\n"
        "\t\t\t\t\t\t\t\t<color>65535</color>\n"
        "\t\t\t\t\t\t\t\t<control_point_color>16711935</control_point_color>\n"
        "\t\t\t\t\t\t\t\t<line_width>3</line_width>\n"
        "\t\t\t\t\t\t\t\t<text/>\n"
        "\t\t\t\t\t\t\t\t<font_name>\xcb\xce\xcc\xe5</font_name>\n"
        "\t\t\t\t\t\t\t\t<font_height>12</font_height>\n"
        "\t\t\t\t\t\t\t\t<text_color>65535</text_color>\n"
        "\t\t\t\t\t\t\t\t<text_bk_color>-1</text_bk_color>\n"
        "\t\t\t\t\t\t\t\t<points>\n"
        "\t\t\t\t\t\t\t\t\t<point>\n"
        "\t\t\t\t\t\t\t\t\t\t<x>0.5</x>\n"
        "\t\t\t\t\t\t\t\t\t\t<y>12.34</y>\n"
        "\t\t\t\t\t\t\t\t\t</point>\n"
        "\t\t\t\t\t\t\t\t</points>\n"
        "\t\t\t\t\t\t\t\t<assist_points>\n"
        "\t\t\t\t\t\t\t\t\t<point>\n"
        "\t\t\t\t\t\t\t\t\t\t<x>2.0240105093e+16</x>\n"
        "\t\t\t\t\t\t\t\t\t\t<y>0</y>\n"
        "\t\t\t\t\t\t\t\t\t</point>\n"
        "\t\t\t\t\t\t\t\t</assist_points>\n"
        "\t\t\t\t\t\t\t</line>\n"
        "\t\t\t\t\t\t</lines>\n"
        "\t\t\t\t\t</block>\n"
        "\t\t\t\t</blocks>\n"
        "\t\t\t</time_period>\n"
        "\t\t</time_periods>\n"
        "\t</stock>\n"
        "</stocks>\n";
    EXPECT_EQ(readAll(folder_ / "7.xml"), want);
    // Nothing but the file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(DrawLineStore, HighIdsAreSignedInNameAndContent) {
    const std::uint32_t id = 4294967294u;
    {
        CDrawLineSerialize store(folder_);
        store.set_serialize_data(id, PERIOD_DAY, "k_graph", {trendLine()});
        ASSERT_TRUE(store.save());
    }
    ASSERT_TRUE(fs::exists(folder_ / "-2.xml"));
    EXPECT_NE(readAll(folder_ / "-2.xml").find("<id>-2</id>"), std::string::npos);
    CDrawLineSerialize store(folder_);
    store.load();
    std::vector<CLineData> out;
    store.get_serialize_data(id, PERIOD_DAY, "k_graph", out);
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(DrawLineStore, VersionOneFileTakesDefaultTextColours) {
    writeAll(folder_ / "5.xml",
             "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<version>1</version>\n<stocks><stock><id>5</id>"
             "<time_periods><time_period><period>1</period><blocks><block><name>k_graph</name><lines><line>"
             "<type>1</type><text_color>255</text_color><text_bk_color>0</text_bk_color>"
             "<points><point><x>3</x><y>1.5</y></point><point><y>2</y></point></points>"
             "<assist_points><point><x>100</x><y>0</y></point><point><x>200</x><y>7</y></point></assist_points>"
             "</line></lines></block></blocks></time_period></time_periods></stock></stocks>\n");
    CDrawLineSerialize store(folder_);
    store.load();
    std::vector<CLineData> out;
    store.get_serialize_data(5, PERIOD_DAY, "k_graph", out);
    ASSERT_EQ(out.size(), 1u);
    const CLineData fresh;
    EXPECT_EQ(out[0].text_color, fresh.text_color);        // version 1: not read
    EXPECT_EQ(out[0].text_bk_color, fresh.text_bk_color);
    EXPECT_EQ(out[0].style, -1);                           // absent elements take the file's defaults
    EXPECT_EQ(out[0].line_width, 1);
    EXPECT_EQ(out[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(out[0].font.face, L"宋体");
    ASSERT_EQ(out[0].points.size(), 2u);
    EXPECT_EQ(out[0].points[1].x, 0);                      // a point without x
    EXPECT_EQ(out[0].anchor_ref.time, 200);                // the last assist point wins
    EXPECT_EQ(out[0].anchor_ref.value2, 7);
}

struct DamagedCase {
    const char* name;
    std::string file;
    std::size_t lines_out;   // lines of (period 1, "k_graph") handed out
    bool other_block_kept;   // the earlier block "MACD" of period 2 is stored
};

TEST_F(DrawLineStore, DamagedFilesAbandonTheFailingLevel) {
    const std::string head =
        "<version>2</version><stocks><stock><id>9</id><time_periods>"
        "<time_period><period>2</period><blocks><block><name>MACD</name><lines><line><type>2</type>"
        "<points><point><x>1</x><y>1</y></point></points><assist_points><point><x>5</x></point></assist_points>"
        "</line></lines></block></blocks></time_period>";
    const std::string good_line =
        "<line><type>1</type><points><point><x>1</x><y>1</y></point></points>"
        "<assist_points><point><x>5</x></point></assist_points></line>";
    const std::string no_assist = "<line><type>1</type><points><point><x>1</x><y>1</y></point></points></line>";
    const DamagedCase cases[] = {
        {"line without assist points", head + "<time_period><period>1</period><blocks><block><name>k_graph</name><lines>" +
                                           good_line + no_assist + "</lines></block></blocks></time_period>" +
                                           "</time_periods></stock></stocks>",
         1, true},
        {"block without lines", head + "<time_period><period>1</period><blocks><block><name>k_graph</name>"
                                       "</block></blocks></time_period></time_periods></stock></stocks>",
         0, true},
        {"unconvertible type", head + "<time_period><period>1</period><blocks><block><name>k_graph</name><lines>"
                                      "<line><type>x</type></line></lines></block></blocks></time_period>"
                                      "</time_periods></stock></stocks>",
         0, true},
        {"another goods' id", "<version>2</version><stocks><stock><id>8</id></stock></stocks>", 0, false},
        {"not xml", "<version>2</ver", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(folder_ / "9.xml", c.file);
        CDrawLineSerialize store(folder_);
        store.set_serialize_data(9, PERIOD_MONTH, "k_graph", {});  // no entry yet: nothing happens
        store.load();
        std::vector<CLineData> out;
        store.get_serialize_data(9, PERIOD_DAY, "k_graph", out);
        EXPECT_EQ(out.size(), c.lines_out);
        std::vector<CLineData> macd;
        store.get_serialize_data(9, PERIOD_WEEK, "MACD", macd);
        EXPECT_EQ(macd.size(), c.other_block_kept ? 1u : 0u);
    }
}

TEST_F(DrawLineStore, LazyReadAndUntouchedFiles) {
    const std::string untouched =
        "<?xml version=\"1.0\"?>\n<stocks>  <stock><id>11</id><time_periods/></stock></stocks>\n";
    {
        CDrawLineSerialize store(folder_);
        store.set_serialize_data(10, PERIOD_DAY, "k_graph", {trendLine()});
        ASSERT_TRUE(store.save());
    }
    writeAll(folder_ / "11.xml", untouched);
    fs::create_directories(folder_ / "sub.xml");  // folders are not read

    CDrawLineSerialize store(folder_);
    store.load();
    // Changed after load and before the first request: the request sees it.
    CLineData changed = trendLine();
    changed.type = 21;
    {
        CDrawLineSerialize writer(folder_);
        writer.set_serialize_data(10, PERIOD_DAY, "k_graph", {changed});
        ASSERT_TRUE(writer.save());
    }
    std::vector<CLineData> out;
    store.get_serialize_data(10, PERIOD_DAY, "k_graph", out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, 21);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(readAll(folder_ / "11.xml"), untouched);  // never opened: left as it was
}

TEST_F(DrawLineStore, SettingAGoodsNeverReadKeepsItsOtherBlocks) {
    {
        CDrawLineSerialize store(folder_);
        store.set_serialize_data(12, PERIOD_DAY, "k_graph", {trendLine()});
        store.set_serialize_data(12, PERIOD_DAY, "MACD", {trendLine()});
        ASSERT_TRUE(store.save());
    }
    CDrawLineSerialize store(folder_);
    store.load();
    store.set_serialize_data(12, PERIOD_WEEK, "k_graph", {trendLine()});
    ASSERT_TRUE(store.save());
    CDrawLineSerialize again(folder_);
    again.load();
    std::vector<CLineData> macd;
    again.get_serialize_data(12, PERIOD_DAY, "MACD", macd);
    EXPECT_EQ(macd.size(), 1u);
}

TEST_F(DrawLineStore, RemovingTheLastLineDeletesTheFile) {
    CDrawLineSerialize store(folder_);
    store.set_serialize_data(13, PERIOD_DAY, "k_graph", {trendLine()});
    store.set_serialize_data(13, PERIOD_DAY, "MACD", {trendLine(), trendLine()});
    ASSERT_TRUE(store.save());
    store.set_serialize_data(13, PERIOD_DAY, "MACD", {});
    ASSERT_TRUE(store.save());
    const std::string text = readAll(folder_ / "13.xml");
    EXPECT_EQ(text.find("MACD"), std::string::npos);
    EXPECT_NE(text.find("k_graph"), std::string::npos);
    store.set_serialize_data(13, PERIOD_DAY, "k_graph", {});
    EXPECT_FALSE(fs::exists(folder_ / "13.xml"));
    std::vector<CLineData> out;
    store.get_serialize_data(13, PERIOD_DAY, "k_graph", out);
    EXPECT_TRUE(out.empty());
    store.set_serialize_data(13, PERIOD_DAY, "k_graph", {});  // nothing left: no error
}

TEST_F(DrawLineStore, MissingFolderIsMadeAndOneFailedGoodsSparesTheOthers) {
    const fs::path nested = folder_ / "inner" / "draw_line";
    CDrawLineSerialize store(nested);
    store.load();  // no folder yet: nothing registered
    store.set_serialize_data(1, PERIOD_DAY, "k_graph", {trendLine()});
    store.set_serialize_data(2, PERIOD_DAY, "k_graph", {trendLine()});
    store.set_serialize_data(3, PERIOD_DAY, "k_graph", {trendLine()});
    fs::create_directories(nested / "2.xml" / "blocker");  // goods 2 cannot be replaced
    std::vector<std::wstring> boxes;
    plat::setMessageBoxAnswerer([&](const plat::MessageBoxInfo& box) {
        boxes.push_back(box.text);
        return plat::IDOK;
    });
    EXPECT_FALSE(store.save());
    EXPECT_EQ(boxes, std::vector<std::wstring>{plat::sys::saveFailureText(nested / "2.xml", EISDIR)});
    EXPECT_TRUE(fs::is_regular_file(nested / "1.xml"));
    EXPECT_TRUE(fs::is_regular_file(nested / "3.xml"));
    for (const auto& entry : fs::directory_iterator(nested))
        EXPECT_NE(entry.path().filename().string().rfind(".2.xml", 0), 0u) << "a temporary file was left";

    // On a full disk: told once for every goods, the old files whole, the
    // lines kept for the next save.
    fs::remove_all(nested / "2.xml");
    const std::string before = readAll(nested / "1.xml");
    CLineData longer = trendLine();
    longer.text = std::wstring(500, L'长');
    store.set_serialize_data(1, PERIOD_DAY, "k_graph", {longer});
    store.set_serialize_data(3, PERIOD_DAY, "k_graph", {longer});
    boxes.clear();
    {
        testkit::FileSizeLimit full(16);
        EXPECT_FALSE(store.save());
    }
    EXPECT_EQ(boxes, std::vector<std::wstring>{plat::sys::saveFailureText(nested / "1.xml", EFBIG) + L"\n" +
                                               plat::sys::saveFailureText(nested / "2.xml", EFBIG) + L"\n" +
                                               plat::sys::saveFailureText(nested / "3.xml", EFBIG)});
    EXPECT_EQ(readAll(nested / "1.xml"), before);
    EXPECT_TRUE(store.save()) << "with room again";
    plat::setMessageBoxAnswerer(nullptr);
    EXPECT_EQ(boxes.size(), 1u);
    std::vector<CLineData> out;
    CDrawLineSerialize reread(nested);
    reread.load();
    reread.get_serialize_data(3, PERIOD_DAY, "k_graph", out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, longer.text);
}

TEST_F(DrawLineStore, ShowStates) {
    CDrawLineSerialize store(folder_);
    EXPECT_TRUE(store.is_show(1, PERIOD_DAY));
    store.show_hide(1, PERIOD_DAY, false);
    EXPECT_FALSE(store.is_show(1, PERIOD_DAY));
    EXPECT_TRUE(store.is_show(1, PERIOD_WEEK));
    EXPECT_TRUE(store.is_show(2, PERIOD_DAY));
    store.show_hide(1, PERIOD_DAY, true);
    EXPECT_TRUE(store.is_show(1, PERIOD_DAY));
}

}  // namespace
