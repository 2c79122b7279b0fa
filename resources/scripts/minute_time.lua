-- The time-share chart's overlay rules (GBK text, as the chart's narrow strings). The chart calls these entries
-- through the global MinuteTimeLuaInterface (the calling chart's bridge).

-- Kinds that may be overlaid: stocks, indices, funds and bonds.
local overlay_kinds = {
    [1] = true, [2] = true, [3] = true, [4] = true, [5] = true,
    [6] = true, [7] = true, [8] = true, [9] = true, [11] = true,
}
local max_overlays = 3

local function added_ids(bridge)
    local ids = {}
    for _, id in pairs(bridge:get_added_stocks()) do
        if id ~= 0 then ids[#ids + 1] = id end
    end
    return ids
end

function create()
end

function set_stock_id(id)
end

function add_stock(id, text)
    local bridge = MinuteTimeLuaInterface
    if bridge == nil then return end
    local shown = bridge:get_stock_info()
    if shown.stock_id == id then
        bridge:show_add_error("不能叠加当前显示的品种")
        return
    end
    local ids = added_ids(bridge)
    for _, added in ipairs(ids) do
        if added == id then
            bridge:show_add_error("该品种已经叠加")
            return
        end
    end
    if #ids >= max_overlays then
        bridge:show_add_error("最多叠加" .. max_overlays .. "个品种")
        return
    end
    local goods = bridge:get_stock_info_by_id(id)
    if goods.stock_id == nil or not overlay_kinds[goods.stock_type] then
        bridge:show_add_error("只能叠加个股、指数、基金、债券")
        return
    end
    bridge:create_new_stock(id, goods.stock_name)
end

function serialize()
    local bridge = MinuteTimeLuaInterface
    if bridge ~= nil then bridge:serialize_addedStock() end
end

function destroy()
end
