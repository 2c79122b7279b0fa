#pragma once
// CIndexDataMgr: the signed-in user's indicators.
// - The indicator lists: downloaded as an XML document from the indicator
//   web service, each indicator file stored under root + "/index/alg<kind>",
//   the lists held in memory and copied out by GetUserIndex and
//   GetUserIndexFile.
// - The cloud stock pool: a SQL script for the user from the same service,
//   run in the indicator database.
// - The indicator ranking queries over the indicator database.
// The notice signal (code, kind) fires when a held list changed (1: user
// list, 2: file list, kind = list kind) or the stock-pool script has run
// (0, 0).
//
// The service's address is the first value of the string-table key
// "IndexWebServiceURL" (e.g. "http://host:port"); the user is the one of
// CStaticDataMgr::SetUserInfo.
//
// Threads: every operation runs on its caller's thread. The manager lock
// guards the held lists only and is held while one list is compared and
// replaced or copied out, never during a download, a database call or a
// fire; notice slots run on the firing thread without the lock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "feedgate/api/index_records.h"
#include "feedgate/api/signal_types.h"
#include "feedgate/managers/data_mgr_base.h"

namespace fgindex {
struct IndexDocItem;
}

class CIndexDataMgr : public CDataMgrBase {
public:
    // The running data service's manager (DataService owns it).
    static CIndexDataMgr& Instance();

    // Fixes the index folder (CQvPathMgr root + "/index"). The process uses
    // Instance(); tests build their own managers over their own folders.
    CIndexDataMgr();
    ~CIndexDataMgr() override;

    // 0 when the list download succeeded, -1 otherwise (also with no user
    // or the user "default").
    int UpdateUserIndex();
    // The same refresh under the name the network IO and the static data
    // use.
    int RefreshUserIndexList() { return UpdateUserIndex(); }
    // The download of the lists for the percent-encoded user name; false
    // only when the download failed.
    bool _UpdateIndex(const std::string& encodedUser);

    // Copies of the held lists: user lists of kinds 1 and 2, file lists of
    // kinds 1 to 4; another kind gives an empty record (count 0, kind 0).
    // Never null.
    std::shared_ptr<stUserIndex> GetUserIndex(int kind);
    std::shared_ptr<stUserIndexFile> GetUserIndexFile(int kind);
    // File list n (1 to 4), for the static data's cloud stock-pool blocks.
    std::shared_ptr<stUserIndexFile> GetIndexList(unsigned n);

    boost::signals2::connection UpdateUserIndexNoticeRegister(const UserIndexNoticeSlot& slot);

    // The cloud stock-pool refresh: -1 after a normal run (also with no
    // user and after a failed download), 0 when the script failed.
    int _InsertSqlFiles();
    int UpdateCloudSelectStock() { return _InsertSqlFiles(); }
    // Only makes sure the manager exists; 0.
    int UpdateIndexRankingData() { return 0; }

    // Ranking rows of tmp_stockindex_tab in fld_id order, at most maxRows.
    // Never null.
    std::shared_ptr<stIndexRankingFetchData> FetchIndexRankingData(std::string code, int market, int rateType,
                                                                   int maxRows);
    std::shared_ptr<stIndexRankingFetchData> FetchIndexRankingData(int stockId, int rateType, int maxRows);
    // The export's four-int form: the second argument is not used.
    std::shared_ptr<stIndexRankingFetchData> FetchIndexRankingData(int stockId, int unused, int rateType,
                                                                   int maxRows);

    // Cloud stock pools by indicator name (narrow text, GBK); the pool's
    // rows in stockid_tab are named name + "(云)".
    int GetCloudStockCount(const std::string& name);
    std::shared_ptr<std::vector<uint32_t>> GetCloudStockIds(const std::string& name);
    int GetCloudPoolSize(const std::string& name) { return GetCloudStockCount(name); }
    std::shared_ptr<std::vector<uint32_t>> GetCloudPoolStocks(const std::string& name) {
        return GetCloudStockIds(name);
    }

    // root + "/index", without a closing separator.
    const std::string& IndexFolder() const { return m_indexPath; }

private:
    // Downloads one indicator file into the folder of its list kind; the
    // local path, or an empty text when it was not stored.
    std::wstring downloadIndexFile(const fgindex::IndexDocItem& doc, int kind);
    // Compare-and-replace of the held slots of one list, then its notices.
    void applyList(int kind, stUserIndex& users, stUserIndexFile& files, bool& noticed);

    qvmutex m_lock;
    stUserIndex m_userIndex[4];
    stUserIndexFile m_userIndexFile[4];
    std::string m_indexPath;
    boost::signals2::signal<UserIndexNoticeSignature> m_noticeSignal;
    std::string m_lastDocument;
    int m_documentChanged = 0;
};

