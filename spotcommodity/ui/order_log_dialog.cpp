/*
 * Shows the progress of a quick order run and connects it to the facade, a window timer and the
 * result store. After createHidden, the caller loads the lines and calls start; from then on
 * result and WM_TIMER feed run_, and showLog copies its log into the box. The button hides the
 * window instead of destroying it, so the same dialog serves the next run.
 */
#include "ui/order_log_dialog.h"

#include "facade/spot_trade_mgr.h"
#include "platform/ui/message.h"
#include "protocol/operation_table.h"
#include "store/query_result.h"
#include "ui/dialog_descriptions.h"
#include "ui/spot_look.h"

namespace {
constexpr int kLog = 3027;
constexpr int kButton = 3013;
// Fractions are cut: 307 x 147 dialog units give 460 x 220 pixels (460.5 and 220.5 before
// cutting).
constexpr plat::Size kSize = spot::dialogPixels(3047);
}  // namespace

CShowOrderLog_Dlg::CShowOrderLog_Dlg(CSpotTrade_Mgr* facade)
    : facade_(facade), run_([this] {
          spot::QuickOrderHost host;
          host.place = [this](const ordersubmit& order) {
              if (facade_) facade_->open_Order(&order);
          };
          // Without a facade a cancel reports false, a price is 0.0 and an order is dropped.
          host.cancel = [this](std::int64_t id) { return facade_ && facade_->cancel_Order(id); };
          host.price = [this](const std::wstring& code, unsigned which) {
              return facade_ ? facade_->get_priceBycode(code, which) : 0.0;
          };
          host.startTimer = [this](int ms) { setTimer(kUnfilledTimer, static_cast<unsigned>(ms)); };
          host.stopTimer = [this] { killTimer(kUnfilledTimer); };
          host.now = [] { return std::chrono::system_clock::now(); };
          return host;
      }()) {}

// Destroys the window while run_ and the controls still exist, since WM_DESTROY is handled by this
// class.
CShowOrderLog_Dlg::~CShowOrderLog_Dlg() { destroy(); }

bool CShowOrderLog_Dlg::createHidden(plat::Window* owner) {
    return createModeless(owner, plat::Rect::fromSize(0, 0, kSize.cx, kSize.cy), L"",
                          plat::ws::Popup | plat::ws::Frameless);
}

bool CShowOrderLog_Dlg::onInitDialog() {
    log_.create(*this, kLog, {4, 4, kSize.cx - 2, kSize.cy - 30}, plat::ES_MULTILINE | plat::ES_READONLY);
    log_.setFont(spot::look::uiFont());
    button_.create(*this, kButton, {(kSize.cx - 80) / 2, kSize.cy - 27, (kSize.cx + 80) / 2, kSize.cy - 3});
    button_.setFont(spot::look::uiFont());
    button_.setText(L"终止");
    return true;
}

void CShowOrderLog_Dlg::load(const std::vector<spot::stTradeOrder>& lines) { run_.load(lines); }

void CShowOrderLog_Dlg::start(int mode, const plat::Rect& strip) {
    // With no lines left to work on, the window does not even appear.
    if (run_.linesLeft() == 0) return;
    // Only the strip's top left corner is used; an empty strip leaves the window where it was.
    if (!strip.isEmpty()) move(plat::Rect::fromSize(strip.left, strip.top, kSize.cx, kSize.cy));
    show(plat::ShowCommand::Show);
    my_order_queryOutput orders;
    // The run starts from the week's orders as stored now; later answers reach it through result.
    QueryResult::instance()->get_orders_week(orders);
    button_.setText(L"终止");
    run_.start(mode, orders);
    showLog();
}

void CShowOrderLog_Dlg::result(int kind) {
    // Once the button has hidden the window, late answers no longer reach the run.
    if (!exists() || !isVisible()) return;
    QueryResult* store = QueryResult::instance();
    switch (kind) {
    case kMyWeekOrderQuery: {
        my_order_queryOutput orders;
        store->get_orders_week(orders);
        run_.onWeekOrders(orders);
        break;
    }
    case kSysTimeQuery: {
        sys_time_queryOutput time;
        store->get_time(time);
        run_.onServerTime(time);
        break;
    }
    case kOrderCancel: {
        ResultHeader cancel;
        store->get_cancel(cancel);
        run_.onCancel(cancel);
        break;
    }
    // Other kinds return here, so the log is not rewritten and its scroll position stays.
    default: return;
    }
    // The same button stops a run and closes a finished one; start sets the first caption again.
    if (run_.finished()) button_.setText(L"确定");
    showLog();
}

void CShowOrderLog_Dlg::showLog() {
    log_.setText(run_.log());
    const int end = static_cast<int>(run_.log().size());
    log_.setSel(end, end);  // scrolled to the last entry
}

void CShowOrderLog_Dlg::onButton() {
    run_.onButton();
    log_.setText(L"");
    hide();
}

void CShowOrderLog_Dlg::layout() {
    const plat::Rect c = clientRect();
    // A size message can come before the controls exist or with an empty client area.
    if (c.isEmpty() || !log_.exists() || !button_.exists()) return;
    const plat::Rect edit = log_.geometryInParent();
    log_.move({edit.left, edit.top, c.right - 2, c.bottom - 30});
    const int width = button_.geometryInParent().width();
    // Centred at its own width: 80 pixels in a client area of 460 run from 190 to 270.
    button_.move({(c.width() - width) / 2, c.bottom - 27, (c.width() + width) / 2, c.bottom - 3});
}

plat::LResult CShowOrderLog_Dlg::handleMessage(plat::Message& m) {
    switch (m.id) {
    case plat::WM_PAINT: {
        plat::Canvas& c = *paintCanvas();
        c.fillRect(clientRect(), spot::look::kPanel);
        c.frameRect(clientRect(), spot::look::kFrame);
        return 0;
    }
    case plat::WM_SIZE: layout(); return 0;
    case plat::WM_TIMER:
        if (m.wparam == kUnfilledTimer) run_.onTimer();
        showLog();
        return 0;
    // Stops the timer, then breaks so that the base class still handles the destruction.
    case plat::WM_DESTROY: killTimer(kUnfilledTimer); break;
    case plat::WM_COMMAND:
        if (plat::loWord(m.wparam) == kButton && plat::hiWord(m.wparam) == plat::BN_CLICKED) {
            onButton();
            return 0;
        }
        break;
    default: break;
    }
    return Dialog::handleMessage(m);
}
