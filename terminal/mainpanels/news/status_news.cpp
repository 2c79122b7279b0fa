/*
 * Shows two headlines side by side in the status bar, rotates them on a timer and opens the one
 * clicked. A NewsFetcher on its own thread replaces the groups in Shared and posts a repaint; the
 * timer, painting and mouse handling read them under the same lock. One index serves all the
 * groups, and IndexValid decides whether there is anything to show. The callbacks that may outlive
 * the content hold Shared weakly and reach the content through its owner pointer, on the UI
 * thread.
 */
#include "status_news.h"

#include <filesystem>
#include <mutex>

#include "news_fetcher.h"
#include "news_hosts.h"
#include "owned_messages.h"
#include "panel_codes.h"
#include "quotation/first_rows_paint.h"
#include "qv_timer.h"
#include "qvutility.h"
#include "shell_ids.h"
#include "talvor_view.h"
#include "text/text.h"
#include "theme.h"
#include "ui/application.h"
#include "ui/message_ids.h"
#include "ui/window.h"

IMPLEMENT_QV_CONTENT(QvStatusNews, QvContent)

namespace {

constexpr const wchar_t* kNewsPopupWord = L"财经";

class NewsTimerTicker : public newsbox::NewsTicker {
public:
    // The callback is connected before the timer starts, so no tick goes without one. A second
    // start replaces the timer.
    void start(plat::Window* host, unsigned periodMs, std::function<void()> tick) override {
        timer_ = std::make_unique<QvTimer>(periodMs);
        timer_->connect(std::move(tick));
        timer_->Start(host);
    }
    void stop() override {
        if (timer_) timer_->Stop();
    }

private:
    std::unique_ptr<QvTimer> timer_;
};

// Empty unless SetTickerFactory was called; the constructor then falls back to NewsTimerTicker. A
// factory set later does not affect contents already made.
newsbox::NewsTickerFactory& newsTickerFactory() {
    static newsbox::NewsTickerFactory factory;
    return factory;
}

// Right and bottom edges lie outside, so a point on a box's right edge is no hit.
bool newsInBox(const plat::Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

// What the worker and the UI thread share. `owner` is read and cleared on
// the UI thread only.
struct QvStatusNews::Shared {
    mutable std::mutex lock;
    newsbox::NewsGroups groups;
    std::size_t index = 0;
    QvStatusNews* owner = nullptr;
};

QvStatusNews::QvStatusNews() : shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
    font_ = qvtheme::font(L"STAQ-WenBenZiTi");
    ticker_ = newsTickerFactory() ? newsTickerFactory()() : std::make_unique<NewsTimerTicker>();
}

QvStatusNews::~QvStatusNews() {
    // The ticker's callback holds this, so it is stopped before anything else goes. Resetting the
    // fetcher joins its thread, after which no new repaint is posted; those already queued find
    // owner null.
    if (ticker_) ticker_->stop();
    // The worker ends at once, even in the middle of a transfer.
    fetcher_.reset();
    shared_->owner = nullptr;
}

void QvStatusNews::SetTickerFactory(newsbox::NewsTickerFactory factory) { newsTickerFactory() = std::move(factory); }

bool QvStatusNews::Create(plat::Window* parent) {
    QvContent::Create(parent);
    ticker_->start(parent, kRotatePeriodMs, [this] { OnRotateTimer(); });
    // The first fetch loads the transfer library, which the start's first
    // board does not wait for.
    std::weak_ptr<Shared> weak = shared_;
    // The content may be gone by the time this runs, so the callback holds Shared weakly and
    // checks owner instead of capturing this.
    qvquote::AfterFirstRows([weak] {
        if (const std::shared_ptr<Shared> s = weak.lock(); s && s->owner) s->owner->StartFetching();
    });
    const std::filesystem::path sys = CQvPathMgr::Instance().GetSysDataPath();
    hand_ = plat::Cursor::fromFile(sys / "Handle.cur");
    if (hand_.isNull()) hand_ = plat::Cursor::standard(plat::IDC_HAND);
    left_ = plat::Image::load(sys / "pic" / "new-bg-l.png");
    centre_ = plat::Image::load(sys / "pic" / "new-bg-c.png");
    right_ = plat::Image::load(sys / "pic" / "new-bg-r.png");
    return true;
}

void QvStatusNews::StartFetching() {
    std::weak_ptr<Shared> weak = shared_;
    fetcher_ = std::make_unique<newsbox::NewsFetcher>(
        plat::text::toUtf8(newsbox::newsFragmentAddress()), [weak](newsbox::NewsGroups groups) {
            const std::shared_ptr<Shared> shared = weak.lock();
            if (!shared) return;
            {
                std::lock_guard<std::mutex> guard(shared->lock);
                // The index stays as it is. If it no longer fits the new groups, Paint draws
                // nothing until the next tick sets it back to 0.
                shared->groups = std::move(groups);
            }
            // The worker never touches windows: the UI thread repaints.
            plat::Application::postTask([weak] {
                if (const std::shared_ptr<Shared> s = weak.lock(); s && s->owner) s->owner->Repaint();
            });
        });
}

void QvStatusNews::SetRect(plat::Rect r) {
    QvContent::SetRect(r);
    // Two equal boxes with 10 pixels before, between and after them: a width of 330 gives h = 150,
    // so the boxes run from 10 to 160 and from 170 to 320.
    const int h = (r.width() - 30) / 2;
    leftBox_ = plat::Rect{rect.left + 10, rect.top, rect.left + 10 + h, rect.bottom};
    rightBox_ = plat::Rect{rect.left + 20 + h, rect.top, rect.left + 20 + 2 * h, rect.bottom};
}

// The caller must hold the lock; taking it here as well would deadlock. Each group needs an entry
// at the index, so the shortest one sets the length of the round, and one empty group means
// nothing is shown.
bool QvStatusNews::IndexValid() const {
    for (const newsbox::NewsGroup& g : shared_->groups)
        if (shared_->index >= g.size()) return false;
    return true;
}

void QvStatusNews::OnRotateTimer() {
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        // With groups of 3, 2 and 3 links the index goes 0, 1, 0: at 2 the second group has no
        // entry.
        ++shared_->index;
        if (!IndexValid()) shared_->index = 0;
    }
    Repaint();
}

// Does not repaint; the new titles appear with the next paint.
void QvStatusNews::SetNews(newsbox::NewsGroups groups) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->groups = std::move(groups);
}

// Empty in the same case in which Paint draws nothing. The titles are copied, so they stay valid
// after the lock is released.
std::optional<std::pair<std::wstring, std::wstring>> QvStatusNews::ShownTitles() const {
    std::lock_guard<std::mutex> guard(shared_->lock);
    if (!IndexValid()) return std::nullopt;
    return std::make_pair(shared_->groups[1][shared_->index].title, shared_->groups[2][shared_->index].title);
}

int QvStatusNews::FetchPasses() const { return fetcher_ ? fetcher_->passes() : 0; }

void QvStatusNews::Repaint() {
    if (parentWnd && parentWnd->exists()) parentWnd->invalidate(rect);
}

void QvStatusNews::Paint(plat::Canvas* dc, const plat::Rect&) {
    if (!dc) return;
    // Held to the end, so the worker cannot swap the groups between the check and the drawing of
    // the titles.
    std::lock_guard<std::mutex> guard(shared_->lock);
    if (!IndexValid()) return;
    const int l = rect.left + 5, r = rect.right - 5;
    // A missing cap counts as width 0 and the middle fills its place. With rect from 0 to 330 and
    // caps of 6, the middle runs from 11 to 319.
    const int capLeft = left_.isNull() ? 0 : left_.width();
    const int capRight = right_.isNull() ? 0 : right_.width();
    if (!left_.isNull()) dc->drawImage(left_, l, rect.top);
    if (!right_.isNull()) dc->drawImage(right_, r - capRight, rect.top);
    if (!centre_.isNull() && r - capRight > l + capLeft)
        dc->drawImage(centre_, plat::Rect{l + capLeft, rect.top, r - capRight, rect.top + centre_.height()});
    dc->save();
    dc->setFont(font_);
    dc->setBkMode(plat::BkMode::Transparent);
    const plat::Color text = IGetColor(L"STAQ-WenBenYanSe");
    const plat::Color hover = IGetColor(L"STAQ-WenBenHoveYanSe");
    constexpr unsigned flags = plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_WORD_ELLIPSIS | plat::DT_NOPREFIX;
    // hover_ is 0 for the left box, 1 for the right and -1 for neither.
    dc->setTextColor(hover_ == 0 ? hover : text);
    dc->drawText(shared_->groups[1][shared_->index].title, leftBox_, flags);
    dc->setTextColor(hover_ == 1 ? hover : text);
    dc->drawText(shared_->groups[2][shared_->index].title, rightBox_, flags);
    dc->restore();
}

// Gives 0 when the pointer is over a headline that can be opened, and -1 otherwise. The address is
// copied under the lock and used after it, so no window call is made while the worker might be
// waiting.
int QvStatusNews::DealStandardMessage(int code, WINDOWS_MSG msg) {
    if (code == UM_MOUSELEAVE) {
        if (hover_ != -1) {
            hover_ = -1;
            Repaint();
        }
        return -1;
    }
    if (code != UM_MOUSEMOVE && code != UM_LBUTTONUP) return -1;
    std::wstring url;
    int box = -1;
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        if (IndexValid()) {
            if (newsInBox(leftBox_, msg.x, msg.y)) box = 0;
            else if (newsInBox(rightBox_, msg.x, msg.y)) box = 1;
            // The boxes show groups 1 and 2, hence box + 1; group 0 has no box here.
            if (box != -1) url = shared_->groups[box + 1][shared_->index].url;
        }
    }
    // Only web pages open: a headline with any other address is shown but
    // is no link.
    if (box != -1 && !newsbox::isNewsWebAddress(url)) box = -1;
    if (code == UM_MOUSEMOVE) {
        // Repaints only when the pointer enters or leaves a link, not on each move within one.
        if (box != hover_) {
            hover_ = box;
            Repaint();
        }
        if (box == -1) return -1;
        if (parentWnd && !hand_.isNull()) parentWnd->setCursor(hand_);
        return 0;
    }
    if (box == -1) return -1;
    // The address goes out with "#" and the word from kNewsPopupWord at its end. Without a view
    // nothing is posted, yet the click still counts as handled.
    if (shell::CTalvorView* view = shell::CTalvorView::Instance())
        qvpanel::PostOwnedText(view->handle(), shell::UM_OPENPAGE, url + L"#" + kNewsPopupWord);
    return 0;
}
