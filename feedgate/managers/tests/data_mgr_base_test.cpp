/*
 * Checks how the manager base class passes data arrivals to registered slots. Slots are connected
 * to a pull or a push signal, and the tests fire these signals directly and look at what the slots
 * recorded. They cover order, arguments, disconnecting, connecting during a fire, the manager's
 * end of life and use from several threads. The slots write into variables of the test through
 * references, so those variables must outlive the last fire.
 */
#include "feedgate/managers/data_mgr_base.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "feedgate/api/api_constants.h"

namespace {

class CTestMgr : public CDataMgrBase {
 public:
  explicit CTestMgr(int32_t kind) { _data_type = kind; }
};

struct Arrival {
  // The fields follow the order of the slot's arguments, because recorder fills them by position.
  std::vector<uint32_t> ids;
  eDataType_T kind;
  eTimePeriod_T period;
  int rows;
  uint64_t first, last;
  int count;
  unsigned tag;
};

DataArrivalSlot recorder(std::vector<Arrival>& out) {
  return [&out](const std::vector<uint32_t>& ids, eDataType_T kind, eTimePeriod_T period, int rows,
                uint64_t first, uint64_t last, int count, unsigned tag) {
    out.push_back({ids, kind, period, rows, first, last, count, tag});
  };
}

DataArrivalSlot marker(std::string& log, char c) {
  // The generic lambda accepts and ignores all eight arguments; one letter per call makes the log
  // show both the order and the number of calls.
  return [&log, c](auto&&...) { log += c; };
}

void fire(signal8& s, unsigned tag = 0) {
  s({1}, DATATYPE_DEAL, PERIOD_NONE, 0, kOpenUpperBound, kOpenUpperBound, 0, tag);
}

TEST(DataMgrBase, DataKindIsSetByTheDerivedManager) {
  EXPECT_EQ(CTestMgr(0).GetDataType(), 0);
  EXPECT_EQ(CTestMgr(DATATYPE_DEAL).GetDataType(), 5);
}

// Push is fired first, so a slot attached to the wrong signal would show as the wrong letter.
TEST(DataMgrBase, PullAndPushSlotsOnlySeeTheirOwnSignal) {
  CTestMgr mgr(DATATYPE_DEAL);
  std::string log;
  auto pull = mgr.AttendDataPullRegister(marker(log, 'l'));
  auto push = mgr.AttendDataPushRegister(marker(log, 's'));
  fire(mgr._push_signal);
  EXPECT_EQ(log, "s");
  fire(mgr._pull_signal);
  EXPECT_EQ(log, "sl");
}

// Connecting the same slot twice makes two separate connections. One fire gives ABA, and two give
// ABAABA.
TEST(DataMgrBase, SlotsRunInConnectionOrderAndTwiceWhenConnectedTwice) {
  CTestMgr mgr(DATATYPE_MINUTE);
  std::string log;
  auto slotA = marker(log, 'A');
  auto a = mgr.AttendDataPullRegister(slotA);
  auto b = mgr.AttendDataPullRegister(marker(log, 'B'));
  auto a2 = mgr.AttendDataPullRegister(slotA);
  fire(mgr._pull_signal);
  fire(mgr._pull_signal);
  EXPECT_EQ(log, "ABAABA");
}

TEST(DataMgrBase, AllEightArgumentsReachTheSlot) {
  CTestMgr mgr(DATATYPE_MINUTE);
  std::vector<Arrival> seen;
  auto c = mgr.AttendDataPullRegister(recorder(seen));
  // Values that could be swapped differ, such as 240 rows against a count of 241, so a wrong
  // argument order would be noticed.
  mgr._pull_signal({600000, 600001}, DATATYPE_MINUTE, PERIOD_TIMESHARE, 240, 20240102093000000ULL,
                   20240102150000000ULL, 241, 7);
  ASSERT_EQ(seen.size(), 1u);
  const Arrival& a = seen[0];
  EXPECT_EQ(a.ids, (std::vector<uint32_t>{600000, 600001}));
  EXPECT_EQ(a.kind, DATATYPE_MINUTE);
  EXPECT_EQ(a.period, PERIOD_TIMESHARE);
  EXPECT_EQ(a.rows, 240);
  EXPECT_EQ(a.first, 20240102093000000ULL);
  EXPECT_EQ(a.last, 20240102150000000ULL);
  EXPECT_EQ(a.count, 241);
  EXPECT_EQ(a.tag, 7u);
}

TEST(DataMgrBase, FiringWithoutSlotsDoesNothing) {
  CTestMgr mgr(DATATYPE_HISTORY);
  fire(mgr._pull_signal);
  fire(mgr._push_signal);
  EXPECT_TRUE(mgr._pull_signal.empty());
}

TEST(DataMgrBase, DisconnectedSlotIsNotCalledAgain) {
  CTestMgr mgr(DATATYPE_DEAL);
  std::string log;
  auto c = mgr.AttendDataPullRegister(marker(log, 'x'));
  fire(mgr._pull_signal);
  c.disconnect();
  fire(mgr._pull_signal);
  EXPECT_EQ(log, "x");
  {
    // The scoped connection disconnects at the end of the block, so the fire after it adds no
    // second y.
    boost::signals2::scoped_connection scoped = mgr.AttendDataPullRegister(marker(log, 'y'));
    fire(mgr._pull_signal);
  }
  fire(mgr._pull_signal);
  EXPECT_EQ(log, "xy");
}

// The first fire logs S and K, the second only K. Both connections are declared before the lambda
// because it captures them by reference.
TEST(DataMgrBase, SlotMayDisconnectItselfAndOthersDuringAFire) {
  CTestMgr mgr(DATATYPE_DEAL);
  std::string log;
  boost::signals2::connection self, later;
  self = mgr.AttendDataPullRegister([&](auto&&...) {
    log += 'S';
    self.disconnect();
    later.disconnect();
  });
  auto keeper = mgr.AttendDataPullRegister(marker(log, 'K'));
  later = mgr.AttendDataPullRegister(marker(log, 'L'));
  fire(mgr._pull_signal);
  fire(mgr._pull_signal);
  // The later slot was disconnected before its turn in the first fire.
  EXPECT_EQ(log, "SKK");
  EXPECT_FALSE(self.connected());
  EXPECT_FALSE(later.connected());
}

TEST(DataMgrBase, SlotMayConnectDuringAFire) {
  CTestMgr mgr(DATATYPE_DEAL);
  std::string log;
  std::vector<boost::signals2::connection> added;
  auto c = mgr.AttendDataPullRegister([&](auto&&...) {
    log += 'C';
    // Adds the new slot only once, or each fire would connect another.
    if (added.empty()) added.push_back(mgr.AttendDataPullRegister(marker(log, 'n')));
  });
  fire(mgr._pull_signal);
  fire(mgr._pull_signal);
  // Boost leaves open whether a slot connected during a fire already runs in that fire. Only the
  // last two letters are compared, which are Cn either way.
  EXPECT_EQ(log.substr(log.size() - 2), "Cn");
}

// The connection objects outlive the signals; they then report being disconnected, and
// disconnecting again has no effect.
TEST(DataMgrBase, DestroyingTheManagerEndsItsConnections) {
  auto mgr = std::make_unique<CTestMgr>(DATATYPE_DEAL);
  std::string log;
  auto pull = mgr->AttendDataPullRegister(marker(log, 'l'));
  auto push = mgr->AttendDataPushRegister(marker(log, 's'));
  EXPECT_TRUE(pull.connected());
  mgr.reset();
  EXPECT_FALSE(pull.connected());
  EXPECT_FALSE(push.connected());
  pull.disconnect();  // harmless after the signal is gone
}

TEST(DataMgrBase, ConnectAndDisconnectFromOtherThreadsWhileFiring) {
  CTestMgr mgr(DATATYPE_DEAL);
  // Slots run on several threads at once, so the counter and the stop flag are atomic.
  std::atomic<int> calls{0};
  std::atomic<bool> stop{false};
  std::thread firer([&] {
    while (!stop) fire(mgr._pull_signal);
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < 3; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        auto c = mgr.AttendDataPullRegister([&](auto&&...) { ++calls; });
        fire(mgr._pull_signal);
        c.disconnect();
      }
    });
  }
  // The workers are joined before stop is set, so the firing thread keeps running during all their
  // connects and disconnects.
  for (auto& w : workers) w.join();
  stop = true;
  firer.join();
  // Three workers with 300 rounds give at least 900 calls. The firing thread can reach the same
  // slots in between, so the exact number varies.
  EXPECT_GE(calls.load(), 900);  // each worker's own fire reached its slot
  EXPECT_TRUE(mgr._pull_signal.empty());
}

}  // namespace
