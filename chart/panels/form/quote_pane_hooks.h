#pragma once
// The minute dialog's quote pane is this library's single-stock panel: the
// hooks through which the dialog configures it and shows a day's quotes.
// The chart library's own minute dialog gets them with its registrations.
//
// Threads: UI thread only.

#include "chart/timeshare/minute_time_dlg.h"

// The single-stock panel's answers to the minute dialog; a pane of another
// class is left alone.
MinuteQuotePaneHooks singleStock_QuotePaneHooks();
