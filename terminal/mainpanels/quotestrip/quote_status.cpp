/*
 * Shows a block's commodities as a strip of quote cells inside a host window; a click switches the
 * main tab to that commodity, and a resting mouse brings up its minute thumbnail. The data
 * service's callbacks only post UM_STAQUOTEDATACOMING to the host, and DealCustomizedMessage then
 * fetches, lays out and repaints. Items must be loaded before quotes are fetched, because the
 * titles asked for come from the first item, and SetRect has to follow, because cells get their
 * places only once items exist. Mouse handling, the hover timer and EndHover share the capture
 * flag, the hovered commodity and the thumbnail.
 */
#include "quote_status.h"

#include <algorithm>
#include <filesystem>

#include "minute_thumbnail_dlg.h"
#include "panel_codes.h"
#include "quotation/first_rows_paint.h"
#include "quote_status_item.h"
#include "quote_strip_data_api.h"
#include "quote_strip_layout.h"
#include "qv_timer.h"
#include "qvutility.h"
#include "terminal/shell/main_frame.h"
#include "ui/message.h"
#include "ui/window.h"

IMPLEMENT_QV_CONTENT(CQvQuote_Status, QvContent)

namespace {

// The main tab of the main window that holds the strip's host; null when
// the host is not inside the main window.
shell::MainTabController* quoteStripMainTab(plat::Window* host) {
    // The search starts at the host itself and ends at the first main frame above it. A click on a
    // strip outside a main frame gets null and changes nothing.
    for (plat::Window* w = host; w; w = w->parent())
        if (auto* frame = dynamic_cast<shell::CMainFrame*>(w)) return frame->GetTab();
    return nullptr;
}

}  // namespace

// Each entry of the data interface may be empty and is tested before use. The callbacks are
// registered before Create supplies a host; they post only while hostHandle_ is not 0.
CQvQuote_Status::CQvQuote_Status() {
    const QuoteStripDataApi& api = quoteStripDataApi();
    if (api.pullRegister)
        pull_ = api.pullRegister(DATATYPE_QUOTE, [this](const std::vector<std::uint32_t>& ids, eDataType_T,
                                                        eTimePeriod_T, int, std::uint64_t, std::uint64_t, int,
                                                        unsigned) { OnPullData(ids); });
    if (api.pushRegister)
        push_ = api.pushRegister(DATATYPE_QUOTE, [this](const std::vector<std::uint32_t>& ids, eDataType_T,
                                                        eTimePeriod_T, int, std::uint64_t, std::uint64_t, int,
                                                        unsigned) { OnPushData(ids); });
    // A market's new trading day dropped the old day's quotes: the strip
    // asks for the new day's at once rather than at the next arrival.
    if (api.eventNoticeRegister)
        notice_ = api.eventNoticeRegister([this](eEventNoticeType_T kind, int, const wchar_t*, const std::string&,
                                                 unsigned) {
            // The empty list is posted as commodity 0, which does no harm: the handler ignores the
            // parameters and fetches the whole strip.
            if (kind == NOTICE_MARKET_NEWDAY) OnPullData({});
        });
    hoverTimer_ = std::make_unique<QvTimer>(kHoverDelayMs);
    hoverTimer_->connect([this] { OnThumbnailTimer(); });
}

CQvQuote_Status::~CQvQuote_Status() {
    hoverTimer_.reset();
    thumbnail_.reset();
    if (captured_) plat::Window::releaseCapture();
    const QuoteStripDataApi& api = quoteStripDataApi();
    // Gives back the count LoadItems took for each item, so it has to run while items_ is still
    // filled.
    if (api.attendRelease)
        for (const auto& item : items_) api.attendRelease(item->commodity, DATATYPE_QUOTE, PERIOD_NONE);
    // Held to the end of the destructor, over the disconnects, the zeroed handle and the clearing
    // of the items.
    QuoteStripSignalLock lock;
    pull_.disconnect();
    push_.disconnect();
    notice_.disconnect();
    hostHandle_ = 0;
    items_.clear();
}

bool CQvQuote_Status::Create(plat::Window* host) {
    host_ = host;
    hostHandle_ = host ? host->handle() : 0;
    // The strip is made while the program starts, when the data service is
    // busy with its own start: the first board does not wait for its
    // quotes, which fill it right after.
    if (qvquote::FirstBoardAwaited())
        qvquote::AfterFirstRows([this, alive = std::weak_ptr<int>(lifetime_)] {
            // The strip may be destroyed before the first board is painted; the weak pointer to
            // lifetime_ has then expired and the members are not touched.
            if (!alive.expired()) FillItems();
        });
    else
        FillItems();
    hand_ = plat::Cursor::fromFile(std::filesystem::path(CQvPathMgr::Instance().GetSysDataPath()) / "Handle.cur");
    handLoaded_ = !hand_.isNull();
    // The minute thumbnail is made when the mouse first rests on an item,
    // not at the start: the board shows sooner.
    return true;
}

// SetRect is repeated with the remembered rectangle because a call made while there were no items
// only stored it.
void CQvQuote_Status::FillItems() {
    LoadItems();
    FetchQuotes(false);
    SetRect(given_);
    Repaint();
}

void CQvQuote_Status::LoadItems() {
    // Noted even when no list comes back, so the retry in DealCustomizedMessage is spaced from the
    // last attempt, not the last success.
    lastRead_ = std::chrono::steady_clock::now();
    const QuoteStripDataApi& api = quoteStripDataApi();
    const auto ids = api.fetchBlockCommodity ? api.fetchBlockCommodity({kBlock}) : nullptr;
    if (ids) ids_ = *ids;
    // Items follow the order of ids_; FetchQuotes relies on it when it matches answer rows to
    // items by position.
    for (std::uint32_t id : ids_) items_.push_back(std::make_unique<CQuoteStatusItem>(id));
    if (api.attendAddRef)
        for (const auto& item : items_) api.attendAddRef(item->commodity, DATATYPE_QUOTE, PERIOD_NONE);
}

void CQvQuote_Status::FetchQuotes(bool refresh) {
    if (items_.empty()) return;
    std::vector<stTitleDesc> titles;
    // The first item's titles stand for all items: column j of every row goes to cell j.
    for (const auto& [title, value] : items_.front()->cells) titles.push_back(stTitleDesc{static_cast<std::uint32_t>(title), 0});
    const QuoteStripDataApi& api = quoteStripDataApi();
    const auto answer = api.fetchTitleListData ? api.fetchTitleListData(titles, ids_, refresh) : nullptr;
    // A missing or empty answer leaves the values already shown.
    if (!answer || answer->rows.empty()) return;
    // Five rows for six items fill the first five and leave the sixth as it was; a null row
    // likewise keeps its item's values.
    const std::size_t rows = std::min(answer->rows.size(), items_.size());
    for (std::size_t i = 0; i < rows; ++i) {
        const auto& row = answer->rows[i];
        if (!row) continue;
        std::size_t j = 0;
        for (auto& [title, value] : items_[i]->cells) {
            if (j >= row->size()) break;
            value = (*row)[j++];
            if (value.text.empty()) value.text = L"--";
        }
    }
}

void CQvQuote_Status::SetRect(plat::Rect r) {
    given_ = r;
    if (items_.empty()) return;
    const std::vector<plat::Rect> cells = QuoteStripCellRects(items_.size(), items_.front()->GetWidth(), r);
    for (std::size_t i = 0; i < items_.size(); ++i) items_[i]->cell = cells[i];
    rect_ = r;
}

void CQvQuote_Status::Paint(plat::Canvas* dc, const plat::Rect& update) {
    if (!dc || update.intersect(rect_).isEmpty()) return;
    dc->save();
    dc->setClipRect(rect_);
    for (const auto& item : items_) item->Paint(*dc);
    dc->restore();
}

void CQvQuote_Status::fetchgoodsdata(link_message_info) { FetchQuotes(false); }

void CQvQuote_Status::Repaint() {
    // The window may be gone before the strip is, so its existence is checked as well as the
    // pointer.
    if (host_ && host_->exists()) host_->invalidate(rect_);
}

bool CQvQuote_Status::HoverTimerRunning() const { return hoverTimer_ && hoverTimer_->IsRunning(); }

// Does not release the mouse capture itself; callers do that first. Stopping the timer matters as
// much as hiding the thumbnail, which a pending tick would otherwise show after the mouse has
// left.
void CQvQuote_Status::EndHover() {
    Repaint();
    if (hoverTimer_) hoverTimer_->Stop();
    if (thumbnail_) thumbnail_->SetShowWindow(false);
    captured_ = false;
}

int CQvQuote_Status::DealStandardMessage(int code, WINDOWS_MSG msg) {
    const plat::Point p{msg.x, msg.y};
    switch (code) {
        case UM_LBUTTONUP:
            for (const auto& item : items_)
                if (item->cell.contains(p))
                    if (shell::MainTabController* tab = quoteStripMainTab(host_))
                        tab->ChangeStock(static_cast<int>(item->commodity), -1, -1, -1);
            return -1;
        case UM_MOUSEMOVE: {
            // The lowest four pixels do not count as hovering: with the strip from 0 to 24, a move
            // at y 21 ends the hover.
            const plat::Rect area{rect_.left, rect_.top, rect_.right, rect_.bottom - 4};
            if (area.contains(p)) {
                for (const auto& item : items_) {
                    if (!item->HitTest(p)) continue;
                    // Capture is taken once, on entry. It keeps moves coming after the mouse
                    // leaves the host, which is how the end of the hover is noticed below.
                    if (!captured_ && host_) {
                        host_->setCapture();
                        Repaint();
                    }
                    captured_ = true;
                    if (handLoaded_ && host_) host_->setCursor(hand_);
                    if (!thumbnail_) thumbnail_ = std::make_unique<CQvMinuteTimeThumbnailDlg>();
                    const plat::Point corner = host_ ? host_->clientToScreen(plat::Point{item->cell.left, item->cell.top})
                                                     : plat::Point{item->cell.left, item->cell.top};
                    hoveredId_ = item->commodity;
                    if (host_) hoverTimer_->Start(host_);
                    const plat::Rect box = thumbnail_->windowRect();
                    // The box sits above the item, 10 pixels to its left, and is pushed back at
                    // the host's right edge: corner 1200, width 300 and edge 1280 give 1190, then
                    // 980.
                    int x = corner.x - 10;
                    if (host_) {
                        const int hostRight = host_->clientToScreen(plat::Point{host_->clientRect().right, 0}).x;
                        if (x + box.width() > hostRight) x = hostRight - box.width();
                    }
                    thumbnail_->move(plat::Rect::fromSize(x, corner.y - box.height(), box.width(), box.height()));
                    return 0;
                }
            }
            if (captured_) {
                plat::Window::releaseCapture();
                EndHover();
            }
            return -1;
        }
        case UM_MOUSELEAVE:
            if (!captured_) return -1;
            plat::Window::releaseCapture();
            // The results are dropped; the call lets each item see that the mouse is no longer on
            // it.
            for (const auto& item : items_) item->HitTest(plat::Point{-1, -1});
            EndHover();
            return -1;
        default: return -1;
    }
}

void CQvQuote_Status::OnThumbnailTimer() {
    if (thumbnail_) {
        // The commodity is handed over before the window shows, so the previous item's chart does
        // not appear first. Stopping the timer afterwards makes it fire once per rest.
        thumbnail_->RecvLinkInfo(link_message_info{hoveredId_, 0});
        thumbnail_->SetShowWindow(true);
    }
    if (hoverTimer_) hoverTimer_->Stop();
}

void CQvQuote_Status::OnPullData(const std::vector<std::uint32_t>& ids) {
    // The handle is read once, so the test and the post use the same value. Posting leaves the
    // fetching and painting to the host's message handling.
    if (const plat::Handle host = hostHandle_)
        plat::post(host, UM_STAQUOTEDATACOMING, 0, static_cast<plat::LParam>(ids.empty() ? 0 : ids.front()));
}

void CQvQuote_Status::OnPushData(const std::vector<std::uint32_t>& ids) {
    if (const plat::Handle host = hostHandle_)
        plat::post(host, UM_STAQUOTEDATACOMING, 1, static_cast<plat::LParam>(ids.empty() ? 0 : ids.front()));
}

int CQvQuote_Status::DealCustomizedMessage(int code, MSG_PARAM) {
    if (code == UM_STAQUOTEDATACOMING) {
        // An empty strip tries its list again, at most once a second: notices 0.3 and 0.7 seconds
        // after a read are passed over, one at 1.2 seconds reloads.
        if (items_.empty() && std::chrono::steady_clock::now() - lastRead_ >= std::chrono::seconds(1)) LoadItems();
        FetchQuotes(true);
        SetRect(given_);
        Repaint();
    }
    return -1;
}
