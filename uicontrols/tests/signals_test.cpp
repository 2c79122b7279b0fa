// Signals: connection order, changes during an emission, and the two
// orders of destruction.
#include "signals.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "event_args.h"

namespace ui {
namespace {

using Signal = signal2<CEventObject*, CTalvorArgs&>;

// Receivers hold a reference to the log, so each test declares it before them and it outlives
// them.
struct Log {
    std::vector<std::string> calls;
};

class Receiver : public CEventObject {
public:
    Receiver(Log& log, std::string name) : log(log), name(std::move(name)) {}
    void Slot(CEventObject*, CTalvorArgs&) {
        // The name is recorded before the action runs, so the call is in the log whatever the
        // action disconnects or deletes.
        log.calls.push_back(name);
        if (action) action();
    }
    Log& log;
    std::string name;
    std::function<void()> action;
};

// Each emission gets fresh arguments, so a handled value cannot carry over to the next one.
void Emit(Signal& s) {
    CTalvorArgs a;
    s.emit(nullptr, a);
}

TEST(Signals, SlotsRunInConnectionOrderAndTwiceWhenConnectedTwice) {
    Log log;
    Receiver a(log, "a"), b(log, "b");
    Signal s;
    s.connect(&a, &Receiver::Slot);
    s.connect(&b, &Receiver::Slot);
    s.connect(&a, &Receiver::Slot);
    Emit(s);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a", "b", "a"}));
    // The receiver keeps one entry per signal, not per connection: two connections to s still
    // count as 1.
    EXPECT_EQ(a.connected_signals().count(&s), 1u);
}

TEST(Signals, SenderAndArgumentsReachTheSlot) {
    struct Sink : CEventObject {
        CEventObject* sender = nullptr;
        void Slot(CEventObject* s, CTalvorArgs& args) {
            sender = s;
            args.handled = 7;
        }
    } sink;
    CEventObject from;
    Signal s;
    s.connect(&sink, &Sink::Slot);
    CTalvorArgs args;
    // The arguments travel by reference, so the 7 written in the slot can be read here after the
    // emission.
    s.emit(&from, args);
    EXPECT_EQ(sink.sender, &from);
    EXPECT_EQ(args.handled, 7);
}

TEST(Signals, ASlotThatDisconnectsItselfLeavesTheOthersCalledOnce) {
    Log log;
    Receiver a(log, "a"), b(log, "b"), c(log, "c");
    Signal s;
    s.connect(&a, &Receiver::Slot);
    s.connect(&b, &Receiver::Slot);
    s.connect(&c, &Receiver::Slot);
    b.action = [&] { s.disconnect(&b); };
    Emit(s);
    Emit(s);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a", "b", "c", "a", "c"}));
    EXPECT_EQ(b.connected_signals().count(&s), 0u);
}

TEST(Signals, ASlotThatDisconnectsTheNextOneIsSafeAndSkipsIt) {
    Log log;
    Receiver a(log, "a"), b(log, "b"), c(log, "c");
    Signal s;
    s.connect(&a, &Receiver::Slot);
    s.connect(&b, &Receiver::Slot);
    s.connect(&c, &Receiver::Slot);
    // Slot a runs first and removes b before its turn, so the emission has to go on from a to c
    // without touching the removed connection.
    a.action = [&] { s.disconnect(&b); };
    Emit(s);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(s.connection_count(), 2u);
}

TEST(Signals, ASlotThatDeletesItsReceiverIsSafe) {
    Log log;
    Receiver a(log, "a"), c(log, "c");
    auto b = std::make_unique<Receiver>(log, "b");
    Signal s;
    s.connect(&a, &Receiver::Slot);
    s.connect(b.get(), &Receiver::Slot);
    s.connect(&c, &Receiver::Slot);
    // The receiver deleted is the next in line, not the one running. Its destruction takes its
    // connection out of s, so both emissions go from a to c.
    a.action = [&] { b.reset(); };
    Emit(s);
    Emit(s);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a", "c", "a", "c"}));
}

TEST(Signals, ConnectionsMadeDuringEmitFollowTheSuccessorRule) {
    // Connected by the first of two slots: called in the same emission.
    // Connected by the last slot: called only from the next one.
    Log log;
    Receiver first(log, "first"), last(log, "last"), early(log, "early"), late(log, "late");
    Signal s;
    s.connect(&first, &Receiver::Slot);
    s.connect(&last, &Receiver::Slot);
    // The next connection is settled before a slot is called. While first runs, last is already
    // next, and early joins behind it in time to be reached. While early runs there is no next
    // one, so late has to wait for the second emission. Each action clears itself, so nothing is
    // connected twice.
    first.action = [&] {
        s.connect(&early, &Receiver::Slot);
        first.action = nullptr;
    };
    early.action = [&] {
        s.connect(&late, &Receiver::Slot);
        early.action = nullptr;
    };
    Emit(s);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"first", "last", "early"}));
    log.calls.clear();
    Emit(s);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"first", "last", "early", "late"}));
}

TEST(Signals, DeletingTheReceiverFirstRemovesItsConnections) {
    Log log;
    Signal s1, s2;
    auto r = std::make_unique<Receiver>(log, "r");
    s1.connect(r.get(), &Receiver::Slot);
    s2.connect(r.get(), &Receiver::Slot);
    r.reset();
    Emit(s1);
    Emit(s2);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(s1.connection_count(), 0u);
    EXPECT_EQ(s2.connection_count(), 0u);
}

TEST(Signals, DeletingTheSignalFirstLeavesTheReceiverWithoutIt) {
    Log log;
    Receiver r(log, "r");
    auto s = std::make_unique<Signal>();
    Signal other;
    s->connect(&r, &Receiver::Slot);
    other.connect(&r, &Receiver::Slot);
    // The base pointer is taken while the signal is alive and later serves only as a key for the
    // look-up; it is not dereferenced. The const_cast matches the key type of the set.
    const _signal_base* gone = s.get();
    s.reset();
    EXPECT_EQ(r.connected_signals().count(const_cast<_signal_base*>(gone)), 0u);
    EXPECT_EQ(r.connected_signals().size(), 1u);
}

TEST(Signals, ASlotThatDeletesTheSignalsOwnerEndsTheEmission) {
    struct Owner {
        Signal clicked;
    };
    Log log;
    auto owner = std::make_unique<Owner>();
    Receiver a(log, "a"), b(log, "b");
    owner->clicked.connect(&a, &Receiver::Slot);
    owner->clicked.connect(&b, &Receiver::Slot);
    // The signal is destroyed inside its own emission. The emission must then stop without reading
    // the signal again, so b is not called, and both receivers must have forgotten it.
    a.action = [&] { owner.reset(); };
    Emit(owner->clicked);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(a.connected_signals().empty());
    EXPECT_TRUE(b.connected_signals().empty());
}

TEST(Signals, DisconnectAllCallsNothingAndIsSafeWhenEmpty) {
    Log log;
    Receiver r(log, "r");
    Signal s;
    // The first call finds no connections, the second finds one; neither may run a slot.
    s.disconnect_all();
    s.connect(&r, &Receiver::Slot);
    s.disconnect_all();
    Emit(s);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(r.connected_signals().empty());
}

TEST(Signals, CopyingAReceiverDuplicatesItsConnections) {
    Log log;
    Receiver r(log, "r");
    Signal s;
    s.connect(&r, &Receiver::Slot);
    // The copy gets its own connection to s, placed after the original's, and writes to the same
    // log. Only the new name tells the two calls apart.
    Receiver copy(r);
    copy.name = "copy";
    Emit(s);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"r", "copy"}));
}

}  // namespace
}  // namespace ui
