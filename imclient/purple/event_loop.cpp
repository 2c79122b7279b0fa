#include "purple/event_loop.h"

#include <set>

#include <glib.h>
#include <libpurple/eventloop.h>

namespace {

constexpr GIOCondition kReadCondition = static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR);
constexpr GIOCondition kWriteCondition = static_cast<GIOCondition>(G_IO_OUT | G_IO_HUP | G_IO_ERR | G_IO_NVAL);

// The ids of the sources the core has on the context. A source leaves when
// glib destroys it: removed by the core, or a timer whose callback returned
// FALSE.
std::set<guint>& liveSources() {
    static std::set<guint> sources;
    return sources;
}

// What a source of the core carries: the core's callback and data, and the
// id glib gave it (0 until the add has returned).
struct TimerSource {
    GSourceFunc function;
    gpointer data;
    guint id = 0;
};

struct InputSource {
    PurpleInputFunction function;
    gpointer data;
    guint id = 0;
};

template <typename Source>
void forgetSource(gpointer data) {
    auto* source = static_cast<Source*>(data);
    if (source->id != 0) liveSources().erase(source->id);
    delete source;
}

gboolean runTimer(gpointer data) {
    auto* source = static_cast<TimerSource*>(data);
    return source->function(source->data);
}

gboolean dispatchInput(GIOChannel* channel, GIOCondition condition, gpointer data) {
    auto* source = static_cast<InputSource*>(data);
    int purpleCondition = 0;
    if (condition & kReadCondition) purpleCondition |= PURPLE_INPUT_READ;
    if (condition & kWriteCondition) purpleCondition |= PURPLE_INPUT_WRITE;
    source->function(source->data, g_io_channel_unix_get_fd(channel), static_cast<PurpleInputCondition>(purpleCondition));
    return TRUE;
}

template <typename Source>
guint track(guint id, Source* source) {
    source->id = id;
    if (id != 0) liveSources().insert(id);
    return id;
}

guint timerAdd(guint interval, GSourceFunc function, gpointer data) {
    auto* source = new TimerSource{function, data};
    return track(g_timeout_add_full(G_PRIORITY_DEFAULT, interval, runTimer, source, forgetSource<TimerSource>), source);
}

guint timerAddSeconds(guint interval, GSourceFunc function, gpointer data) {
    auto* source = new TimerSource{function, data};
    return track(g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, interval, runTimer, source, forgetSource<TimerSource>),
                 source);
}

guint inputAdd(gint fd, PurpleInputCondition condition, PurpleInputFunction function, gpointer data) {
    int glibCondition = 0;
    if (condition & PURPLE_INPUT_READ) glibCondition |= kReadCondition;
    if (condition & PURPLE_INPUT_WRITE) glibCondition |= kWriteCondition;
    GIOChannel* channel = g_io_channel_unix_new(fd);
    auto* source = new InputSource{function, data};
    const guint id = track(g_io_add_watch_full(channel, G_PRIORITY_DEFAULT, static_cast<GIOCondition>(glibCondition),
                                               dispatchInput, source, forgetSource<InputSource>),
                           source);
    g_io_channel_unref(channel);
    return id;
}

PurpleEventLoopUiOps ops = {
    timerAdd,
    g_source_remove,
    inputAdd,
    g_source_remove,
    nullptr,  // input_get_error: the library's own
    timerAddSeconds,
    nullptr, nullptr, nullptr,
};

}  // namespace

PurpleEventLoopUiOps* GlibEventLoopUiOps() { return &ops; }

std::size_t LiveLoopSourceCount() { return liveSources().size(); }

std::size_t RemoveLiveLoopSources() {
    std::size_t removed = 0;
    // Removing one destroys it, which takes it out of the set.
    while (!liveSources().empty()) {
        const guint id = *liveSources().begin();
        if (g_source_remove(id)) ++removed;
        liveSources().erase(id);
    }
    return removed;
}
