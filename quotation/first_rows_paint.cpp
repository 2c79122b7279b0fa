#include "first_rows_paint.h"

#include <chrono>
#include <set>
#include <utility>
#include <vector>

#include "ui/application.h"

namespace qvquote {

namespace {

// How long put-off work waits for a first paint with rows.
constexpr std::chrono::seconds kPutOffAtTheLatest{3};

struct FirstPaint {
    std::function<void()> handler;
    bool done = false;
    // Whether a paint with rows has happened in this process, and the work
    // waiting for one.
    bool rowsPainted = false;
    std::vector<std::function<void()>> putOff;
    // The quote lists awaiting their page, and the work waiting for them.
    std::set<const void*> pagesAwaited;
    std::vector<std::function<void()>> afterPages;
};

FirstPaint& firstPaint() {
    static FirstPaint state;
    return state;
}

// Posts the put-off work to the loop's next turn.
void releasePutOff() {
    std::vector<std::function<void()>> tasks;
    tasks.swap(firstPaint().putOff);
    for (std::function<void()>& task : tasks) plat::Application::postTask(std::move(task));
}

// Posts the work waiting for the awaited pages to the loop's next turn.
void releaseAfterPages() {
    std::vector<std::function<void()>> tasks;
    tasks.swap(firstPaint().afterPages);
    for (std::function<void()>& task : tasks) plat::Application::postTask(std::move(task));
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
    firstPaint().afterPages.push_back(std::move(task));
    plat::Application::postTaskAfter(kPutOffAtTheLatest, releaseAfterPages);
}

void NoteGridPainted() {
    const FirstPaint& s = firstPaint();
    if (!s.afterPages.empty() && s.pagesAwaited.empty()) releaseAfterPages();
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
    releasePutOff();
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
    s.putOff.push_back(std::move(task));
    plat::Application::postTaskAfter(kPutOffAtTheLatest, releasePutOff);
}

}  // namespace qvquote
