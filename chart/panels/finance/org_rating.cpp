/*
 * Shows institutional ratings on a K-line and keeps them in step with its goods and bars. The
 * graph starts a fetch when the source's goods change; the arrival message comes back through
 * take_Data, which makes the data object fire its load signal. The view then parses the text and
 * maps each date to a bar index, and on later bar changes only maps again. Painting and hit
 * testing work out the arrow places afresh from the bars shown at that moment, so no pixel
 * position is stored. Mouse moves turn a hit into the rows of the floating window.
 */
#include "org_rating.h"

#include <ctime>

#include "financial_data.h"
#include "graphs.h"
#include "inspect_wnd_draw.h"
#include "k_data.h"
#include "k_view.h"
#include "kline_block.h"
#include "ui/canvas.h"
#include "ui/theme.h"
#include "ui/window.h"

namespace {

// Red is the lowest byte, so 0x0000FF is the red of the buy arrows.
constexpr plat::Color kRatingBuyArrow = 0x0000FF;
constexpr plat::Color kRatingSellArrow = 0x00FF00;
constexpr std::size_t kRatingNameWidth = 8;

// One configuration built on first use and alive until the program ends, so the windows made with
// it may refer to it for as long as they live.
const InspectConfig& ratingInspectConfig() {
    static const InspectConfig config;
    return config;
}

}  // namespace

COrgRating_View::COrgRating_View(CFinancial_Data* data, CK_ViewCore* kview)
    : CBasic_View<CFinancial_Data>(data), axis_font_(qvtheme::font(L"ZuoBiaoKeDuZiTi")), kview_(kview) {
    if (data != nullptr) load_connection_ = data->connect_LoadSignal([this](bool reload) { on_DataLoaded(reload); });
}

COrgRating_View::~COrgRating_View() { load_connection_.disconnect(); }

void COrgRating_View::on_DataLoaded(bool reload) {
    // A new document has come: dropping the flag forces a parse, while a plain bar change with
    // parsed dates goes straight to the mapping.
    if (reload) parsed_ = false;
    if (parsed_) {
        map_Dates();
    } else if (parse_Ratings()) {
        map_Dates();
    }
}

bool COrgRating_View::parse_Ratings() {
    // Cleared before the checks, so the arrows of the former goods vanish even when there is no
    // new text. parsed_ then stays false, and the next signal tries again.
    dates_.clear();
    if (data_ == nullptr) return false;
    const std::string text = data_->get_XmlText();
    if (text.empty()) return false;
    try {
        read_Ratings(text, dates_);
    } catch (const std::exception&) {
        return false;
    }
    parsed_ = true;
    return true;
}

bool COrgRating_View::map_Dates() { return data_ != nullptr && map_RatingDates(dates_, data_->get_Bars()); }

int COrgRating_View::hit_Test(plat::Point p, const stRatingDate** hit, eRatingSide* side) const {
    // Answers -1 without a K-line view, data or shown bars. The indexes in dates_ count from the
    // start of the data, hence the first shown index is passed along.
    if (kview_ == nullptr || data_ == nullptr || kview_->get_Bars().empty()) return -1;
    return hit_RatingArrow(dates_, data_->get_FirstIndex(), kview_->get_Bars(), kview_->body, kview_->gap, rect.left, p,
                           hit, side);
}

void COrgRating_View::Paint(plat::Canvas& dc) {
    if (dates_.empty() || kview_ == nullptr || data_ == nullptr || kview_->get_Bars().empty()) return;
    const plat::Color rise = IGetColor(L"ShangZhangYanSe"), fall = IGetColor(L"XiaDieYanSe");
    dc.save();
    dc.intersectClipRect(rect);
    dc.setFont(axis_font_);
    dc.setBkMode(plat::BkMode::Transparent);
    const int first = data_->get_FirstIndex();
    // DT_NOCLIP lets a count of several digits run past the narrow width of a candle body.
    constexpr unsigned kCountFlags = plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOCLIP;
    for (const auto& date : dates_) {
        stRatingSpot spot;
        // Dates whose bar is scrolled out of view, or that match no shown bar, are passed over.
        if (!rating_Spot(date, first, kview_->get_Bars(), kview_->body, kview_->gap, rect.left, spot)) continue;
        if (!date.buy.empty()) {
            // With y_low at 300 the marker box is 320 to 340, the arrow reaches from 324 to 352,
            // and the count stands from 352 to 372.
            const int bottom =
                draw_Marker(dc, {spot.left, spot.y_low + 20, spot.right, spot.y_low + 40}, true, kRatingBuyArrow);
            dc.setTextColor(rise);
            dc.drawText(std::to_wstring(date.buy.size()), plat::Rect{spot.left, bottom, spot.right, bottom + 20},
                        kCountFlags);
        }
        if (!date.sell.empty()) {
            // Mirrored above the bar: with y_high at 200 the arrow reaches from 176 up to 148, and
            // the count stands from 128 to 148.
            const int top =
                draw_Marker(dc, {spot.left, spot.y_high - 40, spot.right, spot.y_high - 20}, false, kRatingSellArrow);
            dc.setTextColor(fall);
            dc.drawText(std::to_wstring(date.sell.size()), plat::Rect{spot.left, top - 20, spot.right, top},
                        kCountFlags);
        }
    }
    dc.restore();
}

std::vector<stInspectRow> rating_Rows(const stRatingDate& date, eRatingSide side) {
    std::vector<stInspectRow> rows;
    wchar_t day[32] = L"";
    const std::time_t t = static_cast<std::time_t>(date.date);
    std::tm tm{};
    // The day is shown in local time; if the conversion fails, day stays the empty string and the
    // row is still added.
    if (localtime_r(&t, &tm) != nullptr) std::wcsftime(day, std::size(day), L"%Y/%m/%d", &tm);
    rows.push_back({L"ShiJian", L"", 0, day, IGetColor(L"K-ChaJiaKuangBiaoTiWenBenSe")});
    const bool buy = side == eRatingSide::Buy;
    const plat::Color colour = IGetColor(buy ? L"ShangZhangYanSe" : L"XiaDieYanSe");
    for (const auto& rating : buy ? date.buy : date.sell) {
        // A name of 5 characters gets 3 blanks to make 8; one of 8 or more gets a single blank.
        std::wstring name = rating.institution_name;
        // Long names keep one blank before the change, so the two stay apart.
        name.append(name.size() < kRatingNameWidth ? kRatingNameWidth - name.size() : 1, L' ');
        rows.push_back({L"", name + rating.change, 0, rating.grade, colour});
    }
    return rows;
}

COrgRating_Graph::COrgRating_Graph() = default;

COrgRating_Graph::~COrgRating_Graph() {
    // The order matters: the source's slot captures this and uses data_, and the view holds a
    // plain pointer to the data object, so the data goes last.
    source_connection_.disconnect();
    window_.reset();
    view_.reset();
    data_.reset();
}

void COrgRating_Graph::init_Graph(plat::Window* host, CK_Data* source, CK_ViewCore* kview) {
    host_ = host;
    source_ = source;
    // Made before the view, which takes the plain pointer and connects to its load signal, and
    // before the source's slot, which uses data_ unchecked.
    data_ = std::make_unique<CFinancial_Data>(host, source);
    view_ = std::make_unique<COrgRating_View>(data_.get(), kview);
    if (source != nullptr) source_connection_ = source->connect_DataSignal([this](int code) { on_SourceChanged(code); });
}

bool COrgRating_Graph::fetch() { return data_ && data_->fetch_Data(kFinanceRatings); }

// Compares the source's goods with those of the last fetch, so repeated signals for the same goods
// start no download; an id of 0 starts none either.
void COrgRating_Graph::on_SourceChanged(int) {
    // A new goods on the K-line: its own ratings, not the last goods' ones.
    if (source_ != nullptr && source_->get_StockId() != 0 && source_->get_StockId() != data_->fetched_goods()) fetch();
}

void COrgRating_Graph::set_Rect(const plat::Rect& rect) {
    // Kept besides the view's own copy, because take_Data needs it to repaint just this area.
    rect_ = rect;
    if (view_) view_->set_Rect(rect.left, rect.top, rect.right, rect.bottom);
}

void COrgRating_Graph::Paint(plat::Canvas& dc, const plat::Rect&) {
    if (view_) view_->Paint(dc);
}

void COrgRating_Graph::take_Data(std::intptr_t wparam) {
    // The message carries a request id; take_Arrival fires the load signal only if the id is this
    // data object's own, so answers for others change nothing here.
    if (data_) data_->take_Arrival(wparam);
    if (host_ != nullptr) host_->invalidate(rect_);
}

bool COrgRating_Graph::on_MouseMove(int x, int y) {
    if (!view_) return false;
    // The window is made on the first mouse move with a host, not in init_Graph, so a graph never
    // pointed at creates none.
    if (!window_ && host_ != nullptr) {
        window_ = std::make_unique<CInspectWndDraw>(ratingInspectConfig());
        window_->layout = CInspectWndDraw::FloatingRating;
        window_->Create(host_);
    }
    const stRatingDate* hit = nullptr;
    eRatingSide side = eRatingSide::Buy;
    const int i = view_->hit_Test({x, y}, &hit, &side);
    if (i >= 0) {
        // While the pointer rests on one arrow the index stays the same, so the window is not
        // filled and placed again on each move.
        if (i != last_hit_ && window_) {
            window_->hide();
            window_->rows() = rating_Rows(*hit, side);
            window_->show_At(x, y);
        }
        last_hit_ = i;
        return true;
    }
    if (window_ && window_->isVisible()) window_->hide();
    // Forgetting the last hit lets the window open again when the pointer returns to the same
    // arrow.
    last_hit_ = -1;
    return false;
}

void register_RatingGraph() {
    // Works on a copy of the current hooks and changes one entry, so hooks installed earlier
    // survive.
    KlineBlockHooks hooks = kline_BlockHooks();
    hooks.create_RatingGraph = [](CK_Block& block) -> std::unique_ptr<CKlineRatingGraph> {
        CK_GraphCore* main = block.main_graph();
        if (main == nullptr || main->data() == nullptr) return nullptr;
        auto graph = std::make_unique<COrgRating_Graph>();
        graph->init_Graph(main->data()->host(), main->data(), main->view());
        // A block without goods yet starts no fetch; the graph's source slot does it once a goods
        // id appears.
        if (block.stock_id != 0) graph->fetch();
        return graph;
    };
    set_KlineBlockHooks(std::move(hooks));
}
