// The command bar's table, layout, painting and mouse; its commands are in
// cmd_content_commands.cpp.
#include "cmd_content.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <tinyxml.h>

#include "button_unit.h"
#include "chart_data_api.h"
#include "panel_codes.h"
#include "qv_timer.h"
#include "qvutility.h"
#include "text/text.h"
#include "text/xml_text.h"
#include "theme.h"
#include "ui/soft_check.h"
#include "ui/window.h"
#include "widget_support.h"

IMPLEMENT_QV_CONTENT(CCmdContent, QvContent)

std::map<int, std::vector<CCmdContent::buttoninfo>> CCmdContent::m_info;

namespace {

// The wait between a commodity change and the rebuild of the buttons. delaysetstockid stops the
// timer before it works, so a start leads to one rebuild and not to a repeating one.
constexpr unsigned kCmdDelayMs = 150;

// The text of a child element; false when the element is missing.
bool cmd_ChildText(const TiXmlElement& parent, const char* name, std::wstring& text) {
    const TiXmlElement* child = parent.FirstChildElement(name);
    if (child == nullptr) return false;
    const char* value = child->GetText();
    text = value ? string2wstring(value) : std::wstring();
    return true;
}

// A whole decimal number of the text; false for anything else.
bool cmd_ParseInt(const std::wstring& text, long long& value) {
    // At most 18 characters, sign included, so the sum below stays within a long long, which holds
    // any number of 18 digits.
    if (text.empty() || text.size() > 18) return false;
    std::size_t i = text[0] == L'-' ? 1 : 0;
    // A lone minus sign has no digits and is refused.
    if (i == text.size()) return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        v = v * 10 + (text[i] - L'0');
    }
    value = text[0] == L'-' ? -v : v;
    return true;
}

}  // namespace

CCmdContent::CCmdContent()
    : props_(std::make_unique<CCmdSerializeData>()), timer_(std::make_unique<QvTimer>(kCmdDelayMs)) {
    contentType = 9;
    // The callback holds a bare this, so the timer must not outlive the bar; the destructor stops
    // and frees it before the buttons go.
    timer_->connect([this] { delaysetstockid(); });
}

CCmdContent::~CCmdContent() {
    timer_->Stop();
    timer_.reset();
    buttons_.clear();
}

int CCmdContent::class_Of(int type_code) {
    if (type_code == 3 || type_code == 4 || type_code == 5 || type_code == 11) return 1;
    if (type_code == 14) return 3;
    return 2;
}

// Classes enter the table one by one, each when its whole list has been read. A missing file or a
// wrong root element leaves the table empty, and an error further down keeps the classes already
// entered.
void CCmdContent::init() {
    if (!m_info.empty()) return;
    const auto file = std::filesystem::path(CQvPathMgr::Instance().GetSysDataPath()) / "cmdinfo.xml";
    std::ifstream in(file, std::ios::binary);
    if (!in) return;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TiXmlDocument doc;
    const bool parsed = plat::xml::parse(doc, bytes, file.string(), TIXML_ENCODING_LEGACY);
    if (!parsed) plat::softFailure("command list", plat::xml::errorText(doc));
    const TiXmlElement* root = doc.RootElement();
    if (!parsed || root == nullptr || std::string(root->Value()) != "cmdconfig") return;
    for (const TiXmlElement* kind = root->FirstChildElement(); kind; kind = kind->NextSiblingElement()) {
        std::wstring name;
        // A kind without a classname ends the reading, while one whose classname is not a number
        // is merely skipped.
        if (!cmd_ChildText(*kind, "classname", name)) return;
        long long number = 0;
        if (!cmd_ParseInt(name, number)) continue;
        const TiXmlElement* list = kind->FirstChildElement("reification");
        if (list == nullptr) return;
        std::vector<buttoninfo> entries;
        for (const TiXmlElement* b = list->FirstChildElement(); b; b = b->NextSiblingElement()) {
            buttoninfo info;
            std::wstring id;
            long long cmdid = 0;
            // A button lacking its text or a numeric cmdid drops the whole class being read and
            // ends the reading, so no half list reaches the table.
            if (!cmd_ChildText(*b, "text", info.text) || !cmd_ChildText(*b, "cmdid", id) ||
                !cmd_ParseInt(id, cmdid))
                return;
            // The context is optional; without the element it stays empty.
            cmd_ChildText(*b, "cmdcontext", info.cmdcontext);
            info.cmdid = static_cast<int>(cmdid);
            entries.push_back(std::move(info));
        }
        // A class number that occurs twice keeps the later list.
        m_info[static_cast<int>(number)] = std::move(entries);
    }
}

// The pane holds the live border setting and props_ only carries it through the archive. It is
// copied in before the call when ArchiveType is nonzero, and copied back to the pane afterwards in
// both cases.
void CCmdContent::Serialize(QvSerialize& archive) {
    if (archive.ArchiveType() != 0) props_->DrawBorder = get_border();
    props_->QvContentData::Serialize(archive);
    set_border(props_->DrawBorder);
}

bool CCmdContent::Create(plat::Window* parent) {
    // The base class goes first because the measuring in calbuttonunitwidth does nothing while
    // parentWnd is null.
    QvContent::Create(parent);
    calbuttonunitwidth();
    init();
    return true;
}

void CCmdContent::calbuttonunitwidth() {
    if (parentWnd == nullptr) return;
    // Measured in the buttons' own font, so that four characters fit a button.
    font_ = qvtheme::font(L"CMD-WenBenZiTi");
    const plat::Size cell = widgets::text_Size(font_, L"滴");
    char_width_ = cell.cx;
    // GetFixedHeight adds 2 more, which is just the height setrect asks for: a cell 14 high gives
    // a button of 16 and a bar of 18.
    button_height_ = cell.cy + 2;
}

void CCmdContent::SetRect(plat::Rect r) {
    QvContent::SetRect(r);
    setrect();
}

// The unit's own default is the title font; it is replaced by the font calbuttonunitwidth
// measured, so that widths and drawing agree. Each unit carries the content type as its id, so ids
// do not tell buttons apart.
std::shared_ptr<CCmdButtonUnitDraw> CCmdContent::make_Unit(const std::wstring& text) const {
    auto unit = std::make_shared<CCmdButtonUnitDraw>(contentType, text, parentWnd);
    unit->set_Font(qvtheme::font(L"CMD-WenBenZiTi"));
    return unit;
}

// The old buttons go before the commodity is looked up, so an unknown commodity empties the bar.
// The result is the class even when the table has no entry for it, and 0 without a record.
int CCmdContent::createbuttons() {
    if (!is_Window()) return -1;
    if (!buttons_.empty()) {
        buttons_.clear();
        relayout_ = true;
    }
    const auto& fetch = chartDataApi().fetchCommodity;
    const auto record = fetch && goods.goods_id != 0 ? fetch(goods.goods_id) : nullptr;
    // Without a record the class is unknown: no buttons.
    if (!record) return 0;
    const int kind = class_Of(record->type);
    const auto entry = m_info.find(kind);
    if (entry == m_info.end()) return kind;
    for (const buttoninfo& b : entry->second) {
        // The button is a copy with its own unit; the table is shared by all bars and its units
        // stay null.
        buttoninfo copy = b;
        copy.unit = make_Unit(copy.text);
        buttons_.push_back(std::move(copy));
    }
    // New units have no position yet. relayout_ is set when old buttons were replaced or when
    // setrect last ran with none, and in both cases the row must be placed now.
    if (relayout_) setrect();
    return kind;
}

// Places the buttons in one row and collects the separators. If the bar is too low for a button it
// returns at once, leaving the positions, the separators and relayout_ as they were.
void CCmdContent::setrect() {
    const int h = button_height_;
    const int w = char_width_;
    if (rect.bottom - rect.top - h - 2 < 0) return;
    const int y = rect.top + (rect.bottom - rect.top) / 2 - h / 2;
    relayout_ = buttons_.empty();
    separators_.clear();
    const int n = static_cast<int>(buttons_.size());
    // The start is found by counting three characters and a gap of 10 for each button. Five
    // buttons at a character width of 12 start (36 + 10) * 5 / 2 = 115 left of the middle.
    int x = rect.left + (rect.right - rect.left) / 2 - (3 * w + 10) * n / 2;
    bool command_seen = false, web_seen = false;
    for (buttoninfo& b : buttons_) {
        x += 10;
        // A separator stands in the middle of the gap before the first main-view command and
        // before the first web page button.
        if ((b.cmdid == 2 && !command_seen) || (b.cmdid == 0 && !web_seen)) {
            separators_.push_back({x - 5, y + 4, x - 5, y + 13});
            (b.cmdid == 2 ? command_seen : web_seen) = true;
        }
        // A button is at most four characters wide; Draw shortens a longer caption with an
        // ellipsis. At width 12, six characters still give 4 * 12 + 2 = 50.
        const int chars = std::min<int>(static_cast<int>(b.text.size()), 4);
        b.unit->set_Rect({x, y, x + chars * w + 2, y + h});
        x = b.unit->rect.right;
    }
}

void CCmdContent::Paint(plat::Canvas* dc, const plat::Rect& clip) {
    if (dc == nullptr) return;
    QvContent::Paint(dc, clip);
    plat::Canvas* memory = paintDC.get();
    if (memory == nullptr) return;
    memory->save();
    PrepareDC(memory, rect);
    memory->fillRect(rect, IGetColor(L"BeiJingYanSe"));
    for (const buttoninfo& b : buttons_)
        if (b.unit) b.unit->Draw(*memory);
    draw_Border(memory, rect, IGetColor(L"BianKuangYanSe"));
    memory->restore();
    // The separator pictures are drawn straight on dc, so they have to come after this copy, which
    // would cover them.
    dc->drawImage(paintBitmap, rect.left, rect.top);
    if (separators_.empty()) return;
    static const plat::Image line = widgets::load_Picture("line-tab.png");
    if (line.isNull()) return;
    for (const plat::Rect& s : separators_)
        GdiplusPaintHelper(*dc, line, {s.left, s.top, s.right + 1, s.bottom});
}

void CCmdContent::start_Timer() {
    if (parentWnd != nullptr) timer_->Start(parentWnd);
}

bool CCmdContent::timer_Running() const { return timer_ && timer_->IsRunning(); }

// The commodity comes from the shared state and not from the argument. A passive bar does not
// follow it.
void CCmdContent::fetchgoodsdata(link_message_info) {
    if (props_->Passive) return;
    const QvShare& share = GetShare();
    goods.goods_id = share.goods_id;
    goods.block_id = share.block_id;
    start_Timer();
}

// A message lacking either the commodity or the block is dropped, so the bar keeps its current
// commodity.
void CCmdContent::RecvLinkInfo(const link_message_info& info) {
    if (info.goods_id == 0 || info.block_id == 0) return;
    goods = info;
    start_Timer();
}

// Takes the commodity id from lParam and keeps the block. The answer is -1 even for the handled
// code.
int CCmdContent::DealCustomizedMessage(int code, MSG_PARAM param) {
    if (code == UM_CMDCONTENT_SELECT) {
        goods.goods_id = static_cast<std::uint32_t>(param.lParam);
        start_Timer();
    }
    return -1;
}

int CCmdContent::DealStandardMessage(int code, WINDOWS_MSG msg) {
    const plat::Point p{msg.x, msg.y};
    switch (code) {
        case UM_LBUTTONDOWN: {
            // A press in a gap must not reach the units, because each would take it as a press
            // outside and the row would lose its active button.
            const bool inside = std::any_of(buttons_.begin(), buttons_.end(),
                                            [&](const buttoninfo& b) { return b.unit && b.unit->rect.contains(p); });
            if (!inside) return -1;
            bool taken = false;
            // No early exit: the units that were not hit need the press too, to clear their active
            // flags.
            for (const buttoninfo& b : buttons_)
                if (b.unit && b.unit->on_LButtonDown(p.x, p.y)) taken = true;
            if (taken && parentWnd) parentWnd->invalidate(rect, false);
            return taken ? 0 : -1;
        }
        case UM_LBUTTONUP:
            for (const buttoninfo& b : buttons_) {
                if (!b.unit || !b.unit->on_LButtonUp(p.x, p.y)) continue;
                // Set before the command runs, so a rebuild that follows finds this caption,
                // selects it again and does not run the command a second time.
                caption_ = b.text;
                const buttoninfo chosen = b;  // the command may rebuild the list
                processcmd(chosen);
                if (parentWnd) parentWnd->invalidate(rect, false);
                return 0;
            }
            return -1;
        case UM_MOUSEMOVE:
        case UM_MOUSELEAVE: {
            bool changed = false;
            for (const buttoninfo& b : buttons_) {
                if (!b.unit) continue;
                // The bar is repainted only if some unit's hover flag changed, not for each move.
                // Each unit gets the move so that the one just left drops its hover and its tip.
                const bool before = b.unit->hovered();
                b.unit->on_MouseMove(p.x, p.y);
                changed = changed || before != b.unit->hovered();
            }
            if (changed && parentWnd) parentWnd->invalidate(rect, false);
            return -1;
        }
        default: return -1;
    }
}
