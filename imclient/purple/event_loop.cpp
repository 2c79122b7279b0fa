#include "purple/event_loop.h"

#include <glib.h>
#include <libpurple/eventloop.h>

namespace {

constexpr GIOCondition kReadCondition = static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR);
constexpr GIOCondition kWriteCondition = static_cast<GIOCondition>(G_IO_OUT | G_IO_HUP | G_IO_ERR | G_IO_NVAL);

struct InputWatch {
    PurpleInputFunction function;
    gpointer data;
};

gboolean dispatchInput(GIOChannel* source, GIOCondition condition, gpointer data) {
    auto* watch = static_cast<InputWatch*>(data);
    int purpleCondition = 0;
    if (condition & kReadCondition) purpleCondition |= PURPLE_INPUT_READ;
    if (condition & kWriteCondition) purpleCondition |= PURPLE_INPUT_WRITE;
    watch->function(watch->data, g_io_channel_unix_get_fd(source), static_cast<PurpleInputCondition>(purpleCondition));
    return TRUE;
}

void destroyInput(gpointer data) { delete static_cast<InputWatch*>(data); }

guint inputAdd(gint fd, PurpleInputCondition condition, PurpleInputFunction function, gpointer data) {
    int glibCondition = 0;
    if (condition & PURPLE_INPUT_READ) glibCondition |= kReadCondition;
    if (condition & PURPLE_INPUT_WRITE) glibCondition |= kWriteCondition;
    GIOChannel* channel = g_io_channel_unix_new(fd);
    const guint id = g_io_add_watch_full(channel, G_PRIORITY_DEFAULT, static_cast<GIOCondition>(glibCondition),
                                         dispatchInput, new InputWatch{function, data}, destroyInput);
    g_io_channel_unref(channel);
    return id;
}

PurpleEventLoopUiOps ops = {
    g_timeout_add,
    g_source_remove,
    inputAdd,
    g_source_remove,
    nullptr,  // input_get_error: the library's own
    g_timeout_add_seconds,
    nullptr, nullptr, nullptr,
};

}  // namespace

PurpleEventLoopUiOps* GlibEventLoopUiOps() { return &ops; }
