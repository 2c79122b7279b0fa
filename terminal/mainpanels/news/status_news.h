#pragma once
// QvStatusNews: the news line in the first pane of the main frame's status
// bar. Two headlines side by side on a skinned band, the next pair every
// 6 seconds; a click opens the headline's page in the main view's web
// pop-up (UM_OPENPAGE with "<address>#财经"). Only http and https
// addresses open.
//
// The headlines come from NewsFetcher's worker thread, started once the
// first board is painted (qvquote::AfterFirstRows), which replaces the
// three groups under the lock and asks the UI thread to repaint; the first
// group bounds the rotation but is never shown.
//
// Threads: everything but the delivery runs on the UI thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "content_factory.h"
#include "news_fragment.h"
#include "qvcontent.h"
#include "ui/cursor.h"
#include "ui/font.h"

namespace newsbox {
class NewsFetcher;

// The source of the line's rotation ticks: by default a QvTimer on the
// host window; tests install a clock of their own.
class NewsTicker {
public:
    virtual ~NewsTicker() = default;
    virtual void start(plat::Window* host, unsigned periodMs, std::function<void()> tick) = 0;
    virtual void stop() = 0;
};
using NewsTickerFactory = std::function<std::unique_ptr<NewsTicker>()>;
}  // namespace newsbox

class QvStatusNews : public QvContent {
public:
    DECLARE_QV_CONTENT(QvStatusNews)
    static constexpr unsigned kRotatePeriodMs = 6000;

    QvStatusNews();
    ~QvStatusNews() override;

    bool Create(plat::Window* parent) override;
    void SetRect(plat::Rect r) override;
    void Paint(plat::Canvas* dc, const plat::Rect& clip) override;
    int DealStandardMessage(int code, WINDOWS_MSG msg) override;

    void OnRotateTimer();
    void SetNews(newsbox::NewsGroups groups);

    // The two titles shown now (second and third group at the index), none
    // while the index is not valid for every group.
    std::optional<std::pair<std::wstring, std::wstring>> ShownTitles() const;
    const plat::Rect& LeftBox() const { return leftBox_; }
    const plat::Rect& RightBox() const { return rightBox_; }
    // The worker's finished fetches.
    int FetchPasses() const;

    // The ticker of the contents made from now on (empty: the default).
    static void SetTickerFactory(newsbox::NewsTickerFactory factory);

private:
    struct Shared;
    bool IndexValid() const;  // lock held
    void Repaint();
    // Starts the worker that fetches the headlines.
    void StartFetching();

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<newsbox::NewsTicker> ticker_;
    std::unique_ptr<newsbox::NewsFetcher> fetcher_;
    plat::Font font_;
    plat::Rect leftBox_, rightBox_;
    plat::Cursor hand_;
    plat::Image left_, centre_, right_;
    int hover_ = -1;  // 0 left box, 1 right box
};
