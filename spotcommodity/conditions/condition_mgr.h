#pragma once
// CCondition_Mgr: the process's store of conditional orders. Kept in memory,
// read from trade/condition.xml when the store is made and written back
// after every change and at process end.
//
// It listens to QueryResult on the request thread: fresh market data (kind
// 13) are checked against the running conditions, and a condition that is
// met submits its order; a new trading day (kind 9 with day_changed) drops
// the conditions valid for one day.
//
// Threads: every operation takes the store's one re-entrant lock for its
// whole run. `changed` is raised with the lock held, on the thread of the
// operation, and only by the editing operations, so its receivers may read
// the store again from inside the notification.

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "conditions/condition_rec.h"

class CCondition_Mgr {
public:
    // The process-wide store over <program folder>/trade/condition.xml, made
    // on the first call; saved at process end, never freed (the request
    // thread may still be inside its slot then).
    static CCondition_Mgr& instance();

    // A store over `file`, loaded from it and listening to QueryResult.
    explicit CCondition_Mgr(std::filesystem::path file);
    virtual ~CCondition_Mgr();  // stops listening and saves
    CCondition_Mgr(const CCondition_Mgr&) = delete;
    CCondition_Mgr& operator=(const CCondition_Mgr&) = delete;

    // Gives `rec` the next id and appends a copy.
    void add_Condition(ConditionRec& rec);
    // Copies t_code .. valid_idx and state into the stored record of that id
    // (tri_time and hit_count stay); an unknown id changes nothing.
    void modify_Condition(const ConditionRec& rec);
    void update_Conditions(const std::vector<ConditionRec>& list);  // changed once, matched or not
    void delete_Condition(std::int32_t id);
    void delete_Conditions(const std::vector<std::int32_t>& ids);  // changed once, matched or not
    // Filter 2: triggered records; below 2: paused and running; above: none.
    void get_Conditions(int filter, std::vector<ConditionRec>& out) const;
    // The text of the stored record with rec's id; "" when unknown.
    void get_conditionText(std::wstring& out, const ConditionRec& rec, bool with_order) const;
    // Drops paused and running day-valid records made in an earlier trading
    // day than now (the facade runs it after each login).
    void remove_Expired();

    // Connects a receiver of `changed`.
    boost::signals2::connection changed(const std::function<void()>& slot);

    // The clock the checks and the pruning read (the system clock unless set).
    void set_clock(std::function<std::time_t()> clock);
    // The result store's notification (runs on the request thread).
    void on_result(int kind);

    // Stops listening and saves; later results are ignored.
    void shutdown();

private:
    struct State;
    std::unique_ptr<State> state_;
};
