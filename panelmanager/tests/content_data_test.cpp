/*
 * Exercises the records that hold a pane content's settings by passing them through real layout
 * files in a temporary folder. A test fills a record, writes it with store and reads it back into
 * a fresh record with load, or patches an existing file with update. writeNode plants hand-made
 * XML, so that missing, empty and malformed elements can be tried as well. The helpers share one
 * path, so a later store or writeNode replaces the document left by the one before it.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart_content_data.h"
#include "panel_content_data.h"
#include "qvserialize.h"
#include "temp_folder.h"
#include "text/text.h"

namespace {

// Records are saved inside a layout node element ("Node") under a root.
class RecordTest : public ::testing::Test {
protected:
    // Makes no Save call: the tests read the file as soon as this returns, so they rely on the
    // archive having written it by the end of its destruction. The wrappers are declared after the
    // archive and so are destroyed before it, Node first and then Root.
    void store(QvContentData& record) {
        QvSerialize archive(path, 1);
        QvSerializeWrapper root(archive, "Root", 0);
        QvSerializeWrapper node(archive, "Node", 1);
        record.Serialize(archive);
    }
    // Opens the same path in reading mode (0). A failing ASSERT_TRUE returns from this helper
    // only, so the calling test goes on with a record that was not loaded.
    void load(QvContentData& record) {
        QvSerialize archive(path, 0);
        QvSerializeWrapper root(archive, "Root", 0);
        QvSerializeWrapper node(archive, "Node", 1);
        ASSERT_TRUE(node.IsOK());
        record.Serialize(archive);
    }
    // Opens the file for reading, lets the record change the loaded tree, then writes the tree
    // back. Unlike store, this keeps whatever the record does not touch.
    void update(QvContentData& record) {
        QvSerialize archive(path, 0);
        {
            // The inner scope ends both wrappers before Save runs, so no element is still open
            // when the file is written.
            QvSerializeWrapper root(archive, "Root", 0);
            QvSerializeWrapper node(archive, "Node", 1);
            record.SaveToMemory(archive);
        }
        ASSERT_TRUE(archive.Save());
    }
    // A layout whose node element holds `body`.
    void writeNode(const std::string& body) {
        TempFolder::write(path, "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<Root><Node>" + body +
                                    "</Node></Root>\n");
    }
    std::string text() const { return TempFolder::read(path); }
    bool has(const std::string& fragment) const { return text().find(fragment) != std::string::npos; }

    TempFolder folder;
    // Must stay below folder: members are initialised in declaration order, and this initialiser
    // calls folder.
    std::string path = folder.file("layout.pag");
};

TEST_F(RecordTest, NamesAndCaptionsOfEveryRecord) {
    struct Row {
        // Each call builds a new record that the caller owns.
        std::function<QvContentData*()> make;
        const char* className;
        const wchar_t* caption;
    };
    const Row rows[] = {
        {[] { return new CSglStock_SerializeData; }, "CSingleStock_Content", L"单品种信息"},
        {[] { return new CSglLable_SerializeData; }, "CSgl_Lable", L""},
        {[] { return new CK_SerializeData; }, "CK_Content", L"K线图"},
        {[] { return new CTimeSerializeData; }, "CTimeChartContent", L"分时图"},
        {[] { return new CPriVol_SerializeData; }, "CPriByTime", L"分时 分笔"},
        {[] { return new CWeb_SerializeData; }, "CefContent", L"QvWeb"},
        {[] { return new CCmdSerializeData; }, "CCmdContent", L"命令条"},
        {[] { return new CTitle_SerializeData; }, "Title_Content", L"标题内容框"},
        {[] { return new CBreakeven_SerializeData; }, "CBreakeven_Content", L"盈亏分布图"},
        {[] { return new CSpotTrade_SerializeData; }, "Trade_Content", L"现货交易"},
        {[] { return new CK_Time_MutliData; }, "KTimeMultiContent", L"分时 K线"},
        {[] { return new CQuotation_SerializeData; }, "CQuotation", L"报价列表"},
        {[] { return new CMultStock_SerializeData; }, "CQvMultStock_Content", L"多股同列"},
    };
    for (const Row& row : rows) {
        // The record is deleted through its base pointer, which requires a virtual destructor in
        // QvContentData.
        std::unique_ptr<QvContentData> record(row.make());
        EXPECT_EQ(record->GetClassNameW(), row.className);
        // GetName gives GBK bytes, so the wide caption is converted before the comparison. The
        // class name is added to the message because a failed byte comparison would not show which
        // row it came from.
        EXPECT_EQ(record->GetName(), plat::text::toGbk(row.caption)) << row.className;
    }
}

TEST_F(RecordTest, KLineRecordRoundTripsEveryStoredProperty) {
    CK_SerializeData out;
    out.ModifyShare = false;
    out.is_ShowKMenu = false;
    out.is_ShowMineInfo = false;
    // Set to true although it is not stored: the file must not mention it, and the fresh record
    // must still read false after loading.
    out.topicFlag = true;
    out.type_DblClk = 0;
    out.large_Graph = 0;
    out.Internd_Count = 80;
    out.Time_Unit = 5;
    out.Page_Type = 3;
    out.Index_M = L"MA,";
    out.Index_S = {L"VOL", L"MACD"};
    // The second id is above the signed 32-bit range and is written as a negative number:
    // 4294705152 - 4294967296 = -262144. Loading turns it back into the same unsigned value.
    out.add_Commodity = {600000u, 4294705152u};
    out.Passive = true;
    out.DrawBorder = true;
    store(out);
    // In the stored text a comma stands before each entry, the first one included, so an empty
    // list is a lone comma.
    EXPECT_TRUE(has("<Index_S>,VOL,MACD</Index_S>"));
    EXPECT_TRUE(has("<add_Commodity>,600000,-262144</add_Commodity>"));
    EXPECT_FALSE(has("topicFlag"));

    CK_SerializeData in;
    load(in);
    EXPECT_FALSE(in.ModifyShare);
    EXPECT_FALSE(in.is_ShowKMenu);
    EXPECT_FALSE(in.is_ShowMineInfo);
    EXPECT_FALSE(in.topicFlag);
    EXPECT_EQ(in.type_DblClk, 0);
    EXPECT_EQ(in.large_Graph, 0);
    EXPECT_EQ(in.Internd_Count, 80);
    EXPECT_EQ(in.Time_Unit, 5);
    EXPECT_EQ(in.Page_Type, 3);
    EXPECT_EQ(in.Index_M, L"MA,");
    EXPECT_EQ(in.Index_S, (std::vector<std::wstring>{L"VOL", L"MACD"}));
    EXPECT_EQ(in.add_Commodity, (std::vector<std::uint32_t>{600000u, 4294705152u}));
    EXPECT_TRUE(in.Passive);
    EXPECT_TRUE(in.DrawBorder);
}

TEST_F(RecordTest, EmptyMainIndicatorIsWrittenNullAndReadsBackEmpty) {
    CK_SerializeData out;
    out.Index_S.clear();
    store(out);
    EXPECT_TRUE(has("<Index_M>NULL</Index_M>"));
    EXPECT_TRUE(has("<Index_S>,</Index_S>"));
    // Storing changes the record itself: the empty text has become the marker NULL in memory, not
    // just in the file. Code that goes on using a stored record has to expect this.
    EXPECT_EQ(out.Index_M, L"NULL");

    CK_SerializeData in;
    // Preset so that the empty result must come from reading the NULL marker. Index_S needs no
    // preset, because a fresh record already holds VOL.
    in.Index_M = L"KDJ";
    load(in);
    EXPECT_TRUE(in.Index_M.empty());
    EXPECT_TRUE(in.Index_S.empty());
}

TEST_F(RecordTest, ListTextsLoadByTheirRules) {
    struct Row {
        const char* body;
        std::vector<std::wstring> indexS;
        std::vector<std::uint32_t> ids;
    };
    // The first row shows that empty entries are skipped, that a leading comma is optional, and
    // that abc and the 7 after a space are dropped. The third row tests the limits: 4294967295 is
    // kept, 4294967296 is one too large and is dropped, -1 wraps to 4294967295, +5 gives 5, and a
    // lone minus sign is dropped.
    const Row rows[] = {
        {"<Index_S>,VOL,,MACD</Index_S><add_Commodity>abc,600000, 7</add_Commodity>",
         {L"VOL", L"MACD"}, {600000u}},
        {"<add_Commodity>-262144</add_Commodity>", {}, {4294705152u}},
        {"<add_Commodity>,4294967295,4294967296,-1,+5,-,</add_Commodity>", {}, {4294967295u, 4294967295u, 5u}},
        {"<add_Commodity />", {}, {}},  // present without text: emptied
        {"", {}, {1u}},                   // missing: Index_S empties, the ids stay
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        writeNode(std::string("<CK_Content>") + row.body + "</CK_Content>");
        CK_SerializeData record;
        // The preset id tells an emptied list from an untouched one, which the last two rows
        // depend on.
        record.add_Commodity = {1u};
        load(record);
        EXPECT_EQ(record.Index_S, row.indexS);
        EXPECT_EQ(record.add_Commodity, row.ids);
    }
}

TEST_F(RecordTest, LongListsAreCutBetweenEntries) {
    CK_SerializeData out;
    out.add_Commodity.assign(200, 1234567u);  // 8 characters each: 1600 in all
    // Each entry takes 5 characters with its comma, 1500 in all. 204 entries fill 1020 of the 1022
    // characters, and one more would reach 1025, so it is left out whole instead of being cut in
    // the middle.
    out.Index_S.assign(300, L"ABCD");
    store(out);
    CK_SerializeData in;
    load(in);
    // 127 entries of 8 characters fill 1016 of the 1022 characters.
    EXPECT_EQ(in.add_Commodity, std::vector<std::uint32_t>(127, 1234567u));
    EXPECT_EQ(in.Index_S, std::vector<std::wstring>(204, L"ABCD"));
}

TEST_F(RecordTest, MissingRecordElementKeepsEveryDefault) {
    // The Passive value sits in a foreign element and must not be picked up. With the whole record
    // element absent, Index_S keeps its default VOL, whereas an existing element that merely lacks
    // Index_S empties it.
    writeNode("<Other><Passive>1</Passive></Other>");
    CK_SerializeData record;
    load(record);
    EXPECT_EQ(record.Index_S, std::vector<std::wstring>{L"VOL"});
    EXPECT_FALSE(record.Passive);
    EXPECT_EQ(record.Internd_Count, 130);
}

TEST_F(RecordTest, KLineInPlaceUpdateChangesOnlyItsKeys) {
    writeNode("<CK_Content><Internd_Count>50</Internd_Count><Index_S>,VOL</Index_S>"
              "<add_Commodity>,1</add_Commodity></CK_Content>");
    CK_SerializeData record;
    // Not among the keys that the in-place update writes, so the file must keep its 50 although
    // the record holds 99.
    record.Internd_Count = 99;
    record.Time_Unit = 7;
    record.Index_S = {L"KDJ"};
    record.add_Commodity = {2u, 3u};
    update(record);
    EXPECT_TRUE(has("<Time_Unit>7</Time_Unit>"));  // missing int: appended
    EXPECT_FALSE(has("Index_M"));                   // missing text: left missing
    EXPECT_TRUE(has("<Index_S>,KDJ</Index_S>"));
    EXPECT_TRUE(has("<add_Commodity>,2,3</add_Commodity>"));
    EXPECT_TRUE(has("<Internd_Count>50</Internd_Count>"));

    writeNode("<CK_Content />");
    update(record);
    EXPECT_TRUE(has("<add_Commodity>,2,3</add_Commodity>"));  // missing: inserted
}

TEST_F(RecordTest, TimeShareAndMultiStockUpdateInPlace) {
    // Both record elements share one node, and each update reads and rewrites the whole file. The
    // second update must therefore preserve what the first one added.
    writeNode("<CTimeChartContent><MenuType>2</MenuType></CTimeChartContent>"
              "<CQvMultStock_Content><GraphCount>4</GraphCount></CQvMultStock_Content>");
    CTimeSerializeData time;
    time.MenuType = 5;
    time.add_Commodity = {9u};
    update(time);
    CMultStock_SerializeData multi;
    multi.GraphCount = 6;
    update(multi);
    // The record holds 5, but this key is not updated in place. The missing add_Commodity, by
    // contrast, is inserted.
    EXPECT_TRUE(has("<MenuType>2</MenuType>"));
    EXPECT_TRUE(has("<add_Commodity>,9</add_Commodity>"));
    EXPECT_TRUE(has("<GraphCount>6</GraphCount>"));
    // The test never sets GraphType, so the 8 is the record's default, appended because the
    // element lacked the key.
    EXPECT_TRUE(has("<GraphType>8</GraphType>"));
}

TEST_F(RecordTest, QuoteListReadOnlyValuesAreNeverWritten) {
    writeNode("<CQuotation><Emit>1</Emit><GroupID>3</GroupID><FixedBlock>262150</FixedBlock>"
              "<FixedHeight>40</FixedHeight></CQuotation>");
    CQuotation_SerializeData loaded;
    load(loaded);
    EXPECT_TRUE(loaded.Emit);
    EXPECT_EQ(loaded.GroupID, 3);
    EXPECT_EQ(loaded.FixedBlock, 262150);
    EXPECT_EQ(loaded.FixedHeight, 40);

    update(loaded);  // no in-place update of its own: the file keeps both
    EXPECT_TRUE(has("<FixedHeight>40</FixedHeight>"));

    // A full store builds the document anew from the record, so keys that are only read disappear,
    // and the next load finds the defaults of 0.
    store(loaded);
    EXPECT_FALSE(has("FixedBlock"));
    EXPECT_FALSE(has("FixedHeight"));
    CQuotation_SerializeData again;
    load(again);
    EXPECT_EQ(again.FixedBlock, 0);
    EXPECT_EQ(again.FixedHeight, 0);
    EXPECT_TRUE(again.Emit);
}

TEST_F(RecordTest, WebRecordReadsButNeverWritesItsSize) {
    writeNode("<CefContent><URL>http://a/b?c=1&amp;d=2</URL><WIDTH>300</WIDTH><HEIGHT>200</HEIGHT>"
              "<SHAREED>0</SHAREED></CefContent>");
    CWeb_SerializeData web;
    load(web);
    // The &amp; entity in the file must arrive as a plain ampersand.
    EXPECT_EQ(web.URL, "http://a/b?c=1&d=2");
    EXPECT_EQ(web.WIDTH, 300);
    EXPECT_FALSE(web.SHAREED);
    store(web);
    EXPECT_FALSE(has("WIDTH"));
    EXPECT_FALSE(has("HEIGHT"));
    EXPECT_TRUE(has("<SHAREED>0</SHAREED>"));
}

TEST_F(RecordTest, BasePropertiesGoInTheNodeOrInTheRecordElement) {
    CCmdSerializeData cmd;
    cmd.Passive = true;
    store(cmd);
    // The whitespace is part of the check, as it proves the nesting: 8 spaces place the properties
    // directly in Node, while 12 spaces below place them inside the record's own element.
    EXPECT_TRUE(has("<Node>\n        <Passive>1</Passive>\n        <DrawBorder>0</DrawBorder>"));

    CBreakeven_SerializeData breakeven;
    breakeven.DrawBorder = true;
    store(breakeven);
    EXPECT_TRUE(has("<CBreakeven_Content>\n            <Passive>0</Passive>\n"
                    "            <DrawBorder>1</DrawBorder>"));
}

TEST_F(RecordTest, LabelGridLoadsRowsTimesColumnsCells) {
    writeNode("<CSgl_Lable><Row_Count>2</Row_Count><Col_Count>3</Col_Count>"
              "<row5>r5</row5><format0>4</format0><High_Light1>1</High_Light1>"
              "<title_name2>t</title_name2></CSgl_Lable>");
    CSglLable_SerializeData grid;
    load(grid);
    // 2 rows times 3 columns give cells 0 to 5, and the number at the end of a key is that flat
    // index, so row5 belongs to the last cell. Values without a key, such as the font of cell 3,
    // stay 0.
    ASSERT_EQ(grid.cells.size(), 6u);
    EXPECT_EQ(grid.cells[5].row, "r5");
    EXPECT_EQ(grid.cells[0].format, 4);
    EXPECT_TRUE(grid.cells[1].High_Light);
    EXPECT_EQ(grid.cells[2].title_name, "t");
    EXPECT_EQ(grid.cells[3].font, 0);

    // Stored whole with numbered keys, and read back equal.
    store(grid);
    EXPECT_TRUE(has("<row5>r5</row5>"));
    CSglLable_SerializeData again;
    load(again);
    ASSERT_EQ(again.cells.size(), 6u);
    EXPECT_EQ(again.cells[5].row, "r5");
    EXPECT_TRUE(again.cells[1].High_Light);
}

TEST_F(RecordTest, LabelGridRefusesCountsWithoutCells) {
    // Zero, a negative count and a product of 10,000,000,000, which does not fit in 32 bits, must
    // all leave the grid without cells.
    for (const char* counts : {"<Row_Count>0</Row_Count><Col_Count>3</Col_Count>",
                               "<Row_Count>-2</Row_Count><Col_Count>3</Col_Count>",
                               "<Row_Count>100000</Row_Count><Col_Count>100000</Col_Count>"}) {
        SCOPED_TRACE(counts);
        writeNode(std::string("<CSgl_Lable>") + counts + "</CSgl_Lable>");
        CSglLable_SerializeData grid;
        // Starts with two cells so that the empty result proves that loading clears old ones.
        grid.cells.resize(2);
        load(grid);
        EXPECT_TRUE(grid.cells.empty());
    }
}

TEST_F(RecordTest, SimpleRecordsRoundTrip) {
    CPriVol_SerializeData pri;
    pri.MaxStat = false;
    pri.SkipRange = 5;
    pri.NeedShowMore = false;
    store(pri);
    CPriVol_SerializeData priIn;
    load(priIn);
    EXPECT_FALSE(priIn.MaxStat);
    EXPECT_EQ(priIn.SkipRange, 5);
    // Never set by the test: a default of true has to survive the round trip too.
    EXPECT_TRUE(priIn.By2);
    EXPECT_FALSE(priIn.NeedShowMore);

    CSglStock_SerializeData sgl;
    sgl.FileName = "PinZhongXinXi.dat";
    sgl.isPastedBmp = true;
    store(sgl);
    CSglStock_SerializeData sglIn;
    load(sglIn);
    EXPECT_EQ(sglIn.FileName, "PinZhongXinXi.dat");
    EXPECT_TRUE(sglIn.isPastedBmp);

    CK_Time_MutliData pair;
    pair.TYPE = 1;
    store(pair);
    CK_Time_MutliData pairIn;
    load(pairIn);
    EXPECT_EQ(pairIn.TYPE, 1);
}

TEST_F(RecordTest, CopiesCarryEveryProperty) {
    CSglLable_SerializeData grid;
    grid.Row_Count = 1;
    grid.cells.resize(1);
    grid.cells[0].line = "1,2";
    grid.Passive = true;
    // Covers the copy constructor, including the cells and a base property; the assignment
    // operator follows below.
    CSglLable_SerializeData copy(grid);
    EXPECT_EQ(copy.cells[0].line, "1,2");
    EXPECT_TRUE(copy.Passive);
    CK_SerializeData k;
    // This flag is not kept in the file, so copying is the only way it can pass from one record to
    // another.
    k.topicFlag = true;
    CK_SerializeData assigned;
    assigned = k;
    EXPECT_TRUE(assigned.topicFlag);
}

}  // namespace
