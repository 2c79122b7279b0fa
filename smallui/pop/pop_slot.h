#pragma once
// One pop-up at a time, per user: the running pop-up holds the lock
// "qvpop" in the runtime folder and records its window in the slot file
// beside it. A new notifier asks the window named there to close and waits
// for the lock to come free.

#include <chrono>
#include <filesystem>
#include <memory>

#include "system/system.h"
#include "ui/types.h"

namespace qvpop {

class PopSlot {
public:
    static std::filesystem::path slotFile();
    // The window recorded by the running pop-up; 0 when there is none.
    static plat::Handle runningWindow();
    // Asks the running pop-up to close and waits until it has handled it.
    static void closeRunning();
    // Takes the lock, waiting at most `limit` for the previous pop-up to end.
    bool claim(std::chrono::milliseconds limit);
    // Records the window (only while the lock is held).
    bool record(plat::Handle window);
    // Clears the record and lets the lock go.
    void release();
    bool held() const { return lock_ && lock_->acquired(); }

private:
    std::unique_ptr<plat::sys::SingleInstanceLock> lock_;
};

}  // namespace qvpop
