/*
 * Lets one pop-up at a time hold a named lock and publish its window handle in a small file. A
 * newcomer calls closeRunning, then claim, and record once its window exists; release undoes both
 * at the end.
 */
#include "pop_slot.h"

#include <fstream>
#include <string>
#include <thread>

#include "system/atomic_file.h"
#include "ui/message.h"

namespace qvpop {

namespace {

constexpr const char* kPopLockName = "qvpop";

}  // namespace

std::filesystem::path PopSlot::slotFile() { return plat::sys::runtimeFolder() / "qvpop.slot"; }

plat::Handle PopSlot::runningWindow() {
    // The lock is asked first because a slot file can outlast its writer; without a holder its
    // handle means nothing.
    if (!plat::sys::isInstanceRunning(kPopLockName)) return 0;
    std::ifstream in(slotFile());
    std::string text;
    std::getline(in, text);
    return plat::handleFromString(text);
}

void PopSlot::closeRunning() {
    const plat::Handle h = runningWindow();
    if (h != 0) plat::send(h, plat::WM_CLOSE);
}

bool PopSlot::claim(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        lock_ = std::make_unique<plat::sys::SingleInstanceLock>(kPopLockName);
        if (lock_->acquired()) return true;
        lock_.reset();
        // Checked after the attempt, so even a limit of zero tries once.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool PopSlot::record(plat::Handle window) {
    if (!held()) return false;
    const std::filesystem::path file = slotFile();
    // Written atomically so that a notifier reading at the same moment does not see half a handle.
    if (!plat::sys::writeFileAtomically(file, plat::handleToString(window) + "\n")) return false;
    plat::sys::removeOnTermination(file);
    return true;
}

void PopSlot::release() {
    if (held()) {
        plat::sys::forgetOnTermination(slotFile());
        std::error_code ec;
        // The file goes before the lock: in the other order this could delete the record of the
        // pop-up that takes over. The error code keeps a missing file from throwing.
        std::filesystem::remove(slotFile(), ec);
    }
    lock_.reset();
}

}  // namespace qvpop
