#include "testkit/seed/schema.h"

namespace testkit::seed::schema {

const char* const kConfigTables = R"(
create table sql_statement(sql text, name text, category text, [order] integer);
create table title_info(fld_TitleID integer primary key, fld_ValueType integer, fld_Reserved2 integer,
  fld_Source integer, fld_Format integer, fld_Reserved5 integer, fld_Caption text, fld_Table text, fld_Field text,
  fld_AttrBelow integer, fld_AttrAbove integer, fld_AttrPlain integer, fld_Reserved12 text, fld_Attribute integer,
  fld_SortExpr text);
create table string_table(name text, id integer, content text, fld_User text);
)";

const char* const kStaticTables = R"(
create table secu_ex_info(fld_Secu_Ex integer primary key, fld_Name text, fld_Desc text, fld_open_inteval1 text,
  fld_open_inteval2 text, fld_open_inteval3 text, fld_open_inteval4 text, fld_trade_mins integer,
  fld_min_index_begin integer);
create table code_info(fld_ID integer primary key, fld_Code text, fld_Name text, fld_Market integer,
  fld_Secu_Ex integer, fld_Type integer, fld_Scale_Len integer, fld_Status integer, fld_Updated_Date text,
  fld_attr integer);
create index code_info_code on code_info(fld_Code);
create table code_future_info(fld_ID integer primary key, fld_moneysign integer);
create table block_info(fld_Blockid integer primary key, fld_Blockno text, fld_Block_Name text, fld_ID integer,
  fld_Attr integer, fld_Type integer, fld_Count integer, fld_Status integer, fld_Updated_Date text);
create table block_code_info(fld_Blockid integer, fld_ID integer, fld_Status integer, fld_Updated_Date text);
create index block_code_info_block on block_code_info(fld_Blockid);
create index block_code_info_id on block_code_info(fld_ID);
create table allocate_info(fld_ID integer, fld_Dividend_Date text, fld_Alloc_Interest real, fld_Give real,
  fld_Extend real, fld_Match real, fld_Exact_Match_Price real);
create index allocate_info_id on allocate_info(fld_ID);
create table finance_info(fld_ID integer primary key, fld_TotalShares integer, fld_FloatShares integer,
  fld_EPS real, fld_NetAssetPS real, fld_ListDate text);
create table volume_info(fld_ID integer primary key, fld_AvgVolume5 real, fld_TradeMins integer);
)";

// fld_Groupid is left out on purpose: the data service adds it when it
// opens the client database.
const char* const kClientTables = R"(
create table block_info(fld_Blockid integer, fld_Blockno text, fld_Block_Name text, fld_ID integer,
  fld_Usersort integer, fld_User text);
create table block_code_info(fld_Blockid integer, fld_ID integer, fld_Usersort integer, fld_User text);
create table string_table(name text, id integer, content text, fld_User text);
)";

namespace {

std::string quoteColumns(const char* key) {
    std::string columns = std::string(key) + " integer primary key";
    const char* names[] = {"time", "last", "volume", "amount", "open_interest", "last_close", "open", "high", "low",
                           "buy_price1", "buy_price2", "buy_price3", "buy_price4", "buy_price5",
                           "sell_price1", "sell_price2", "sell_price3", "sell_price4", "sell_price5",
                           "buy_volume1", "buy_volume2", "buy_volume3", "buy_volume4", "buy_volume5",
                           "sell_volume1", "sell_volume2", "sell_volume3", "sell_volume4", "sell_volume5",
                           "in_volume", "out_volume", "last_volume", "settle", "open_volume", "last_price",
                           "deal_count", "income_rate", "entrust_ratio", "entrust_difference", "increase_speed",
                           "projected_volume"};
    for (const char* n : names) columns += std::string(", ") + n + " integer";
    return columns;
}

}  // namespace

const std::vector<StoredStatement>& storedStatements() {
    static const std::vector<StoredStatement> rows = {
        {"create view if not exists v_code as select a.fld_ID, a.fld_Code, a.fld_Name, a.fld_Market, a.fld_Type, "
         "a.fld_Scale_Len, b.fld_TotalShares, b.fld_FloatShares from code_info a left join finance_info b on "
         "a.fld_ID = b.fld_ID;",
         "v_code", "static-view"},
        {"create table if not exists finance_info(fld_ID integer primary key, fld_TotalShares integer, "
         "fld_FloatShares integer, fld_EPS real, fld_NetAssetPS real, fld_ListDate text);",
         "finance_info", "static-table-dyncreate"},
        {"create table if not exists volume_info(fld_ID integer primary key, fld_AvgVolume5 real, "
         "fld_TradeMins integer);",
         "volume_info", "static-table-dyncreate"},
        {"create table if not exists block_code_info(fld_Blockid integer, fld_ID integer);", "block_code_info", "memory"},
        {"create table if not exists t_quote(" + quoteColumns("commodity_id") + ");", "t_quote", "memory dynamic"},
        // A temporary view: a view of the memory database's own schema may
        // not reach into the attached static database.
        {"create temp view if not exists v_quote as select q.*, c.fld_Code, c.fld_Name, c.fld_Type, c.fld_Scale_Len from "
         "t_quote q left join static.code_info c on q.commodity_id = c.fld_ID;",
         "v_quote", "memory"},
        {"create table if not exists stockid_tab(ss_stockid integer, ss_stockname text);", "stockid_tab", "index"},
        {"create table if not exists t_history(commodity_id integer, period integer, time integer, close integer, "
         "volume integer, amount integer, open_interest integer, last_close integer, open integer, high integer, "
         "low integer); create index if not exists t_history_key on t_history(commodity_id, period, time);",
         "t_history", "history"},
    };
    return rows;
}

const std::vector<TitleRow>& titleRows() {
    // source: 1 commodity attribute, 2 real-time quote, 3 table column, 7 expression over a table.
    static const std::vector<TitleRow> rows = {
        {6, 6, 1, 4, "内码", "code_info", "fld_ID", "fld_ID"},
        {7, 11, 1, 4, "代码", "code_info", "fld_Code", "fld_Code"},
        {8, 11, 1, 4, "名称", "code_info", "fld_Name", "fld_Name collate pinyin"},
        // The real-time columns: a group (custom group, cloud pool) is sorted
        // over the quote table the data service keeps of its members, by an
        // expression of its columns that orders as the shown value does. A
        // column without one (no stored field behind it) cannot sort a group.
        {33, 5, 2, 1, "最新", "t_quote", "", "last"},
        {34, 5, 2, 1, "昨收", "t_quote", "", "last_close"},
        {36, 5, 2, 1, "开盘", "t_quote", "", "open"},
        {37, 5, 2, 1, "最高", "t_quote", "", "high"},
        {38, 5, 2, 1, "最低", "t_quote", "", "low"},
        {39, 5, 2, 1, "现价", "t_quote", "", "last"},
        // The quote fields of the single-stock forms: settlement, volume,
        // amount, the five bid and ask levels, open interest, entrust figures.
        {35, 5, 2, 1, "昨结", "", "", ""},
        {41, 5, 2, 1, "结算", "t_quote", "", "settle"},
        {42, 10, 2, 2, "成交量", "t_quote", "", "volume"},
        {43, 10, 2, 3, "成交额", "t_quote", "", "amount"},
        {44, 5, 2, 1, "买一价", "t_quote", "", "buy_price1"},
        {45, 5, 2, 1, "买二价", "t_quote", "", "buy_price2"},
        {46, 5, 2, 1, "买三价", "t_quote", "", "buy_price3"},
        {47, 5, 2, 1, "买四价", "t_quote", "", "buy_price4"},
        {48, 5, 2, 1, "买五价", "t_quote", "", "buy_price5"},
        {54, 5, 2, 1, "卖一价", "t_quote", "", "sell_price1"},
        {55, 5, 2, 1, "卖二价", "t_quote", "", "sell_price2"},
        {56, 5, 2, 1, "卖三价", "t_quote", "", "sell_price3"},
        {57, 5, 2, 1, "卖四价", "t_quote", "", "sell_price4"},
        {58, 5, 2, 1, "卖五价", "t_quote", "", "sell_price5"},
        {64, 10, 2, 2, "买一量", "t_quote", "", "buy_volume1"},
        {65, 10, 2, 2, "买二量", "t_quote", "", "buy_volume2"},
        {66, 10, 2, 2, "买三量", "t_quote", "", "buy_volume3"},
        {67, 10, 2, 2, "买四量", "t_quote", "", "buy_volume4"},
        {68, 10, 2, 2, "买五量", "t_quote", "", "buy_volume5"},
        {74, 10, 2, 2, "卖一量", "t_quote", "", "sell_volume1"},
        {75, 10, 2, 2, "卖二量", "t_quote", "", "sell_volume2"},
        {76, 10, 2, 2, "卖三量", "t_quote", "", "sell_volume3"},
        {77, 10, 2, 2, "卖四量", "t_quote", "", "sell_volume4"},
        {78, 10, 2, 2, "卖五量", "t_quote", "", "sell_volume5"},
        {84, 10, 2, 2, "持仓量", "t_quote", "", "open_interest"},
        {94, 5, 2, 1, "均价", "t_quote", "", "case when volume = 0 then 0 else amount * 1.0 / volume end"},
        {95, 5, 2, 9, "委比", "t_quote", "", "entrust_ratio"},
        {96, 10, 2, 11, "委差", "t_quote", "", "entrust_difference"},
        {103, 10, 2, 12, "日增", "", "", ""},
        // The change and its rate are 0 before the first trade, as shown.
        {90, 5, 2, 1, "涨跌", "t_quote", "", "case when last = 0 then 0 else last - last_close end"},
        {91, 5, 2, 9, "涨幅", "t_quote", "",
         "case when last = 0 or last_close = 0 then 0 else (last - last_close) * 1.0 / last_close end"},
        {92, 5, 2, 9, "涨速", "t_quote", "", "increase_speed"},
        {93, 5, 2, 9, "振幅", "t_quote", "", "case when last_close = 0 then 0 else (high - low) * 1.0 / last_close end"},
        // The volume ratio: the day's projected volume (quote column 120)
        // against the five days' average daily volume, x100 for format 8;
        // no row (no value) for the indexes, which have no projection.
        {97, 10, 7, 8, "量比", "volume_info", "$120$ * 100.0 / fld_AvgVolume5",
         "c.projected_volume * 100.0 / b.fld_AvgVolume5"},
        // What the volume-ratio indicator divides by and multiplies with.
        {99, 10, 3, 10, "五日平均总量", "volume_info", "fld_AvgVolume5", "fld_AvgVolume5"},
        {373, 5, 3, 11, "每日交易分钟", "volume_info", "fld_TradeMins", "fld_TradeMins"},
        // The ranking value of the full sorts: each ranking's own column,
        // shown in that column's format (no format of its own, which would
        // override it: the volume ratio is no percentage).
        {118, 5, 2, 0, "排名值", "", "", ""},
        // The row number of the sorted lists: filled by the list itself.
        {119, 5, 0, 11, "序号", "", "", ""},
        // The user order of a custom-stock group (its own statement).
        {4096, 5, 3, 11, "自选顺序", "block_code_info", "fld_Usersort", "fld_Usersort"},
        {200, 7, 3, 10, "总股本", "finance_info", "fld_TotalShares", "fld_TotalShares"},
        {201, 7, 3, 10, "流通股本", "finance_info", "fld_FloatShares", "fld_FloatShares"},
        {202, 10, 3, 1, "每股收益", "finance_info", "fld_EPS", "fld_EPS"},
        {203, 12, 3, 4, "上市日期", "finance_info", "fld_ListDate", "fld_ListDate"},
        {210, 10, 7, 3, "总市值", "finance_info", "$33$ * fld_TotalShares", "last * b.fld_TotalShares"},
        // The fundamental columns the formula engine's FINANCE values read.
        {284, 10, 3, 1, "每股收益", "finance_info", "fld_EPS", "fld_EPS"},
        {294, 7, 3, 10, "总股本", "finance_info", "fld_TotalShares", "fld_TotalShares"},
        {295, 7, 3, 10, "流通股本", "finance_info", "fld_FloatShares", "fld_FloatShares"},
    };
    return rows;
}

}  // namespace testkit::seed::schema
