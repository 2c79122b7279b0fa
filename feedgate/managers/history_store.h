#pragma once
// The K-line history store: the text form of a t_history row for the
// history import, and the saver thread that writes released buffer entries
// to the history databases away from the network IO's dispatching thread.
// The store operations of CHistoryDataMgr itself are in history_store.cpp.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "feedgate/api/chart_records.h"

// "insert into t_history values(id,period,time,close,volume,amount,
// open_interest,last_close,open,high,low);" in decimal; only for the
// history import, whose rows come from our own archive decoder as numbers.
std::string BuildHistoryInsertSql(const stHistory_T& bar, std::uint32_t id, std::int32_t period);

// One entry to append to its history database.
struct HistorySaveJob {
  std::int32_t period = 0;
  std::uint32_t id = 0;
  std::uint64_t end = 0;
  std::map<std::uint64_t, stHistory_T> bars;
};

// A single worker thread that runs queued saves in order. The thread starts
// with the first job and ends in Stop() (or the destructor) after the queue
// is drained. Thread-safe.
class HistorySaver {
 public:
  using Writer = std::function<void(const HistorySaveJob&)>;

  HistorySaver() = default;
  ~HistorySaver() { Stop(); }
  HistorySaver(const HistorySaver&) = delete;
  HistorySaver& operator=(const HistorySaver&) = delete;

  // Set once, before the first Enqueue.
  void SetWriter(Writer writer) { _writer = std::move(writer); }
  void Enqueue(HistorySaveJob job);
  // Returns when no job of (id, period) is queued or running.
  void WaitFor(std::uint32_t id, std::int32_t period);
  // Returns when the queue is empty and no job runs.
  void Flush();
  void Stop();
  // Drains the queue and ends the thread, as Stop does, but a later job
  // starts it again: for an owner that must see every thread joined (the
  // host's way out) while the manager lives on.
  void EndThread();
  // Saves finished so far (tests wait for saves, not for time).
  std::uint64_t Passes();

 private:
  void run();
  bool pendingLocked(std::uint32_t id, std::int32_t period) const;

  Writer _writer;
  std::mutex _mutex;
  std::condition_variable _wake;  // a job arrived or stop
  std::condition_variable _done;  // a job finished
  std::deque<HistorySaveJob> _queue;
  bool _running_job = false;
  std::uint32_t _running_id = 0;
  std::int32_t _running_period = 0;
  bool _stop = false;
  std::uint64_t _passes = 0;
  std::thread _thread;
};
