/*
 * Measures the time until a quote list first paints rows and logs it. NoteWaitForLaunch leaves its
 * figure in a variable of this file, which the handler set by LogStartToBoard reads only when it
 * runs. The caller's continuation travels in the same handler and runs after the log line.
 */
#include "start_to_board.h"

#include <chrono>
#include <optional>

#include "datahelpers/qvlog.h"
#include "quotation/first_rows_paint.h"
#include "system/process_clock.h"

namespace shell {
namespace {

std::chrono::milliseconds waitForLaunch{0};

}  // namespace

void NoteWaitForLaunch(std::chrono::milliseconds waited) { waitForLaunch = waited; }

void LogStartToBoard(std::function<void()> afterBoard) {
    const auto terminalStart = std::chrono::steady_clock::now();
    // The handler runs after this function has returned, so it holds its own copy of the start
    // time and takes over afterBoard.
    qvquote::SetFirstRowsPaintedHandler([terminalStart, afterBoard = std::move(afterBoard)] {
        const auto sinceTerminal = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - terminalStart);
        // An empty result is logged as -1.
        const std::optional<long long> sinceProcess = plat::sys::millisecondsSinceProcessStart();
        if (waitForLaunch.count() > 0)
            WriteLog("[>>] start to board: %lld ms from the process's start, %lld ms from the terminal's, "
                     "%lld ms of it waiting for the launcher",
                     sinceProcess.value_or(-1), static_cast<long long>(sinceTerminal.count()),
                     static_cast<long long>(waitForLaunch.count()));
        else
            WriteLog("[>>] start to board: %lld ms from the process's start, %lld ms from the terminal's",
                     sinceProcess.value_or(-1), static_cast<long long>(sinceTerminal.count()));
        if (afterBoard) afterBoard();
    });
}

}  // namespace shell
