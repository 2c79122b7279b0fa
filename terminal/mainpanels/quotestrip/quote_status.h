#pragma once
// CQvQuote_Status: the status bar's quote strip. One cell per commodity of
// the first custom-stock group (0xFFFD0001, read at Create) with its name,
// latest price and change, following the data service's quote data. A group
// still empty then (its user not yet known to the data service) is read
// again as quotes arrive, at most once a second, until it has members.
// Resting the pointer on a cell for 100 ms shows the commodity's minute
// thumbnail above the cell; a click makes it the main tab's commodity.
//
// Threads: the two data slots run on the data service's callback thread
// and only post UM_STAQUOTEDATACOMING to the host window; everything else
// runs on the UI thread. The slots are disconnected under the data
// service's signal lock, so none runs into a half-destroyed strip.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "content_factory.h"
#include "qvcontent.h"
#include "ui/cursor.h"

class CQuoteStatusItem;
class CQvMinuteTimeThumbnailDlg;
class QvTimer;

class CQvQuote_Status : public QvContent {
public:
    DECLARE_QV_CONTENT(CQvQuote_Status)

    static constexpr std::uint32_t kBlock = 0xFFFD0001u;
    static constexpr int UM_STAQUOTEDATACOMING = 45429;
    static constexpr unsigned kHoverDelayMs = 100;

    CQvQuote_Status();
    ~CQvQuote_Status() override;

    bool Create(plat::Window* host) override;
    void SetRect(plat::Rect r) override;
    void Paint(plat::Canvas* dc, const plat::Rect& update) override;
    void fetchgoodsdata(link_message_info info) override;
    int DealStandardMessage(int code, WINDOWS_MSG msg) override;
    int DealCustomizedMessage(int code, MSG_PARAM param) override;

    void FetchQuotes(bool refresh);
    void OnPullData(const std::vector<std::uint32_t>& ids);
    void OnPushData(const std::vector<std::uint32_t>& ids);
    void OnThumbnailTimer();

    const std::vector<std::unique_ptr<CQuoteStatusItem>>& Items() const { return items_; }
    CQvMinuteTimeThumbnailDlg* Thumbnail() const { return thumbnail_.get(); }
    bool Captured() const { return captured_; }
    std::uint32_t HoveredCommodity() const { return hoveredId_; }
    bool HoverTimerRunning() const;
    const plat::Rect& StripRect() const { return rect_; }

private:
    void EndHover();
    void Repaint();
    // Reads the group, makes its items and subscribes them.
    void LoadItems();
    // Loads the items and their quotes, and shows them.
    void FillItems();

    plat::Window* host_ = nullptr;
    std::atomic<plat::Handle> hostHandle_{0};
    plat::Rect rect_;
    plat::Rect given_;  // the last rectangle given, kept while there are no items to lay out
    std::chrono::steady_clock::time_point lastRead_;
    plat::Cursor hand_;
    bool handLoaded_ = false;
    std::vector<std::unique_ptr<CQuoteStatusItem>> items_;
    std::vector<std::uint32_t> ids_;
    bool captured_ = false;
    boost::signals2::connection pull_;
    boost::signals2::connection push_;
    boost::signals2::connection notice_;
    std::unique_ptr<CQvMinuteTimeThumbnailDlg> thumbnail_;
    std::uint32_t hoveredId_ = 0;
    std::unique_ptr<QvTimer> hoverTimer_;
    // Gone with the strip: a fill put off until the start's first board
    // finds it so.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};
