#include "quantcore/language/runtime/recurrence_lanes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "quantcore/language/runtime/deferred_recurrences.h"

// Lanes switch stacks by hand on x86-64; elsewhere, and under the address
// sanitizer (which follows one stack per thread), the bodies run in turn.
#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALVOR_LANES_IN_TURN 1
#endif
#endif
#else
#define TALVOR_LANES_IN_TURN 1
#endif

namespace quantcore::runtime {

// The formulas being run on this thread (runner_calls.cpp): exchanged with a
// lane's own list whenever the lane starts or stops running.
void swap_running_formulas(std::vector<std::wstring>& other);

namespace {

// Switching between lanes saves and restores only what the calling
// convention asks a function to keep (rsp, rbx, rbp, r12-r15, the SSE and x87
// control words): the system's context switch also saves the signal mask
// with a system call, which costs more than the recurrences a lane waits for.
// talvorSwitchLaneStack(from, to) stores the current stack pointer in *from
// and resumes the stack `to`.
extern "C" void talvorSwitchLaneStack(void** from, void* to);
#ifndef TALVOR_LANES_IN_TURN
asm(R"(
    .pushsection .text
    .p2align 4
    .type talvorSwitchLaneStack, @function
talvorSwitchLaneStack:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $16, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $16, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size talvorSwitchLaneStack, .-talvorSwitchLaneStack
    .popsection
)");
#else
extern "C" void talvorSwitchLaneStack(void**, void*) {
    std::abort();  // never called: the bodies run in turn
}
#endif

// A lane's stack: the interpreter keeps little on it, but a formula may call
// others; pages are committed only when touched. The lowest page is a guard.
constexpr size_t kLaneStackBytes = size_t{2} << 20;

class LaneStack {
public:
    LaneStack() {
        void* p = mmap(nullptr, kLaneStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                       -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        m_base = static_cast<char*>(p);
        mprotect(m_base, static_cast<size_t>(sysconf(_SC_PAGESIZE)), PROT_NONE);
    }
    ~LaneStack() { munmap(m_base, kLaneStackBytes); }
    LaneStack(const LaneStack&) = delete;
    LaneStack& operator=(const LaneStack&) = delete;
    char* base() const { return m_base; }

private:
    char* m_base = nullptr;
};

struct Lane {
    int index = 0;
    void* stackPointer = nullptr;  // saved while the lane does not run
    LaneStack stack;
    std::vector<std::wstring> running;  // the lane's formulas being run, while it is not running
    DeferredRecurrences* parked = nullptr;
    int parkedCount = 0;
    bool ended = false;
    std::exception_ptr error;
};

struct LaneGroup {
    void* scheduler = nullptr;  // the scheduler's saved stack pointer
    std::vector<std::unique_ptr<Lane>> lanes;
    Lane* current = nullptr;
    const std::function<void(int)>* body = nullptr;
};

thread_local LaneGroup* t_lanes = nullptr;

// Back to the scheduler; returns when the scheduler resumes this lane.
void leaveLane(LaneGroup& group) {
    Lane* lane = group.current;
    talvorSwitchLaneStack(&lane->stackPointer, group.scheduler);
}

[[noreturn]] void laneEntry() {
    LaneGroup* group = t_lanes;
    Lane* lane = group->current;
    try {
        (*group->body)(lane->index);
    } catch (...) {
        lane->error = std::current_exception();
    }
    lane->ended = true;
    leaveLane(*group);
    std::abort();  // an ended lane is never resumed
}

// A new lane's stack as the switch expects it: the saved control words and
// registers, then laneEntry as the return address, aligned as at a call.
void* startingStack(char* base, size_t bytes) {
    auto* top = reinterpret_cast<uintptr_t*>(base + bytes);
    top -= 1;  // rsp = 16n + 8 on entry to laneEntry, as after a call
    top[0] = 0;
    *--top = reinterpret_cast<uintptr_t>(&laneEntry);
    for (int i = 0; i < 6; ++i) *--top = 0;  // rbp rbx r12 r13 r14 r15
    top -= 2;
    uint32_t mxcsr = 0;
    uint16_t fpcw = 0;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    asm volatile("fnstcw %0" : "=m"(fpcw));
    std::memcpy(top, &mxcsr, sizeof mxcsr);
    std::memcpy(reinterpret_cast<char*>(top) + 4, &fpcw, sizeof fpcw);
    return top;
}

}  // namespace

bool lanes_interleave() {
#ifdef TALVOR_LANES_IN_TURN
    return false;
#else
    return true;
#endif
}

bool in_lane() {
    return t_lanes && t_lanes->current;
}

void yield_lane() {
    if (!in_lane()) return;
    t_lanes->current->parked = nullptr;
    leaveLane(*t_lanes);
}

bool park_in_lane(DeferredRecurrences& jobs, int count) {
    if (!in_lane()) return false;
    Lane* lane = t_lanes->current;
    lane->parked = &jobs;
    lane->parkedCount = count;
    leaveLane(*t_lanes);
    return true;
}

void run_in_lanes(int lanes, const std::function<void(int lane)>& body) {
    if (!lanes_interleave() || lanes <= 1 || in_lane()) {
        for (int i = 0; i < std::max(lanes, 1); ++i) body(i);
        return;
    }
    LaneGroup group;
    group.body = &body;
    for (int i = 0; i < lanes; ++i) {
        auto lane = std::make_unique<Lane>();
        lane->index = i;
        lane->stackPointer = startingStack(lane->stack.base(), kLaneStackBytes);
        group.lanes.push_back(std::move(lane));
    }
    LaneGroup* outer = t_lanes;
    t_lanes = &group;
    std::vector<DeferredRecurrences*> parked;
    std::vector<int> counts;
    for (;;) {
        bool live = false;
        for (const auto& lane : group.lanes) {
            if (lane->ended) continue;
            group.current = lane.get();
            swap_running_formulas(lane->running);
            talvorSwitchLaneStack(&group.scheduler, lane->stackPointer);
            swap_running_formulas(lane->running);
            group.current = nullptr;
            live = live || !lane->ended;
        }
        if (!live) break;
        // Every lane waits: run what they wait for, together.
        parked.clear();
        counts.clear();
        for (const auto& lane : group.lanes) {
            if (lane->ended || !lane->parked) continue;
            parked.push_back(lane->parked);
            counts.push_back(lane->parkedCount);
            lane->parked = nullptr;
        }
        if (!parked.empty())
            DeferredRecurrences::runTogether(parked.data(), counts.data(), static_cast<int>(parked.size()));
    }
    t_lanes = outer;
    for (const auto& lane : group.lanes)
        if (lane->error) std::rethrow_exception(lane->error);
}

}  // namespace quantcore::runtime
