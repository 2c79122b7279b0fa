/*
 * Keeps the searchable list of commodities and formulas behind the keyboard picker, and matches
 * typed text against it. Requests to build set flags in a single Builder, whose worker thread
 * collects them, builds a new Database without holding the lock, and swaps it in as an immutable
 * snapshot. Match takes the current snapshot, so it can run while a build is under way. All state
 * shared between the threads sits in Builder under one mutex. UninitDB stops the worker and
 * empties the list; a later request starts a new worker.
 */
#include "input_spirit.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "qvutility.h"
#include "select_goods_dlg.h"
#include "ui/application.h"

namespace {

struct Indexed {
    SpiritEntry entry;
    std::wstring upperCode;  // for matching
    std::wstring upperPy;
};

struct Database {
    std::vector<Indexed> commodities;
    std::vector<Indexed> formulas;
};

// Folds only a to z. Codes, pinyin and typed text all pass through here, so comparisons ignore
// case as long as both sides use it.
std::wstring upper(std::wstring s) {
    for (auto& c : s)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return s;
}

bool startsWith(const std::wstring& s, const std::wstring& prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

std::vector<Indexed> formulaEntries(const std::vector<std::string>& keys, const std::vector<std::string>& names) {
    std::vector<Indexed> out;
    // Lists of unequal length are cut to the shorter: 5 keys with 3 names give 3 entries.
    const std::size_t n = std::min(keys.size(), names.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Indexed e;
        e.entry.id = CInputSpirit::kFormulaEntry;
        e.entry.code = string2wstring(keys[i]);
        e.entry.name = string2wstring(names[i]);
        e.entry.kind = 1;
        e.upperCode = upper(e.entry.code);
        // The initials of a formula's name serve matching only; entry.py stays empty for formulas.
        e.upperPy = upper(Hz2Py(e.entry.name));
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<Indexed> commodityEntries(const std::vector<SpiritCommodity>& list) {
    std::vector<Indexed> out;
    out.reserve(list.size());
    for (const auto& c : list) {
        Indexed e;
        e.entry.id = c.id;
        e.entry.code = c.code;
        e.entry.name = c.name;
        e.entry.py = Hz2Py(c.name);
        e.entry.kind = 0;
        e.upperCode = upper(c.code);
        e.upperPy = upper(e.entry.py);
        out.push_back(std::move(e));
    }
    // Match walks the list in order and stops at its limit, so this sort decides which commodities
    // come first and which are cut off. Entries with equal codes may come out in either order.
    std::sort(out.begin(), out.end(), [](const Indexed& a, const Indexed& b) { return a.upperCode < b.upperCode; });
    return out;
}

// The keyboard's command numbers: typed exactly, they lead the list, and
// choosing one hands the number to the main tab. The names follow the pages
// the shipped tab scripts open for them.
struct SpiritCommand {
    std::uint32_t number;
    const wchar_t* name;
};
constexpr SpiritCommand kSpiritCommands[] = {
    {1, L"个股资料"},         {2, L"板块"},             {3, L"上证指数"},         {4, L"深证成指"},
    {5, L"K线分时切换"},      {6, L"自选股"},           {8, L"资讯"},             {10, L"个股资料"},
    {30, L"云指标"},          {60, L"沪深A股涨幅排名"}, {61, L"上证A股涨幅排名"}, {62, L"深证A股涨幅排名"},
    {63, L"行业板块涨幅排名"}, {64, L"地区板块涨幅排名"}, {65, L"上证债券涨幅排名"}, {66, L"深证债券涨幅排名"},
    {67, L"上证基金涨幅排名"}, {68, L"深证基金涨幅排名"}, {69, L"上证指数涨幅排名"}, {80, L"沪深A股综合排名"},
    {81, L"上证A股综合排名"}, {82, L"深证A股综合排名"}, {83, L"行业板块综合排名"}, {84, L"地区板块综合排名"},
    {85, L"上证债券综合排名"}, {86, L"深证债券综合排名"}, {87, L"上证基金综合排名"}, {88, L"深证基金综合排名"},
    {89, L"上证指数综合排名"}, {91, L"1分钟K线"},        {92, L"5分钟K线"},        {93, L"15分钟K线"},
    {94, L"30分钟K线"},       {95, L"60分钟K线"},       {96, L"日K线"},           {97, L"周K线"},
    {98, L"月K线"},           {99, L"季K线"},           {910, L"年K线"},          {611, L"概念板块涨幅排名"},
    {612, L"期货涨幅排名"},   {613, L"深证指数涨幅排名"}, {811, L"概念板块综合排名"}, {812, L"期货综合排名"},
    {813, L"深证指数综合排名"},
};

// Compares the whole text, not the value: "6" finds command 6, while "06" and "600" find nothing.
const SpiritCommand* commandByCode(const std::wstring& typed) {
    for (const auto& c : kSpiritCommands)
        if (std::to_wstring(c.number) == typed) return &c;
    return nullptr;
}

// The worker that builds databases. Requests coalesce: a newer formula list
// replaces one not yet built.
class Builder {
public:
    static Builder& instance() {
        static Builder builder;
        return builder;
    }
    // Destroying a std::thread that is still joinable ends the process, so the worker is joined
    // first.
    ~Builder() { stop(); }

    void setSource(CInputSpirit::CommoditySource source) {
        std::lock_guard lock(mutex_);
        source_ = std::move(source);
    }

    void request(bool commodities, std::vector<std::string> keys, std::vector<std::string> names) {
        std::unique_lock lock(mutex_);
        // Only ever sets the flag, so a formula update cannot cancel a fetch still waiting. InitDB
        // followed at once by UpdateFormula may thus end in one build, with fetched commodities
        // and the newer formulas.
        if (commodities) wantCommodities_ = true;
        formulas_ = std::make_pair(std::move(keys), std::move(names));
        wakeLocked();
    }

    // The commodities fetched again; the formula entries stay as they are.
    void requestCommodities() {
        std::unique_lock lock(mutex_);
        wantCommodities_ = true;
        wakeLocked();
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            wake_.notify_all();
        }
        // Joined without the lock, because the worker needs the mutex to see stopping_ or to
        // finish its build. This waits for a source call in progress to return, so the source
        // itself, running on the worker, must not call stop.
        if (worker_.joinable()) worker_.join();
        std::lock_guard lock(mutex_);
        // Requests that came in before or during the join are dropped with the old data. builds_
        // is left alone, so the count never falls back for callers that compare it.
        wantCommodities_ = false;
        formulas_.reset();
        building_ = false;
        built_ = false;
        db_ = std::make_shared<const Database>();
    }

    std::shared_ptr<const Database> snapshot() const {
        std::lock_guard lock(mutex_);
        return db_;
    }
    std::uint64_t builds() const {
        std::lock_guard lock(mutex_);
        return builds_;
    }
    // A build finished since the database was last emptied, and none is
    // asked for or under way.
    bool current() const {
        std::lock_guard lock(mutex_);
        return built_ && !building_ && !wantCommodities_ && !formulas_;
    }

private:
    // Starts the worker when none runs, and wakes it.
    void wakeLocked() {
        if (!worker_.joinable()) {
            // After stop() the flag is still set; a new worker would return at once if it were not
            // cleared here.
            stopping_ = false;
            worker_ = std::thread([this] { run(); });
        }
        wake_.notify_all();
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // The condition is tested before sleeping, so a request made before the worker got
            // here is not missed.
            wake_.wait(lock, [&] { return stopping_ || wantCommodities_ || formulas_; });
            if (stopping_) return;
            const bool fetch = wantCommodities_;
            wantCommodities_ = false;
            auto formulas = std::move(formulas_);
            // A moved-from optional still holds a value. Without the reset the wait above would
            // pass again at once and build from the emptied lists.
            formulas_.reset();
            // Copied so that the source can be called without the lock; one installed meanwhile
            // takes effect at the next fetch.
            auto source = source_;
            auto current = db_;
            // The request flags are already clear at this point, so this flag alone keeps
            // current() from answering true before the new data is in place.
            building_ = true;
            lock.unlock();

            auto next = std::make_shared<Database>();
            if (fetch) {
                if (source) {
                    next->commodities = commodityEntries(source());
                } else {
                    g_write_log(true, ".di.err", "CInputSpirit::InitDB, no commodity source installed\r\n");
                }
            } else {
                // The half that was not asked for is copied from the present database, since a
                // published one is never changed.
                next->commodities = current->commodities;
            }
            next->formulas = formulas ? formulaEntries(formulas->first, formulas->second) : current->formulas;

            lock.lock();
            building_ = false;
            // A stop during the build discards the result, and no task is posted for it.
            if (stopping_) return;
            db_ = std::move(next);
            ++builds_;
            built_ = true;
            // A picker opened before this build matched against the older
            // list (at the start an empty one): it reads the new one.
            plat::Application::postTask(&CSelectGoodsDlg::DatabaseBuilt);
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::thread worker_;
    bool stopping_ = false;
    bool wantCommodities_ = false;
    // Keys and names of the latest request; empty means the formulas stay as they are. Two empty
    // lists are a value, and clear them.
    std::optional<std::pair<std::vector<std::string>, std::vector<std::string>>> formulas_;
    CInputSpirit::CommoditySource source_;
    // Never null, so readers can use a snapshot before the first build.
    std::shared_ptr<const Database> db_ = std::make_shared<const Database>();
    std::uint64_t builds_ = 0;
    bool building_ = false;
    bool built_ = false;
};

}  // namespace

void CInputSpirit::SetCommoditySource(CommoditySource source) { Builder::instance().setSource(std::move(source)); }

void CInputSpirit::InitDB(const std::vector<std::string>& keys, const std::vector<std::string>& names) {
    Builder::instance().request(true, keys, names);
}

void CInputSpirit::UpdateFormula(const std::vector<std::string>& keys, const std::vector<std::string>& names) {
    Builder::instance().request(false, keys, names);
}

void CInputSpirit::ReloadCommodities() { Builder::instance().requestCommodities(); }

void CInputSpirit::UninitDB() { Builder::instance().stop(); }

std::uint64_t CInputSpirit::BuildCount() { return Builder::instance().builds(); }
bool CInputSpirit::Current() { return Builder::instance().current(); }
std::size_t CInputSpirit::CommodityCount() { return Builder::instance().snapshot()->commodities.size(); }
std::size_t CInputSpirit::FormulaCount() { return Builder::instance().snapshot()->formulas.size(); }

std::vector<SpiritEntry> CInputSpirit::Match(const std::wstring& typed, std::size_t limit) {
    std::vector<SpiritEntry> out;
    const std::wstring key = upper(typed);
    if (key.empty() || limit == 0) return out;
    // A command takes one place of the limit. Typing "60" lists command 60 first, then commodities
    // whose codes start with 60, such as 600000, then formulas with such keys.
    if (const SpiritCommand* command = commandByCode(key)) {
        SpiritEntry e;
        e.id = command->number;
        e.code = key;
        e.name = command->name;
        e.kind = 1;
        out.push_back(std::move(e));
        if (out.size() >= limit) return out;
    }
    // Holding the pointer keeps this build alive even if the worker swaps in a newer one during
    // the search.
    const auto db = Builder::instance().snapshot();
    // Rank 0: code prefix; rank 1: pinyin or formula-key prefix. Commodities
    // are kept sorted by code, so each pass yields them in code order.
    const std::vector<Indexed>* lists[] = {&db->commodities, &db->formulas};
    for (int rank = 0; rank < 2 && out.size() < limit; ++rank) {
        for (const auto* list : lists) {
            for (const auto& e : *list) {
                // Rank 1 leaves out entries whose code also matches, as rank 0 has already listed
                // them.
                const bool hit = rank == 0 ? startsWith(e.upperCode, key)
                                           : !startsWith(e.upperCode, key) && startsWith(e.upperPy, key);
                if (!hit) continue;
                out.push_back(e.entry);
                if (out.size() >= limit) return out;
            }
        }
    }
    return out;
}
