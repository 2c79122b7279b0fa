// Replacement of the live static database by a downloaded copy.

#include <cerrno>
#include <filesystem>

#include "feedgate/store/db_mgr.h"
#include "feedgate/store/static_services.h"
#include "feedgate/store/store_log.h"
#include "system/atomic_file.h"

using fgstore::Database;
using fgstore::DbError;

namespace {

// The downloaded copy lies in the download folder "QvTemp"; "Qvtemp" is the
// same folder on a case-blind file system and is read when "QvTemp" has none.
std::string downloadedCopy() {
    const std::string named = fgstore::rootPath("/QvTemp/talvor_static.dat");
    std::error_code ec;
    return std::filesystem::exists(named, ec) ? named : fgstore::rootPath("/Qvtemp/talvor_static.dat");
}

}  // namespace

bool CDBMgr::RePlaceStaticDBFile() {
    const std::string source = downloadedCopy();
    const std::string target = DataFile("talvor_static.dat");
    bool result = false;
    auto move = [&]() {
        // A rename replaces the target in one step, so no reader ever finds
        // half a file; flushed first, so a power cut finds no empty one.
        if (plat::sys::commitFile(source, target)) return true;
        fgstore::logError("CDBMgr::RePlaceStaticDBFile, move failed, " + std::error_code(errno, std::generic_category()).message() + "\r\n");
        return false;
    };
    {
        GuardedLock<qvmutex> guard(lock_);
        const bool wasOpen = static_ != nullptr;
        try {
            if (wasOpen) release(static_);
            // The memory and dynamic databases hold the file through their
            // "static" alias: they let go of it before it is replaced.
            if (memory_) DetachStaticDB(memory_.get());
            for (auto it = dynamic_.rbegin(); it != dynamic_.rend(); ++it)
                if (*it) DetachStaticDB(it->get());
            // A caller may still hold the old connection: the file is not
            // replaced under it.
            if (WaitForReleasedConnections(releaseWaitMs_)) {
                result = move();
            } else {
                fgstore::logError("CDBMgr::RePlaceStaticDBFile, static database still in use\r\n");
            }
            if (wasOpen) {
                static_ = std::make_shared<Database>();
                static_->open(target);
                CreateCustomDBFunction(static_.get());
                CreateDBTable(static_.get(), "static-view");
                CreateDBTable(static_.get(), "static-table-dynamic");
            }
        } catch (const DbError& e) {
            fgstore::logError(std::string("CDBMgr::RePlaceStaticDBFile, ") + e.what() + "\r\n");
            result = false;
        }
        if (memory_) AttachStaticDB(memory_.get());
        for (auto it = dynamic_.rbegin(); it != dynamic_.rend(); ++it)
            if (*it) AttachStaticDB(it->get());
    }
    if (auto& load = fgstore::storeServices().loadStaticData) load();
    return result;
}
