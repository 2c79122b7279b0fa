#pragma once
// The data sources of the quote views: they subscribe to the data API, fetch
// the visible page, keep it in a small cache keyed by grid row and hand values
// to the grids. CQuotationData feeds a quote list (sorted pages, data kind 3),
// CBoardData the six lists of the ranking board (full sort, data kind 9).
//
// Threads: everything runs on the UI thread except pull_Data / push_Data
// called by the data API's callback thread: there they only post
// UM_QUOTATIONDATAPULL / UM_QUOTATIONDATAPUSH to the host window, and the
// owning view calls them again on the UI thread. The source's own lock
// guards the cache; it is never held while g_criticalsection is taken, nor
// while the owner is called back.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/container/flat_map.hpp>
#include <boost/signals2/connection.hpp>

#include "feedgate/api/enums.h"
#include "feedgate/api/title_records.h"
#include "quotation_condition.h"
#include "ui/types.h"

class CGridCtrlEx;

// What a data source tells its owner after it took a page.
class IDataCallback {
public:
    virtual ~IDataCallback() = default;
    virtual void OnPullData() = 0;
    virtual void OnPushData() = 0;
};

struct CRange {
    int first = 0;
    int last = 0;
};

template <class T>
class CQuotationDataBase {
public:
    // Sorted vectors: a board's cells are looked up several times each per
    // push, and a page of 53 rows of 17 values is made anew on each.
    using TitleMap = boost::container::flat_map<int, std::shared_ptr<stTitleFetchData>>;
    using Page = boost::container::flat_map<int, TitleMap>;

    CQuotationDataBase(eDataType_T type, IDataCallback* callback);
    CQuotationDataBase(const CQuotationDataBase& other);
    CQuotationDataBase& operator=(const CQuotationDataBase& other);
    virtual ~CQuotationDataBase();

    virtual void ChangeCondition(T&) {}
    virtual void push_Data(const std::vector<std::uint32_t>&, eDataType_T, eTimePeriod_T, int, std::uint64_t,
                           std::uint64_t, int, unsigned) {}
    virtual void pull_Data(const std::vector<std::uint32_t>&, eDataType_T, eTimePeriod_T, int, std::uint64_t,
                           std::uint64_t, int, unsigned) {}

    void SetGrid(CGridCtrlEx* grid);
    void SetGrid(const std::vector<CGridCtrlEx*>& grids);
    const std::vector<CGridCtrlEx*>& GetGrids() const { return m_vecGrids; }

    std::shared_ptr<stTitleFetchData> GetData(const CGridCtrlEx* grid, int row, int title) const;
    std::shared_ptr<stTitleFetchData> GetDataByID(const CGridCtrlEx* grid, std::uint32_t id, int title) const;
    // The grid row that shows goods `id`; -1 when it is not on the page.
    int GetRowOfGoods(const CGridCtrlEx* grid, std::uint32_t id) const;
    CRange GetRange(const CGridCtrlEx* grid) const;
    std::uint32_t GetBlock(const CGridCtrlEx* grid) const;
    // How many fetched pages were taken into the cache: another number
    // means other values (moved rows keep theirs). UI thread.
    std::uint64_t GetPagesTaken() const { return m_nPagesTaken; }

    const T& GetCondition() const { return m_condition; }
    IDataCallback* GetCallback() const { return m_pCallback; }
    // Where data messages go when no quote list set the library's host
    // window (a ranking board alone in its process).
    void SetFallbackHost(plat::Handle window) { m_hFallbackHost = window; }

protected:
    virtual void ProcData(bool push, unsigned gridCount, unsigned rowsPerGrid,
                          std::shared_ptr<stQuoteListFetchData> result);
    int gridIndex(const CGridCtrlEx* grid) const;
    // Posts the message to the host window (callback thread), unless one of
    // the same kind still waits there: the data service may signal far
    // faster than the UI thread fetches a page, and one fetch after the last
    // signal shows everything the signals before it announced.
    void postToHost(bool push, const std::vector<std::uint32_t>& ids) const;
    // The UI thread takes the waiting message of the kind before it fetches,
    // so a signal during the fetch posts again.
    void takePosted(bool push) const { (*m_posted)[push ? 1 : 0].store(false); }
    void invalidateGrids(bool now) const;
    // Ends both subscriptions under the callback thread's lock; the concrete
    // sources call it first in their destructors, so no signal reaches a
    // source that is half destroyed.
    void unsubscribe();
    // Whether a market began a new trading day since the last fetch (the
    // data service dropped its quotes): the next fetch asks the server
    // anew instead of reading what the service holds. UI thread.
    bool takeNewDay() const { return m_newDay->exchange(false); }
    bool newDayWaiting() const { return m_newDay->load(); }

    std::map<int, Page> m_mapCache;
    std::map<int, std::uint32_t> m_mapBlocks;
    mutable std::recursive_mutex m_lock;
    std::shared_ptr<boost::signals2::scoped_connection> m_pullConnection;
    std::shared_ptr<boost::signals2::scoped_connection> m_pushConnection;
    std::shared_ptr<boost::signals2::scoped_connection> m_noticeConnection;
    IDataCallback* m_pCallback = nullptr;
    std::vector<CGridCtrlEx*> m_vecGrids;
    T m_condition;
    eDataType_T m_eType;
    plat::Handle m_hFallbackHost = 0;
    // Pull and push messages waiting in the host window's queue; shared by
    // copies, as they share the subscriptions.
    std::shared_ptr<std::array<std::atomic<bool>, 2>> m_posted =
        std::make_shared<std::array<std::atomic<bool>, 2>>();
    std::shared_ptr<std::atomic<bool>> m_newDay = std::make_shared<std::atomic<bool>>(false);
    std::uint64_t m_nPagesTaken = 0;

private:
    void subscribe();
};

class CQuotationData : public CQuotationDataBase<CQuotationCondition> {
public:
    explicit CQuotationData(IDataCallback* callback);
    // A copy shares the subscriptions and callback of its source and copies
    // the cache, the grids and the request; it has no trace of its own.
    CQuotationData(const CQuotationData& other)
        : CQuotationDataBase(other), m_watchedBlock(other.m_watchedBlock.load()) {}
    CQuotationData& operator=(const CQuotationData& other) {
        CQuotationDataBase::operator=(other);
        m_watchedBlock.store(other.m_watchedBlock.load());
        return *this;
    }
    ~CQuotationData() override;

    void ChangeCondition(CQuotationCondition& condition) override;
    void push_Data(const std::vector<std::uint32_t>& ids, eDataType_T, eTimePeriod_T, int, std::uint64_t,
                   std::uint64_t, int, unsigned) override;
    void pull_Data(const std::vector<std::uint32_t>& ids, eDataType_T, eTimePeriod_T, int, std::uint64_t,
                   std::uint64_t, int, unsigned) override;
    void ProcData(bool push, int gridCount, int rowsPerGrid, std::shared_ptr<stQuoteListFetchData> result) {
        CQuotationDataBase::ProcData(push, static_cast<unsigned>(gridCount), static_cast<unsigned>(rowsPerGrid),
                                     std::move(result));
    }

    void MoveRow(const CGridCtrlEx* grid, int from, int to);
    void DeleteRow(const CGridCtrlEx* grid, int row);

protected:
    // The base's own stays beside the forwarding one, which int arguments
    // choose.
    using CQuotationDataBase::ProcData;

private:
    void onSignal(bool push, const std::vector<std::uint32_t>& ids);
    int m_nTrace = -1;
    // The block of the request, read by the callback thread's test.
    std::atomic<std::uint32_t> m_watchedBlock{0};
};

class CBoardData : public CQuotationDataBase<CBoardCondition> {
public:
    explicit CBoardData(IDataCallback* callback);
    ~CBoardData() override;

    void ChangeCondition(CBoardCondition& condition) override;
    void push_Data(const std::vector<std::uint32_t>& ids, eDataType_T, eTimePeriod_T, int, std::uint64_t,
                   std::uint64_t, int, unsigned) override;
    void pull_Data(const std::vector<std::uint32_t>& ids, eDataType_T, eTimePeriod_T, int, std::uint64_t,
                   std::uint64_t, int, unsigned) override;
    void ProcData(bool push, int gridCount, int rowsPerGrid, std::shared_ptr<stQuoteListFetchData> result) {
        CQuotationDataBase::ProcData(push, static_cast<unsigned>(gridCount), static_cast<unsigned>(rowsPerGrid),
                                     std::move(result));
    }

protected:
    // The base's own stays beside the forwarding one, which int arguments
    // choose.
    using CQuotationDataBase::ProcData;

private:
    void onSignal(bool push, const std::vector<std::uint32_t>& ids);
    int m_nTrace = -1;
};
