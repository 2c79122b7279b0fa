/*
 * Holds the conditional orders in memory, mirrors them to their file and submits an order when a
 * condition is met. Edits come in through the public methods, which change the list, save it and
 * then raise changed. Market results come in through on_result, which runs check over the running
 * records; check calls fire for those that are met, and fire turns a record into an order. The
 * same recursive lock covers both paths. The last market result is kept after each check, because
 * price conditions count only updates that differ from it.
 */
#include "conditions/condition_mgr.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include <boost/signals2/signal.hpp>

#include "conditions/condition_file.h"
#include "conditions/condition_rules.h"
#include "platform/system/system.h"
#include "protocol/operation_table.h"
#include "protocol/operations.h"
#include "store/query_result.h"
#include "transport/spot_log.h"

// Everything here is guarded by lock, apart from connecting to changed. The lock is recursive
// because receivers of changed run while it is held and may call the store again.
struct CCondition_Mgr::State {
    mutable std::recursive_mutex lock;
    boost::signals2::signal<void()> changed;
    std::int32_t next_id = 1;
    std::filesystem::path file;
    std::vector<ConditionRec> list;
    // The last non-empty market result, against which check() decides whether a quote has moved.
    commodity_data_queryOutput previous;
    boost::signals2::scoped_connection listening;
    std::function<std::time_t()> clock = [] { return std::time(nullptr); };
    // Set once by shutdown() and not reset; on_result checks it after taking the lock.
    bool stopped = false;

    void save() const { spot::saveConditions(file, list); }
    // Writes the new id into the caller's record too. Ids only count up, so a deleted id is not
    // given out again in this store.
    void append(ConditionRec& rec) {
        rec.id = next_id++;
        list.push_back(rec);
    }
    // The pointer is good only until the list next grows or loses a record.
    ConditionRec* find(std::int32_t id) {
        for (auto& r : list)
            if (r.id == id) return &r;
        return nullptr;
    }
    // Erases matching records; true when any went.
    template <class Pred>
    bool erase(Pred pred) {
        const auto before = list.size();
        list.erase(std::remove_if(list.begin(), list.end(), pred), list.end());
        return list.size() != before;
    }
    void check(const commodity_data_queryOutput& market);
    void fire(ConditionRec& rec, const commodity_data_queryOutput& market, std::time_t now);
};

namespace {

// id, tri_time and hit_count are left alone, so an edit neither alters the creation time nor
// restarts a count of qualifying updates.
void copyEdit(ConditionRec& into, const ConditionRec& from) {
    into.t_code = from.t_code;
    into.cnd_idx = from.cnd_idx;
    into.idx_text = from.idx_text;
    into.t_direction = from.t_direction;
    into.t_type = from.t_type;
    into.price_mode = from.price_mode;
    into.price = from.price;
    into.volume = from.volume;
    into.valid_idx = from.valid_idx;
    into.state = from.state;
}

const commodityDataRec* byCode(const commodity_data_queryOutput& market, const std::wstring& code) {
    for (const auto& r : market.list)
        if (r.CO_I == code) return &r;
    return nullptr;
}

// Triggered records are not pending, so neither form of expiry removes them.
bool pending(const ConditionRec& r) { return r.state == kConditionPaused || r.state == kConditionRunning; }

}  // namespace

CCondition_Mgr& CCondition_Mgr::instance() {
    static CCondition_Mgr* const store = [] {
        auto* made = new CCondition_Mgr(plat::sys::programFolder() / "trade" / "condition.xml");
        // The handler runs at process exit, when the static pointer is already set, so its call to
        // instance() returns this same store.
        std::atexit([] { instance().shutdown(); });
        return made;
    }();
    return *store;
}

CCondition_Mgr::CCondition_Mgr(std::filesystem::path file) : state_(std::make_unique<State>()) {
    state_->file = std::move(file);
    // Held before connecting, so a result arriving during the load waits in on_result until all
    // the saved records are in the list.
    std::lock_guard guard(state_->lock);
    state_->listening = QueryResult::instance()->connect([this](int kind) { on_result(kind); });
    for (ConditionRec& r : spot::loadConditions(state_->file)) state_->append(r);
}

CCondition_Mgr::~CCondition_Mgr() { shutdown(); }

void CCondition_Mgr::shutdown() {
    std::lock_guard guard(state_->lock);
    // Disconnecting does not wait for a slot that is already running; such a call finds stopped
    // set once it gets the lock.
    state_->listening.disconnect();
    // A second call, such as the destructor's after an explicit shutdown, does not write the file
    // again.
    if (!state_->stopped) state_->save();
    state_->stopped = true;
}

void CCondition_Mgr::add_Condition(ConditionRec& rec) {
    std::lock_guard guard(state_->lock);
    state_->append(rec);
    state_->save();
    state_->changed();
}

void CCondition_Mgr::modify_Condition(const ConditionRec& rec) {
    std::lock_guard guard(state_->lock);
    ConditionRec* stored = state_->find(rec.id);
    if (!stored) return;
    copyEdit(*stored, rec);
    state_->save();
    state_->changed();
}

void CCondition_Mgr::update_Conditions(const std::vector<ConditionRec>& list) {
    std::lock_guard guard(state_->lock);
    for (const ConditionRec& rec : list)
        if (ConditionRec* stored = state_->find(rec.id)) copyEdit(*stored, rec);
    state_->save();
    state_->changed();
}

void CCondition_Mgr::delete_Condition(std::int32_t id) {
    std::lock_guard guard(state_->lock);
    if (!state_->erase([id](const ConditionRec& r) { return r.id == id; })) return;
    state_->save();
    state_->changed();
}

void CCondition_Mgr::delete_Conditions(const std::vector<std::int32_t>& ids) {
    std::lock_guard guard(state_->lock);
    state_->erase([&ids](const ConditionRec& r) { return std::find(ids.begin(), ids.end(), r.id) != ids.end(); });
    state_->save();
    state_->changed();
}

void CCondition_Mgr::get_Conditions(int filter, std::vector<ConditionRec>& out) const {
    std::lock_guard guard(state_->lock);
    out.clear();
    for (const ConditionRec& r : state_->list) {
        // The conditional splits first: 2 selects triggered records, and any other value needs
        // both filter < 2 and state < 2. Filter 0 with a running record copies it; filter 3 copies
        // nothing.
        if (filter == 2 ? r.state == kConditionTriggered : filter < 2 && r.state < 2) out.push_back(r);
    }
}

void CCondition_Mgr::get_conditionText(std::wstring& out, const ConditionRec& rec, bool with_order) const {
    std::lock_guard guard(state_->lock);
    // The text comes from the stored fields; of rec only the id is used.
    ConditionRec* stored = state_->find(rec.id);
    out = stored ? spot::conditionText(*stored, with_order) : std::wstring();
}

void CCondition_Mgr::remove_Expired() {
    std::lock_guard guard(state_->lock);
    const int today = spot::tradingDayOf(state_->clock());
    if (state_->erase([today](const ConditionRec& r) {
            // For a pending record tri_time is still the creation time. One made on Monday at
            // 15:00 belongs to Monday and goes on Tuesday; one made on Monday at 16:30 already
            // belongs to Tuesday and stays.
            return pending(r) && r.valid_idx == 0 &&
                   spot::tradingDayOf(static_cast<std::time_t>(r.tri_time)) < today;
        }))
        state_->save();
}

boost::signals2::connection CCondition_Mgr::changed(const std::function<void()>& slot) {
    return state_->changed.connect(slot);
}

void CCondition_Mgr::set_clock(std::function<std::time_t()> clock) {
    std::lock_guard guard(state_->lock);
    state_->clock = std::move(clock);
}

void CCondition_Mgr::on_result(int kind) {
    if (kind == kSysTimeQuery) {
        if (QueryResult::instance()->get_day_changed() != 1) return;
        std::lock_guard guard(state_->lock);
        if (state_->stopped) return;
        // The day change itself is the criterion here; unlike remove_Expired, no creation time is
        // compared.
        if (state_->erase([](const ConditionRec& r) { return pending(r) && r.valid_idx == 0; })) state_->save();
        return;
    }
    if (kind != kCommodityDataQuery) return;
    commodity_data_queryOutput market;
    QueryResult::instance()->get_market(market);
    // An empty result is not kept either, so the next quotes are compared with the last real ones.
    if (market.list.empty()) return;
    std::lock_guard guard(state_->lock);
    if (state_->stopped) return;
    state_->check(market);
    // Replaced only after the check, so that all conditions were compared with the same earlier
    // quotes.
    state_->previous = std::move(market);
}

void CCondition_Mgr::State::check(const commodity_data_queryOutput& market) {
    bool fired = false;
    for (ConditionRec& rec : list) {
        if (rec.state != kConditionRunning) continue;
        const std::time_t now = clock();
        bool met = false;
        if (rec.cnd_idx == 0) {
            const std::wstring code = L"99" + rec.t_code;
            const commodityDataRec* fresh = byCode(market, code);
            if (!fresh) continue;
            const commodityDataRec* before = byCode(previous, code);
            // The first result after the start counts as movement, as does a commodity that was
            // not listed before. An unmoved quote neither raises nor resets the hit count.
            const bool moved = previous.list.empty() || !before || before->LAST != fresh->LAST ||
                               before->VO_T != fresh->VO_T;
            if (!moved) continue;
            const spot::PriceCondition condition = spot::parsePriceCondition(rec.idx_text);
            if (spot::priceConditionHolds(condition, spot::priceOfKind(*fresh, condition.kind))) ++rec.hit_count;
            else rec.hit_count = 0;
            // For "1 3 0 100" the moved prices 101, 102, 99 count 1, 2, 0; then 100, 101, 102
            // count 1, 2, 3 and the condition is met. Clearing the count makes a condition that
            // could not be ordered collect its full run again.
            if (rec.hit_count == condition.count) {
                rec.hit_count = 0;
                met = true;
            }
        } else if (rec.cnd_idx == 1) {
            // Opening and time conditions are tested only when market data arrives, so an update
            // has to fall within their time window.
            met = spot::openingReached(now);
        } else if (rec.cnd_idx == 2) {
            met = spot::timeOfDayReached(now, spot::conditionTime(rec.idx_text));
        }
        if (met) {
            fire(rec, market, now);
            // fire() may leave the record running; only a real trigger needs the file written,
            // once for the whole pass.
            fired = fired || rec.state == kConditionTriggered;
        }
    }
    if (fired) save();
}

void CCondition_Mgr::State::fire(ConditionRec& rec, const commodity_data_queryOutput& market, std::time_t now) {
    userloginOutput session;
    QueryResult::instance()->get_session(session);
    GoodsInfoRecordOutput commodities;
    QueryResult::instance()->get_commodities(commodities);
    const auto order = spot::conditionOrder(rec, session, market, commodities);
    // Without a session or an orderable price (0, below 0, NaN, infinite:
    // whatever the exchange reported) the condition keeps running and may go
    // at its next chance; such an order would only be refused, or worse.
    if (!order) {
        spot::logLine(session.RETCODE <= 0 ? "条件单无会话，无法下单，继续等待\n"
                                           : "条件单价格无效，不下单，继续等待\n");
        return;
    }
    send_ordersubmit(*order);
    spot::logLine("insert 6条件单委托\n");
    // Replaces the creation time with the moment of firing. The triggered state keeps check() from
    // submitting the order again.
    rec.tri_time = now;
    rec.state = kConditionTriggered;
}
