#pragma once
// CCallBackMgr: the one channel through which the formula dialogs tell the
// charts, the panels and the keyboard spirit what changed. Formula changes
// are gathered as kind bits and raised once per dialog (send); parameter
// changes and cloud-formula updates are raised at once.
//
// Threads: insert_CallBack and send touch the pending kinds without a lock
// and belong to the UI thread. cloud_index_callBack may run on the engine's
// notification thread; it does not touch the pending kinds. Connecting,
// disconnecting and raising are safe against each other (signals2).

#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

// Change kinds; a raised value is the OR of the kinds gathered with bit 0.
enum _eTypeCallBack : int {
    eCallBack_None = 1,
    eCallBack_Params = 2,
    eCallBack_Params2 = 3,
    eCallBack_Changed = 4,
    eCallBack_Overlay = 0x10,
    eCallBack_Source = 0x40,
    eCallBack_Added = 0x80,
    eCallBack_Removed = 0x100,
    eCallBack_Apply = 0x200,
    eCallBack_EditorClosed = 0x400,
    eCallBack_Favorites = 0x800,
};

class CCallBackMgr {
public:
    using UpdateSignal = boost::signals2::signal<void(int, std::wstring, std::wstring)>;
    using ExplorationSignal = boost::signals2::signal<void(unsigned long, std::vector<unsigned int>, bool)>;

    virtual ~CCallBackMgr();
    CCallBackMgr(const CCallBackMgr&) = delete;
    CCallBackMgr& operator=(const CCallBackMgr&) = delete;

    static CCallBackMgr* instance();

    boost::signals2::connection attention_update(const UpdateSignal::slot_type& slot);
    boost::signals2::connection attention_exploration(const ExplorationSignal::slot_type& slot);

    // Kinds 2 and 3 are raised at once as 2; any other kind is gathered.
    void insert_CallBack(_eTypeCallBack kind, std::wstring first, std::wstring second);
    // Raises the gathered kinds (when there are any) with the two names and
    // clears them.
    void send(std::wstring newName, std::wstring oldName);
    // Raises the result of a selection run at once.
    void send(unsigned long& id, std::vector<unsigned int> stocks, bool flag);

    // Connects cloud_index_callBack to the engine's cloud-formula signal for
    // the life of the process.
    void register_cloud_index_callBack();
    void cloud_index_callBack();

    // The kinds gathered so far (1 when none).
    int pending() const { return m_nPending; }

    static CCallBackMgr s_instance;

private:
    CCallBackMgr();

    int m_nPending = eCallBack_None;
    UpdateSignal m_update;
    ExplorationSignal m_exploration;
};
