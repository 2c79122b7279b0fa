#include "first_rows_paint.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>
#include <vector>

#include "ui/application.h"

namespace qvquote {

namespace {

using Clock = std::chrono::steady_clock;

// How long put-off work waits for what it waits for.
constexpr std::chrono::seconds kPutOffAtTheLatest{3};
// A timer of seconds may fire up to a twentieth early.
constexpr auto kTimerSlack = std::chrono::duration_cast<Clock::duration>(kPutOffAtTheLatest) / 10;

// Work put off until an event, each task at the latest kPutOffAtTheLatest
// after it was put off: the timer of one task lets only the tasks due by
// then go, not those put off after it.
class PutOffWork {
public:
    void add(std::function<void()> task) {
        tasks_.push_back({Clock::now() + kPutOffAtTheLatest, std::move(task)});
        plat::Application::postTaskAfter(kPutOffAtTheLatest, [this] { release(Clock::now() + kTimerSlack); });
    }
    // Posts every task to the loop's next turn.
    void releaseAll() { release(Clock::time_point::max()); }
    bool empty() const { return tasks_.empty(); }

private:
    struct Task {
        Clock::time_point due;
        std::function<void()> run;
    };
    void release(Clock::time_point dueBy) {
        const auto stays = std::stable_partition(tasks_.begin(), tasks_.end(),
                                                 [dueBy](const Task& t) { return t.due > dueBy; });
        std::vector<Task> due(std::make_move_iterator(stays), std::make_move_iterator(tasks_.end()));
        tasks_.erase(stays, tasks_.end());
        for (Task& t : due) plat::Application::postTask(std::move(t.run));
    }

    std::vector<Task> tasks_;
};

struct FirstPaint {
    std::function<void()> handler;
    bool done = false;
    // Whether a paint with rows has happened in this process, and the work
    // waiting for one.
    bool rowsPainted = false;
    PutOffWork putOff;
    // The quote lists awaiting their page, and the work waiting for them.
    std::set<const void*> pagesAwaited;
    PutOffWork afterPages;
};

// Lives as long as the process: the timers of put-off work point into it.
FirstPaint& firstPaint() {
    static FirstPaint state;
    return state;
}

}  // namespace

void NotePageAwaited(const void* list, bool awaited) {
    if (awaited) firstPaint().pagesAwaited.insert(list);
    else firstPaint().pagesAwaited.erase(list);
}

bool PageAwaited() { return !firstPaint().pagesAwaited.empty(); }

void AfterAwaitedPages(std::function<void()> task) {
    if (!task) return;
    if (!PageAwaited()) {
        plat::Application::postTask(std::move(task));
        return;
    }
    firstPaint().afterPages.add(std::move(task));
}

void NoteGridPainted() {
    FirstPaint& s = firstPaint();
    if (!s.afterPages.empty() && s.pagesAwaited.empty()) s.afterPages.releaseAll();
}

void SetFirstRowsPaintedHandler(std::function<void()> handler) {
    FirstPaint& s = firstPaint();
    s.handler = std::move(handler);
    s.done = false;
    s.rowsPainted = false;
}

bool FirstRowsPaintAwaited() {
    const FirstPaint& s = firstPaint();
    return (!s.done && s.handler) || !s.putOff.empty();
}

bool FirstBoardAwaited() {
    const FirstPaint& s = firstPaint();
    return !s.done && s.handler;
}

void NoteRowsPainted() {
    FirstPaint& s = firstPaint();
    s.rowsPainted = true;
    s.putOff.releaseAll();
    if (s.done || !s.handler) return;
    s.done = true;
    // Taken out first: the handler may set another one.
    std::function<void()> handler = std::move(s.handler);
    s.handler = nullptr;
    handler();
}

void AfterFirstRows(std::function<void()> task) {
    if (!task) return;
    FirstPaint& s = firstPaint();
    if (s.rowsPainted) {
        plat::Application::postTask(std::move(task));
        return;
    }
    s.putOff.add(std::move(task));
}

}  // namespace qvquote
