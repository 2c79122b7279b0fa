-- Custom-stock changes the main frame asks for: the add bar's pick, the
-- delete button and a condition selection stored into a custom block. They
-- act on the first quote list of the page shown (else its first multi-stock
-- content) and give back the block id that changed, 0 for none.

local function paneContents()
  local contents = {}
  -- The page object once the view gave it; the class table before that.
  if type(QvNodePanel) ~= "userdata" then return contents end
  for i = 0, 255 do
    if QvNodePanel:GetNodeByIndex(i) == nil then break end
    local content = QvNodePanel:GetContentByIndex(i)
    if content ~= nil then contents[#contents + 1] = content end
  end
  return contents
end

local function firstQuoteList()
  for _, content in ipairs(paneContents()) do
    local list = ConverToCQuotation(content)
    if list ~= nil then return list end
  end
  return nil
end

local function firstMultiStock()
  for _, content in ipairs(paneContents()) do
    local mult = ConverToCQvMultStock_Content(content)
    if mult ~= nil then return mult end
  end
  return nil
end

function AddToSelfBlock(commodity)
  local list = firstQuoteList()
  if list ~= nil then return list:AddToSelfblock(commodity) end
  local mult = firstMultiStock()
  if mult ~= nil then mult:AddToSelfblock(commodity) end
  return 0
end

function DelFromSelfBlock()
  local list = firstQuoteList()
  if list ~= nil then return list:DelFromSelfblock() end
  local mult = firstMultiStock()
  if mult ~= nil then return mult:DelFromSelfblock() end
  return 0
end

function ReloadSelfBlock(block)
  local list = firstQuoteList()
  if list ~= nil then list:ReloadSelfBlock(block) end
  return 0
end
