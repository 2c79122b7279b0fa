-- The main category tab of the standard edition: its categories, items and
-- sub-items, the page and default commodity of each tab, and where a
-- commodity, a function key or a keyboard command leads.
--
-- Category types: 1 stock charts and 2 futures charts follow the current
-- commodity; 3 is the futures quote board; 4 the quote lists; 5 pages of
-- their own.

local SELF = 6       -- custom stocks, filled from the user's blocks
local CLOUD = 7      -- cloud indicators, groups from the data service
local APPS = 8       -- my applications: the tool box's pages
local SPOT = 12      -- spot trading (the trade button's entry)
local GROUP = 3004   -- any cloud group

local PLATE_A = 0xFC   -- every A share of both exchanges
local PLATE_SH = 10
local PLATE_SZ = 11
local PLATE_FUND = 12
local PLATE_BOND = 13
local PLATE_INDEX = 14
local SH_INDEX = 1000001
local SZ_INDEX = 2399001
-- A contract of the stock-index future, as the chart tabs of the shares
-- open on the Shanghai index: it names the product, and the tabs open the
-- month nearest among those the market lists.
local INDEX_FUTURE = 3000001
-- The first cloud-indicator pool (block 0xFFFE1001, the first entry of the
-- 指标分组 drop-down), named as a plate: the tab adds the plate base
-- 0xFFFC0000 to it.
local PLATE_FIRST_CLOUD_POOL = 0x21001

-- One row per category: id, text, editor width, type, and its items
-- {id, text, page, default goods, default plate, sub-items}; "-" is a
-- separator.
local layout = {
  {1, "沪深", 0, 4, {
    {1, "沪深A股", "hq.pag", -1, PLATE_A},
    {2, "上证A股", "list.pag", -1, PLATE_SH},
    {3, "深证A股", "list.pag", -1, PLATE_SZ},
    "-",
    {4, "基金", "list.pag", -1, PLATE_FUND},
    {5, "债券", "list.pag", -1, PLATE_BOND},
    {6, "指数", "list.pag", -1, PLATE_INDEX},
  }},
  {2, "个股", 0, 1, {
    {1, "K线图", "kline.pag", SH_INDEX, PLATE_INDEX},
    {2, "分时图", "minute.pag", SH_INDEX, PLATE_INDEX},
    {3, "个股资料", "single.pag", SH_INDEX, PLATE_INDEX},
  }},
  {3, "板块", 0, 4, {
    {1, "行业板块", "list.pag", -1, 100, {
      {100, "银行"}, {101, "证券"}, {102, "医药生物"}, {103, "电子元件"}, {104, "石油能源"}, {105, "房地产"},
      {106, "化工原料"}, {107, "汽车整车"}, {108, "工程机械"}, {109, "食品饮料"}, {110, "文化传媒"}, {111, "电力设备"}}},
    {2, "地区板块", "list.pag", -1, 200, {
      {200, "上海"}, {201, "北京"}, {202, "广东"}, {203, "浙江"}, {204, "江苏"}, {205, "深圳"}, {206, "山东"}, {207, "四川"}}},
    {3, "概念板块", "list.pag", -1, 300, {
      {300, "新能源"}, {301, "人工智能"}, {302, "芯片"}, {303, "大数据"}, {304, "国企改革"}, {305, "数字货币"}}},
  }},
  {4, "期货", 0, 2, {
    {1, "期货K线", "kline.pag", INDEX_FUTURE, 0},
    {2, "期货分时", "minute.pag", INDEX_FUTURE, 0},
  }},
  {5, "资讯", 0, 5, {
    {1, "财经要闻", "news.pag", -1, 0},
    {2, "公司公告", "notice.pag", -1, 0},
  }},
  {SELF, "自选股", 580, 4, {}},
  {CLOUD, "云指标", 392, 4, {
    {1, "云指标首页", "cloud.pag", -1, PLATE_FIRST_CLOUD_POOL},
  }},
  {APPS, "我的应用", 0, 5, {
    {1, "应用中心", "apps.pag", -1, 0},
  }},
}

-- Another edition's script names its order and whether spot trading shows
-- before it runs this one; the names are taken and cleared, so that the
-- next run of this file alone builds the standard edition again.
local order, spot = EDITION_ORDER, EDITION_SPOT
EDITION_ORDER, EDITION_SPOT = nil, nil
if order ~= nil then
  local ordered = {}
  for _, id in ipairs(order) do
    for _, row in ipairs(layout) do
      if row[1] == id then ordered[#ordered + 1] = row end
    end
  end
  layout = ordered
end
if spot ~= false then
  layout[#layout + 1] = {SPOT, "现货", 0, 5, {{0, "现货交易", "trade.pag", -1, 0}}}
end

local function category(id)
  for _, row in ipairs(layout) do
    if row[1] == id then return row end
  end
  return nil
end

local function item(cat, id)
  local row = category(cat)
  if row == nil then return nil end
  for _, it in ipairs(row[5]) do
    if type(it) == "table" and it[1] == id then return it end
  end
  return nil
end

-- ---- Building ------------------------------------------------------------------

function customchoiceid() return SELF end
function GetIndicatorsCloudCategoryID() return CLOUD end
function toolboxcategoryid() return APPS end
function toolboxitemid() return 1 end

function loadtab(product)
  local tab = MainTabCtrlEvnetHandler
  for _, row in ipairs(layout) do
    tab:AddCategory(row[1], row[2], row[3])
    for _, it in ipairs(row[5]) do
      if it == "-" then
        tab:AddItemSeparater(row[1])
      else
        tab:AddItem(row[1], it[1], it[2], 0, 0)
        for _, sub in ipairs(it[6] or {}) do
          tab:AddSubItem(row[1], it[1], sub[1], sub[2])
        end
      end
    end
  end
  return 0
end

function loadfirstpage()
  MainTabCtrlEvnetHandler:SetCurrent(layout[1][1], -1, -1, 1, 0)
  return 0
end

-- ---- Tabs ------------------------------------------------------------------------

function getcategorytype(cat)
  local row = category(cat)
  return row and row[4] or 0
end

function commoditytype2categorytype(ctype)
  if ctype == 0 then return 0 end
  if ctype == 10 or ctype == 14 or ctype == 22 then return 2 end
  return 1
end

function getgoods(cat, id, sub)
  local it = item(cat, id)
  return it and it[4] or -1
end

function getplate(cat, id, sub)
  if cat == SELF then return 0 end
  local it = item(cat, id)
  if it == nil then return 0 end
  -- A block's sub-item is its plate.
  if it[6] ~= nil and sub ~= 65535 and sub ~= -1 then return sub end
  return it[5]
end

function getpage(cat, id, sub, ctype)
  if cat == SELF then return "zxg" end
  if cat == CLOUD and id == GROUP then return "cloudgroup" end
  local it = item(cat, id)
  return it and it[3] or nil
end

function getpage2(cat)
  if cat == CLOUD then return "cloudgroup" end
  return nil
end

-- ---- Following a commodity ------------------------------------------------------------

-- List pages of the keyboard's codes: page number -> category, item.
local lists = {
  [101] = {1, 1}, [102] = {1, 6}, [104] = {1, 4}, [105] = {1, 5},
  [201] = {1, 2}, [202] = {1, 3}, [204] = {1, 4}, [205] = {1, 5}, [209] = {1, 6},
  [301] = {3, 1}, [302] = {3, 2}, [401] = {3, 3}, [501] = {4, 1},
}

function changestock(goods, block, ctype, page)
  local tab = MainTabCtrlEvnetHandler
  if ctype == 4 then
    local to = lists[page] or {1, 1}
    tab:SetCurrent(to[1], to[2], -1, 1, 1)
    return 0
  end
  local cat = (ctype == 2 or ctype == 3) and 4 or 2
  if category(cat) == nil then return 0 end
  local id = page
  if item(cat, id) == nil then id = 1 end
  tab:SetTabData(cat, id, 65535, goods, block)
  tab:SetCurrent(cat, id, -1, 1, 1)
  return 0
end

-- ---- Function keys -------------------------------------------------------------------

-- A chart tab for the commodity of the active pane; without one, the chart
-- tab shows what the tab shows now (or its own commodity).
local function chart(goods, block, ctype, id, cat)
  if goods == -1 or ctype == 0 then
    if cat ~= 2 and cat ~= 4 then cat = 2 end
    MainTabCtrlEvnetHandler:SetCurrent(cat, id, -1, 1, 0)
    return
  end
  changestock(goods, block, commoditytype2categorytype(ctype), id)
end

-- F1 the stock's profile, F2 the sector lists, F3 and F4 the two indices,
-- F5 K-line and time-share in turn, F6 the custom stocks, F7 the cloud
-- indicators, F8 the news, F10 the stock's profile.
function FKey_F1(cat, id, goods, block, ctype, flag) chart(goods, block, ctype, 3, cat) end
function FKey_F2(cat, id, goods, block, ctype, flag) MainTabCtrlEvnetHandler:SetCurrent(3, -1, -1, 1, 0) end
function FKey_F3(cat, id, goods, block, ctype, flag) changestock(SH_INDEX, PLATE_INDEX + 0xFFFC0000, 1, 1) end
function FKey_F4(cat, id, goods, block, ctype, flag) changestock(SZ_INDEX, PLATE_INDEX + 0xFFFC0000, 1, 1) end
function FKey_F5(cat, id, goods, block, ctype, flag)
  if getcategorytype(cat) == 1 or getcategorytype(cat) == 2 then
    chart(goods, block, ctype, id == 1 and 2 or 1, cat)
  else
    chart(goods, block, ctype, 1, cat)
  end
end
function FKey_F6(cat, id, goods, block, ctype, flag) MainTabCtrlEvnetHandler:SetCurrent(SELF, -1, -1, 1, 0) end
function FKey_F7(cat, id, goods, block, ctype, flag) MainTabCtrlEvnetHandler:SetCurrent(CLOUD, -1, -1, 1, 0) end
function FKey_F8(cat, id, goods, block, ctype, flag) MainTabCtrlEvnetHandler:SetCurrent(5, 1, -1, 1, 0) end
function FKey_F10(cat, id, goods, block, ctype, flag) chart(goods, block, ctype, 3, cat) end
