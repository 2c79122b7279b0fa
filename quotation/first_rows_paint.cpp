#include "first_rows_paint.h"

#include <utility>

namespace qvquote {

namespace {

struct FirstPaint {
    std::function<void()> handler;
    bool done = false;
};

FirstPaint& firstPaint() {
    static FirstPaint state;
    return state;
}

}  // namespace

void SetFirstRowsPaintedHandler(std::function<void()> handler) {
    FirstPaint& s = firstPaint();
    s.handler = std::move(handler);
    s.done = false;
}

bool FirstRowsPaintAwaited() {
    const FirstPaint& s = firstPaint();
    return !s.done && s.handler;
}

void NoteRowsPainted() {
    FirstPaint& s = firstPaint();
    if (s.done || !s.handler) return;
    s.done = true;
    // Taken out first: the handler may set another one.
    std::function<void()> handler = std::move(s.handler);
    s.handler = nullptr;
    handler();
}

}  // namespace qvquote
