#pragma once
// What the tick list and price table tests share: a recording double of the
// data API (goods records, attention, pull and push signals, a day of ticks
// answered as the data service answers windows of them, price statistics)
// and a page window that relays the all-contents messages to one content,
// paints it and keeps the key-ups posted to it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <gtest/gtest.h>

#include "chart_data_api.h"
#include "datahelpers/qvtime.h"
#include "panelmanager/qvcontent.h"
#include "testkit/support/ui_home.h"
#include "testkit/support/wait_for.h"
#include "tick_data_api.h"
#include "ui/image.h"
#include "ui/message.h"
#include "ui/message_ids.h"
#include "ui/window.h"

namespace tickstest {

// A message the tests post after the ones they look for: once it arrived,
// everything posted before it has arrived too.
inline constexpr std::uint32_t kTicksSentinel = 45440;

struct DealCall {
    std::uint32_t id;
    std::int64_t anchor;
    int count;
    bool local_only;
};

class TicksApi {
public:
    TicksApi() {
        ChartDataApi api;
        api.fetchCommodity = [this](std::uint32_t id) -> std::shared_ptr<stCommodity> {
            auto it = goods.find(id);
            return it == goods.end() ? nullptr : std::make_shared<stCommodity>(it->second);
        };
        api.attendAddRef = [this](std::uint32_t id, eDataType_T, eTimePeriod_T) { attends.push_back(int(id)); };
        api.attendRelease = [this](std::uint32_t id, eDataType_T, eTimePeriod_T) { attends.push_back(-int(id)); };
        api.pullRegister = [this](eDataType_T type, const DataArrivalSlot& s) { return (type == DATATYPE_DEAL ? dealPull : pricePull).connect(s); };
        api.pushRegister = [this](eDataType_T type, const DataArrivalSlot& s) { return (type == DATATYPE_DEAL ? dealPush : pricePush).connect(s); };
        api.eventNoticeRegister = [this](const EventNoticeSlot& s) { return notices.connect(s); };
        setChartDataApi(api);
        TickDataApi ticks;
        ticks.fetchDealchart = [this](std::uint32_t id, std::int64_t anchor, int count, bool local_only) {
            dealCalls.push_back({id, anchor, count, local_only});
            return window_Of(id, anchor, count);
        };
        ticks.fetchPriceStatchart = [this](std::uint32_t id, bool local_only) -> std::shared_ptr<stPriceStatchartFetchData> {
            priceCalls.push_back({id, 0, 0, local_only});
            auto it = stats.find(id);
            return it == stats.end() ? nullptr : std::make_shared<stPriceStatchartFetchData>(it->second);
        };
        ticks.fetchEventRegister = [this](const FetchDataNoticeSlot& s) { return events.connect(s); };
        setTickDataApi(ticks);
    }
    ~TicksApi() {
        setChartDataApi(ChartDataApi{});
        setTickDataApi(TickDataApi{});
    }

    // A goods: id, kind, price divisor.
    void commodity(std::uint32_t id, int kind, std::uint32_t scale = 100) {
        stCommodity c;
        c.id = id;
        c.type = kind;
        c.scale = scale;
        goods[id] = c;
    }
    // `n` ticks from 09:30:00 on 2026-12-14, one every 7 seconds.
    void day_Ticks(std::uint32_t id, int n, int last_close = 1000) {
        auto& list = ticks[id];
        list.clear();
        std::int64_t t = 1797211800;  // 2026-12-14 09:30:00 at UTC+8
        for (int i = 0; i < n; ++i, t += 7) {
            stDeal_T d;
            d.time = static_cast<std::int64_t>(time_t_to_qvtime(t));
            d.price = last_close - 20 + (i * 13) % 41;
            d.volume = 100 * (1 + (i * 37) % 900);
            d.trade_type1 = static_cast<std::uint32_t>(i % 4);
            d.deal_count = static_cast<std::uint32_t>(1 + i % 9);
            list.push_back(d);
        }
        closes[id] = last_close;
    }
    // As the data service answers: the ticks ending at (count < 0) or
    // starting at the anchor, with the flags of the two ends.
    std::shared_ptr<stDealchartFetchData> window_Of(std::uint32_t id, std::int64_t anchor, int count) {
        auto out = std::make_shared<stDealchartFetchData>();
        const auto& list = ticks[id];
        out->last_close = closes[id];
        out->requested = requested;
        const std::size_t want = static_cast<std::size_t>(count < 0 ? -count : count);
        if (count < 0) {
            for (std::size_t i = list.size(); i-- > 0 && out->items.size() < want;)
                if (qvtime_to_time_t(static_cast<qvtime>(list[i].time)) <= anchor) out->items.push_front(list[i]);
        } else {
            for (std::size_t i = 0; i < list.size() && out->items.size() < want; ++i)
                if (qvtime_to_time_t(static_cast<qvtime>(list[i].time)) >= anchor) out->items.push_back(list[i]);
        }
        out->count = static_cast<int>(out->items.size());
        if (!out->items.empty()) {
            out->fetch_begin = out->items.front().time == list.front().time;
            out->fetch_end = out->items.back().time == list.back().time;
        }
        return out;
    }
    // Price levels (price, sell volume, volume) with the latest price.
    void levels(std::uint32_t id, const std::vector<std::array<std::int64_t, 3>>& rows, int last, int last_close) {
        stPriceStatchartFetchData s;
        for (const auto& r : rows) {
            stPriceStat_T p;
            p.price = static_cast<std::int32_t>(r[0]);
            p.in_volume = r[1];
            p.volume = r[2];
            s.items.push_back(p);
            s.volume += r[2];
        }
        s.count = static_cast<int>(s.items.size());
        s.last = last;
        s.last_close = last_close;
        stats[id] = s;
    }
    void fire(boost::signals2::signal<DataArrivalSignature>& signal, std::vector<std::uint32_t> ids) {
        ChartSignalLock lock;
        signal(ids, DATATYPE_DEAL, PERIOD_NONE, 0, 0, 0, 0, 0);
    }

    std::map<std::uint32_t, stCommodity> goods;
    std::map<std::uint32_t, std::vector<stDeal_T>> ticks;
    std::map<std::uint32_t, int> closes;
    std::map<std::uint32_t, stPriceStatchartFetchData> stats;
    std::vector<int> attends;
    std::vector<DealCall> dealCalls;
    std::vector<DealCall> priceCalls;
    bool requested = false;
    boost::signals2::signal<DataArrivalSignature> dealPull, dealPush, pricePull, pricePush;
    boost::signals2::signal<FetchDataNoticeSignature> events;
    boost::signals2::signal<EventNoticeSignature> notices;
};

// The page window of one content: relays 45421-45441, paints, keeps the
// key-ups and arrival messages it got.
class TicksPage : public plat::Window {
public:
    ~TicksPage() override { destroy(); }
    bool open(int width, int height) {
        return create(nullptr, plat::Rect::fromSize(0, 0, width, height), plat::ws::Frameless | plat::ws::Visible);
    }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == kTicksSentinel) {
            ++sentinels;
            return 0;
        }
        if (m.id >= 45421 && m.id <= 45441) {
            arrivals.push_back({m.id, m.wparam, m.lparam});
            if (content) content->DealCustomizedMessage(static_cast<int>(m.id), MSG_PARAM{m.wparam, m.lparam});
            return 0;
        }
        if (m.id == plat::WM_KEYUP) {
            keyups.push_back(static_cast<int>(m.wparam));
            return 0;
        }
        if (m.id == plat::WM_PAINT && content)
            if (plat::Canvas* c = paintCanvas()) {
                content->Paint(c, clientRect());
                ++paints;
                return 0;
            }
        return plat::Window::handleMessage(m);
    }
    // Everything posted to the page so far has been handled.
    bool drain() {
        const int before = sentinels;
        plat::post(handle(), kTicksSentinel);
        return testkit::pumpUntil([&] { return sentinels > before; });
    }
    // The content painted into a picture of the page's size.
    plat::Image picture(int width = 0) {
        plat::Image img(width > 0 ? width : clientRect().width(), clientRect().height(), plat::Image::Format::Rgb32);
        plat::Canvas c(img);
        c.fillRect(clientRect(), 0);
        if (content) content->Paint(&c, clientRect());
        return img;
    }

    struct Arrival {
        std::uint32_t id;
        plat::WParam wparam;
        plat::LParam lparam;
    };
    QvContent* content = nullptr;
    std::vector<Arrival> arrivals;
    std::vector<int> keyups;
    int paints = 0;
    int sentinels = 0;
};

// The build folder, where tests leave their pictures.
inline std::filesystem::path shot_Folder() { return std::filesystem::path(PANELS_SHOT_DIR); }

}  // namespace tickstest
