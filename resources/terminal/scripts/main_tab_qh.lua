-- The main category tab of the futures edition: the categories of the
-- standard edition with the futures first and without spot trading.

EDITION_ORDER = {4, 2, 1, 3, 5, 6, 7, 8}
EDITION_SPOT = false
local here = string.match(debug.getinfo(1, "S").source, "^@(.*[/\\])") or ""
dofile(here .. "main_tab.lua")
