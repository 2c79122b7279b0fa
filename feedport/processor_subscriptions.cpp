// Registrations and subscriptions of DataProcessor: each tells the host
// (commands 1 to 8) and is remembered for the next connection.

#include <cerrno>
#include <mutex>

#include "data_processor.h"
#include "datahelpers/qvlog.h"
#include "pipelink.h"
#include "reply_decoders.h"
#include "request_encoders.h"

namespace feedport {

// Remembers the type, tells the host, then connects the slot. A failed send is logged but undoes
// nothing: the registration stays for the next connection and the caller still gets a live
// connection to the signal.
boost::signals2::connection DataProcessor::AttendDataPullRegister(eDataType_T type, const DataArrivalSlot& slot) {
    int sent;
    {
        std::lock_guard lock(pipeLock_);
        // A set, so registering a type twice keeps one entry, though the command is sent again and
        // a second slot is connected.
        registered_.insert({kAttendDataPullRegister, static_cast<std::uint32_t>(type)});
        sent = Send(request::AttendDataPullRegister(type), true);
    }
    if (sent <= 0)
        WriteLog("[E] %d %s(%d): FAILED %d", errno, "DataProcessor::AttendDataPullRegister", __LINE__,
                 static_cast<int>(type));
    // Types outside kindSlot's list share the last signal, so a slot connected for type 7 sits on
    // the same signal as one for type 10.
    return pull_[kindSlot(static_cast<std::uint32_t>(type))].connect(slot);
}

// Works as the pull registration does, with its own command and the push_ signals, so a type
// registered for both has two entries in registered_.
boost::signals2::connection DataProcessor::AttendDataPushRegister(eDataType_T type, const DataArrivalSlot& slot) {
    int sent;
    {
        std::lock_guard lock(pipeLock_);
        registered_.insert({kAttendDataPushRegister, static_cast<std::uint32_t>(type)});
        sent = Send(request::AttendDataPushRegister(type), true);
    }
    if (sent <= 0)
        WriteLog("[E] %d %s(%d): FAILED %d", errno, "DataProcessor::AttendDataPushRegister", __LINE__,
                 static_cast<int>(type));
    return push_[kindSlot(static_cast<std::uint32_t>(type))].connect(slot);
}

namespace {
// The shared body of the three notice registrations. The members come in as references because
// this is a free function, and the name and line come from the caller so that the log points
// there.
template <typename Signal, typename Slot>
boost::signals2::connection registerNotice(DataProcessor& processor, std::recursive_timed_mutex& pipeLock,
                                           std::set<std::pair<PipeCommand, std::uint32_t>>& registered,
                                           PipeCommand command, const char* what, int line, Signal& signal,
                                           const Slot& slot) {
    int sent;
    {
        std::lock_guard lock(pipeLock);
        // These commands carry no data type, so 0 fills the second half of the key.
        registered.insert({command, 0});
        sent = processor.Send(request::Empty(command), true);
    }
    if (sent <= 0) WriteLog("[E] %d %s(%d): FAILED", errno, what, line);
    return signal.connect(slot);
}
}  // namespace

boost::signals2::connection DataProcessor::EventNoticeRegister(const EventNoticeSlot& slot) {
    return registerNotice(*this, pipeLock_, registered_, kEventNoticeRegister, "DataProcessor::EventNoticeRegister",
                          __LINE__, eventNotice_, slot);
}

boost::signals2::connection DataProcessor::FetchDataEventNoticeRegister(const FetchDataNoticeSlot& slot) {
    return registerNotice(*this, pipeLock_, registered_, kFetchDataEventNoticeRegister,
                          "DataProcessor::FetchDataEventNoticeRegister", __LINE__, fetchDataNotice_, slot);
}

boost::signals2::connection DataProcessor::UpdateUserIndexNoticeRegister(const UserIndexNoticeSlot& slot) {
    return registerNotice(*this, pipeLock_, registered_, kUpdateUserIndexNoticeRegister,
                          "DataProcessor::UpdateUserIndexNoticeRegister", __LINE__, userIndexNotice_, slot);
}

void DataProcessor::AttendDataAddRef(std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
    // The count and the send share one lock, so another thread's release of the same key cannot
    // come between them.
    std::lock_guard lock(pipeLock_);
    // The data service ignores id 0, so there is nothing to tell a new host.
    if (id != 0) ++attended_[{id, static_cast<std::uint32_t>(type), static_cast<std::uint32_t>(period)}];
    Send(request::AttendDataAddRef(id, type, period), true);
}

void DataProcessor::AttendDataRelease(std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
    std::lock_guard lock(pipeLock_);
    const auto it = attended_.find({id, static_cast<std::uint32_t>(type), static_cast<std::uint32_t>(period)});
    // A release without a matching entry changes no count. After two AddRefs the first release
    // leaves 1 and the second erases the entry, so attended_ holds only keys still in use.
    if (it != attended_.end() && --it->second <= 0) attended_.erase(it);
    // Only a serving host needs to hear a release: a new connection hears the
    // attendance as it stands. Without a connection (after FeedportFini, as
    // the caches release theirs at exit) none is made, so no host is started
    // that would outlive the program.
    if (!pipelink_connected()) return;
    Send(request::AttendDataRelease(id, type, period), true);
}

// Asks the host and does not consult attended_. Unlike AddRef and Release this command is
// answered, so it goes through Exchange.
bool DataProcessor::AttendDataCheckRef(std::uint32_t id, eDataType_T type, eTimePeriod_T period) {
    return decodeBool(Exchange(request::AttendDataCheckRef(id, type, period)), kAttendDataCheckRef);
}

// Replaces the whole cache with the host's list and returns the number of titles held. titleLock_
// is kept during the exchange, so other threads that need the cache wait and do not see it half
// filled.
int DataProcessor::LoadTitleCache() {
    GuardedLock<qvmutex> lock(titleLock_);
    titles_.clear();
    const auto titles = decodeTitleList(Exchange(request::Empty(kFetchAllTitle)));
    // Keyed by id: if an id comes twice, the later title wins and the returned count is lower than
    // the list's length.
    for (const stTitle& t : *titles) titles_[static_cast<eTitleID_T>(t.id)] = t;
    return static_cast<int>(titles_.size());
}

// The result is a copy and not null: an id that is not in the cache gives a default stTitle, so
// callers cannot tell a missing title by a null test.
std::shared_ptr<stTitle> DataProcessor::FetchTitle(eTitleID_T id) {
    auto title = std::make_shared<stTitle>();
    bool empty;
    {
        GuardedLock<qvmutex> lock(titleLock_);
        empty = titles_.empty();
    }
    // LoadTitleCache takes titleLock_ itself, so the lock of the check above has ended by now. A
    // load that brings no titles leaves the cache empty, and the next call asks the host again.
    if (empty && LoadTitleCache() == 0) return title;
    GuardedLock<qvmutex> lock(titleLock_);
    const auto it = titles_.find(id);
    if (it != titles_.end()) *title = it->second;
    return title;
}

}  // namespace feedport
