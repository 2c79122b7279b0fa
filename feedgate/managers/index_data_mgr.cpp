// The user's indicator lists: download, indicator files, compare-and-replace
// of the held lists and their copies.

#include "feedgate/managers/index_data_mgr.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "datahelpers/qvlog.h"
#include "feedgate/common/service_slot.h"
#include "feedgate/managers/http_transfer.h"
#include "feedgate/managers/index_document.h"
#include "feedgate/managers/index_text.h"
#include "feedgate/managers/index_web_service.h"
#include "feedgate/store/static_services.h"
#include "feedgate/store/store_log.h"
#include "qvutility.h"
#include "system/atomic_file.h"

namespace {

// Ten minutes, applied to the document and again to each indicator file, so a whole update can
// take far longer.
constexpr int32_t kDownloadTimeoutMs = 600000;

// replaceIfDifferent picks one of these two overloads by item type. A field left out of the
// comparison can change without the held list being updated or a notice being sent.
bool sameItem(const stUserIndexItem& a, const stUserIndexItem& b) {
    return a.indexid == b.indexid && a.indexname == b.indexname && a.indextime == b.indextime;
}

bool sameItem(const stUserIndexFileItem& a, const stUserIndexFileItem& b) {
    return a.indexid == b.indexid && a.indexname == b.indexname && a.indexclass == b.indexclass &&
           a.filepath == b.filepath && a.indextime == b.indextime;
}

// Makes `held` equal to `fresh`; true when anything changed. Call with the
// manager lock held.
template <class Record>
bool replaceIfDifferent(Record& held, const Record& fresh) {
    // Besides catching the plain differences, this ensures that both lists have the same length,
    // which the indexing in the loop below relies on.
    if (held.count != fresh.count || held.type != fresh.type || held.items.size() != fresh.items.size()) {
        held = fresh;
        return true;
    }
    bool changed = false;
    // Items are compared by position, so the same items in another order count as a change.
    for (std::size_t i = 0; i < held.items.size(); ++i) {
        if (sameItem(held.items[i], fresh.items[i])) continue;
        held.items[i] = fresh.items[i];
        changed = true;
    }
    return changed;
}

// Linear search for the first item with this id, null when there is none. The pointer goes into
// record.items and is invalid after the next push_back. Item cannot be deduced from the arguments,
// so callers name both types.
template <class Record, class Item>
const Item* findId(const Record& record, int32_t id) {
    for (const Item& item : record.items)
        if (item.indexid == id) return &item;
    return nullptr;
}

}  // namespace

CIndexDataMgr& CIndexDataMgr::Instance() { return feedgate::ServiceSlot<CIndexDataMgr>::Get(); }

CIndexDataMgr::CIndexDataMgr() : m_indexPath(CQvPathMgr::Instance().GetRootPath() + "/index") {}

CIndexDataMgr::~CIndexDataMgr() = default;

boost::signals2::connection CIndexDataMgr::UpdateUserIndexNoticeRegister(const UserIndexNoticeSlot& slot) {
    return m_noticeSignal.connect(slot);
}

// Returns 0 once the document was downloaded and processed, even if single indicator files failed;
// -1 without a user or without the document.
int CIndexDataMgr::UpdateUserIndex() {
    const std::string user = fgindex::EncodedServiceUser();
    if (user.empty()) return -1;
    return _UpdateIndex(user) ? 0 : -1;
}

// Fetches the list document, builds one pair of lists per kind from it and lets applyList compare
// them with the held ones. m_lock is taken only around short accesses to members, never across a
// download or a notice, so readers do not wait for the network.
bool CIndexDataMgr::_UpdateIndex(const std::string& encodedUser) {
    {
        GuardedLock<qvmutex> guard(m_lock);
        // Cleared before the request, so a failed download leaves it at 0.
        m_documentChanged = 0;
    }
    std::string body;
    const std::string url =
        fgindex::IndexServiceUrl() + "/kmrinner/KMRIF/GetMyIndexFileEx?fld_username=" + encodedUser;
    if (!fgtransfer::GetURLData(url, nullptr, body, kDownloadTimeoutMs)) {
        WriteLog("[E] %d %s(%d): 指标xml下载失败 %s %s", errno, "CIndexDataMgr::_UpdateIndex", __LINE__,
                 encodedUser.c_str(), body.c_str());
        return false;
    }
    bool documentChanged = false;
    {
        GuardedLock<qvmutex> guard(m_lock);
        // The raw text is compared, before any conversion or parsing, so a difference in spacing
        // alone counts as a changed document.
        if (body != m_lastDocument) {
            m_documentChanged = 1;
            m_lastDocument = body;
            documentChanged = true;
        }
    }
    if (documentChanged) WriteLog("[>>] \r\n%s", body.c_str());

    // Runs for an unchanged document too: the files are fetched again, so one that failed last
    // time gets its path on a later update.
    for (const fgindex::IndexDocList& list : fgindex::ParseIndexDocument(fgstore::narrowToUtf8(body))) {
        const int kind = list.kind;
        stUserIndex users;
        stUserIndexFile files;
        users.type = files.type = kind;
        for (const fgindex::IndexDocItem& doc : list.items) {
            stUserIndexFileItem file;
            file.indexid = doc.id;
            file.indexname = utf8string2wstring(doc.name);
            file.indexclass = doc.indexClass;
            if (!doc.timeText.empty() && !fgindex::ParseIndexTime(doc.timeText, file.indextime)) {
                WriteLog("[E] %d %s(%d): 解时间数据失败 \"%s\"", errno, "CIndexDataMgr::_UpdateIndex",
                         __LINE__, doc.timeText.c_str());
                // Sets a defined value whatever the failed parse left behind; the indicator itself
                // stays in the list.
                file.indextime = 0;
            }
            if (!doc.fileUrl.empty()) file.filepath = downloadIndexFile(doc, kind);
            // The held arrays have places for kinds 1 to 4 only. The item of another kind is
            // dropped here, after its file was fetched.
            if (kind < 1 || kind > 4) continue;

            // The first item with an id wins and later ones are only logged. count grows together
            // with items, as replaceIfDifferent compares both.
            if (const auto* held = findId<stUserIndexFile, stUserIndexFileItem>(files, file.indexid)) {
                WriteLog("[E] %d %s(%d): 重复数据 %d=%d %s=%s %d=%d", errno, "CIndexDataMgr::_UpdateIndex",
                         __LINE__, held->indexid, file.indexid, wstring2string(held->indexname).c_str(),
                         wstring2string(file.indexname).c_str(), held->indexclass, file.indexclass);
            } else {
                files.items.push_back(file);
                ++files.count;
            }
            if (const auto* held = findId<stUserIndex, stUserIndexItem>(users, file.indexid)) {
                WriteLog("[E] %d %s(%d): 重复数据 %d=%d %s=%s", errno, "CIndexDataMgr::_UpdateIndex",
                         __LINE__, held->indexid, file.indexid, wstring2string(held->indexname).c_str(),
                         wstring2string(file.indexname).c_str());
            } else {
                users.items.push_back({file.indexid, file.indexname, file.indextime});
                ++users.count;
            }
        }
        bool noticed = false;
        if (kind >= 1 && kind <= 4) applyList(kind, users, files, noticed);
        // Affects the log only. noticed covers this one list and documentChanged the whole
        // document, so a document that changed just in kind 2 also logs a line for an unchanged
        // kind 1.
        if (noticed != documentChanged)
            WriteLog("[E] %d %s(%d): 比较出错 %s %s", errno, "CIndexDataMgr::_UpdateIndex", __LINE__,
                     noticed ? "TRUE" : "FALSE", documentChanged ? "TRUE" : "FALSE");
    }
    return true;
}

// Returns the full path of the stored file, or an empty string after any failure. An empty path
// differs from the one held before, so applyList then reports the list as changed.
std::wstring CIndexDataMgr::downloadIndexFile(const fgindex::IndexDocItem& doc, int kind) {
    const std::string url = fgstore::utf8ToNarrow(doc.fileUrl);
    // Each kind has its own folder, for example index/alg3 for kind 3, so equal file names in two
    // kinds do not overwrite each other.
    const std::string folder = m_indexPath + "/alg" + std::to_string(kind);
    fgindex::MakeDirectoryPath(folder);
    // The name comes from the server: one that could leave the folder is
    // never written, and the indicator keeps an empty file path.
    const std::string name = fgindex::IndexFileName(url);
    if (!name.empty()) {
        // Downloaded beside its name and renamed over it once whole: a cut
        // transfer or a failed one leaves the earlier copy, never half a file.
        const std::string target = folder + "/" + name;
        const std::filesystem::path temporary = plat::sys::makeTemporaryFor(target);
        if (!temporary.empty()) {
            // The order matters: the rename is tried only after a complete download answered with
            // 200, so an error page never replaces the earlier copy.
            if (fgtransfer::GetURLFile(url, temporary.string(), kDownloadTimeoutMs) == 0 &&
                plat::sys::commitFile(temporary, target))
                return string2wstring(target);
            // GetURLFile leaves its file on disk after a failure, so it is removed here. The
            // error_code form keeps a failed removal from throwing.
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
        }
    }
    WriteLog("[E] %d %s(%d): %s", errno, "CIndexDataMgr::_UpdateIndex", __LINE__, url.c_str());
    WriteLog("[E] %d %s(%d): 公式下载失败 %s %d", errno, "CIndexDataMgr::_UpdateIndex", __LINE__,
             fgstore::utf8ToNarrow(doc.name).c_str(), kind);
    return {};
}

// Needs kind between 1 and 4, which the caller checks, because kind - 1 indexes the arrays.
// noticed is only ever set to true here, so the caller must start it at false.
void CIndexDataMgr::applyList(int kind, stUserIndex& users, stUserIndexFile& files, bool& noticed) {
    bool filesChanged = false;
    {
        GuardedLock<qvmutex> guard(m_lock);
        filesChanged = replaceIfDifferent(m_userIndexFile[kind - 1], files);
    }
    if (filesChanged) {
        // Sent after the lock is released and the new list is in place, so a slot that calls
        // GetUserIndexFile(kind) gets the new data. The first argument tells the lists apart: 2
        // for the file list, 1 for the user list.
        m_noticeSignal(2, kind);
        WriteLog("[>>] 指标变化 2 %d", kind);
        noticed = true;
    }
    // User lists are held for kinds 1 and 2 only; kinds 3 and 4 have just a file list.
    if (kind != 1 && kind != 2) return;
    bool usersChanged = false;
    {
        GuardedLock<qvmutex> guard(m_lock);
        usersChanged = replaceIfDifferent(m_userIndex[kind - 1], users);
    }
    if (usersChanged) {
        m_noticeSignal(1, kind);
        WriteLog("[>>] 指标变化 1 %d", kind);
        noticed = true;
    }
}

// Returns a copy made under the lock, so the caller can keep it while an update replaces the held
// list. Another kind gives an empty list, not a null pointer.
std::shared_ptr<stUserIndex> CIndexDataMgr::GetUserIndex(int kind) {
    auto result = std::make_shared<stUserIndex>();
    if (kind == 1 || kind == 2) {
        GuardedLock<qvmutex> guard(m_lock);
        *result = m_userIndex[kind - 1];
    }
    return result;
}

std::shared_ptr<stUserIndexFile> CIndexDataMgr::GetUserIndexFile(int kind) {
    auto result = std::make_shared<stUserIndexFile>();
    if (kind >= 1 && kind <= 4) {
        GuardedLock<qvmutex> guard(m_lock);
        *result = m_userIndexFile[kind - 1];
    }
    return result;
}

std::shared_ptr<stUserIndexFile> CIndexDataMgr::GetIndexList(unsigned n) {
    // The range is tested while n is still unsigned, so a huge value is refused before the cast
    // could turn it negative.
    return n >= 1 && n <= 4 ? GetUserIndexFile(static_cast<int>(n)) : std::make_shared<stUserIndexFile>();
}

