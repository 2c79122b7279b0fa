#include "quantcore/data/stk_his_data.h"

#include <compare>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <mutex>

#include "datahelpers/qvtime.h"
#include "quantcore/data/bar_time_reader.h"
#include "quantcore/data/stk_data.h"
#include "quantcore/store/formula_text.h"

namespace {
const tagSTKDATA kZeroBar{};
// Guards the column pointers of every history; held only to read or swap a
// pointer, or to add one bar to columns nobody shares.
std::mutex g_columnsLock;
const tagSTKDATAEx kZeroEx{};
}  // namespace

CStkHisData::CStkHisData(eTimePeriod_T period, eDividedInfo_T mode) : m_period(period), m_mode(mode) {}

CStkHisData::CStkHisData(unsigned id, const stKchartFetchData& data, eTimePeriod_T period, eDividedInfo_T mode)
    : m_period(period), m_mode(mode) {
    set(id, data, period, mode);
}

tagSTKDATA CStkHisData::convert(const stHistory_T& r, uint32_t scale, int type) {
    tagSTKDATA bar = convertPrices(r, scale, type);
    // qvtime_to_time_t drops the milliseconds and reads the fields as local time.
    bar.time = qvtime_to_time_t(r.time);
    return bar;
}

namespace {

// Four prices divided at once: each lane is the same single-precision
// division as one at a time, so the bits are the same.
typedef float HisPriceQuad __attribute__((vector_size(16)));

float priceDivisor(uint32_t scale) { return scale ? static_cast<float>(scale) : 100.0f; }

// Futures keep the open interest where shares keep the amount.
bool holdsOpenInterest(int type) { return type == 14 || type == 22; }

// Writes the fields of r but the time straight into bar.
inline void writeBarPrices(tagSTKDATA& bar, const stHistory_T& r, float divisor, bool openInterest) {
    HisPriceQuad prices = {static_cast<float>(r.open), static_cast<float>(r.high), static_cast<float>(r.low),
                           static_cast<float>(r.close)};
    prices /= divisor;
    bar.open = prices[0];
    bar.high = prices[1];
    bar.low = prices[2];
    bar.close = prices[3];
    bar.volume = static_cast<float>(r.volume);
    uint32_t word = static_cast<uint32_t>(r.open_interest);
    bar.amount = openInterest ? static_cast<float>(word) : static_cast<float>(r.amount);
    bar.advance = static_cast<uint16_t>(word & 0xFFFF);
    bar.decline = static_cast<uint16_t>(word >> 16);
}

// One field of a record before any division.
template <int Field>
float rawField(const stHistory_T& r, bool openInterest) {
    if constexpr (Field == 0) return static_cast<float>(r.open);
    else if constexpr (Field == 1) return static_cast<float>(r.high);
    else if constexpr (Field == 2) return static_cast<float>(r.low);
    else if constexpr (Field == 3) return static_cast<float>(r.close);
    else if constexpr (Field == 4) return static_cast<float>(r.volume);
    else return openInterest ? static_cast<float>(static_cast<uint32_t>(r.open_interest)) : static_cast<float>(r.amount);
}

typedef float HisPriceOctet __attribute__((vector_size(32)));

// One field of every record into out (sized alike): the same arithmetic
// as writeBarPrices, field by field. Prices are divided eight at a time,
// each lane the same single-precision division as one at a time (the same
// bits): one by one the divisions were most of a column's time.
template <int Field>
void convertField(const HistoryItems& items, float divisor, bool openInterest, float* out) {
    auto at = items.begin();
    size_t left = items.size();
    if constexpr (Field <= 3) {
        for (; left >= 8; left -= 8) {
            HisPriceOctet prices;
            for (int k = 0; k < 8; ++k, ++at) prices[k] = rawField<Field>(*at, openInterest);
            prices /= divisor;
            std::memcpy(out, &prices, sizeof prices);
            out += 8;
        }
        for (; left > 0; --left, ++at) *out++ = rawField<Field>(*at, openInterest) / divisor;
    } else {
        for (; left > 0; --left, ++at) *out++ = rawField<Field>(*at, openInterest);
    }
}

}  // namespace

tagSTKDATA CStkHisData::convertPrices(const stHistory_T& r, uint32_t scale, int type) {
    tagSTKDATA bar;
    writeBarPrices(bar, r, priceDivisor(scale), holdsOpenInterest(type));
    return bar;
}

void CStkHisData::set(unsigned id, const stKchartFetchData& data, eTimePeriod_T period, eDividedInfo_T mode) {
    set(id, std::make_shared<const stKchartFetchData>(data), period, mode);
}

void CStkHisData::set(unsigned id, std::shared_ptr<const stKchartFetchData> data, eTimePeriod_T period,
                      eDividedInfo_T mode) {
    m_period = period;
    m_mode = mode;
    if (!data) {
        clear();
        return;
    }
    uint32_t scale = 100;
    int type = 0;
    CStkData::instance().scale_and_type(id, scale, type);
    // Nothing is converted here: the columns when first asked for, the bar
    // records when something first reads a bar.
    retire_columns();
    m_divisor = priceDivisor(scale);
    m_openInterest = holdsOpenInterest(type);
    m_loadedCount = data->items.size();
    m_source = std::move(data);
    m_barsBuilt.store(false, std::memory_order_release);
}

void CStkHisData::clear() {
    retire_columns();
    // No bar, and none built: the record buffer stays as it is, so the next
    // load of as many bars builds over it without clearing it first.
    m_source.reset();
    m_loadedCount = 0;
    m_barsBuilt.store(false, std::memory_order_release);
}

void CStkHisData::retire_columns() {
    std::lock_guard<std::mutex> lock(g_columnsLock);
    for (int f = 0; f < kColumnCount; ++f) {
        auto held = std::const_pointer_cast<std::vector<float>>(std::move(m_columns[f]));
        m_columns[f].reset();
        if (!held) continue;
        std::shared_ptr<std::vector<float>>& spare = m_spareColumns[f];
        // A column a caller still holds (a formula keeps its price series
        // until its next run) is let go by then; one that is free now is as
        // good. Nobody can take a spare while the lock is held.
        if (!spare || spare.use_count() != 1 || held.use_count() == 1) spare = std::move(held);
    }
}

void CStkHisData::build_bars() const {
    std::lock_guard<std::mutex> build(m_buildLock);
    if (m_barsBuilt.load(std::memory_order_relaxed)) return;
    // While the records are not built the fetch records are there, and only
    // a change to the history (never beside a reader) replaces them.
    if (!m_source) {  // cleared
        m_bars.clear();
        m_barsBuilt.store(true, std::memory_order_release);
        return;
    }
    const HistoryItems& items = m_source->items;
    m_bars.resize(items.size());
    // The times come from the reader's latest list while the bars follow
    // it, one comparison a bar in registers; the reader answers the rest.
    quantcore::BarTimeReader reader;
    const quantcore::BarTimeKnown* known_end = nullptr;
    const quantcore::BarTimeKnown* known_start = reader.ahead(known_end);
    const quantcore::BarTimeKnown* known = known_start;
    tagSTKDATA* bar = m_bars.data();
    for (const stHistory_T& r : items) {
        const qvtime t = r.time;
        writeBarPrices(*bar, r, m_divisor, m_openInterest);
        if (known != known_end && known->time == t) {
            bar->time = known->answer;
            ++known;
        } else {
            reader.took(static_cast<size_t>(known - known_start));
            bar->time = reader(t);
            known = known_start = reader.ahead(known_end);
        }
        ++bar;
    }
    reader.took(static_cast<size_t>(known - known_start));
    m_barsBuilt.store(true, std::memory_order_release);
    // The records hold everything now; a column asked for later is gathered from them.
    std::lock_guard<std::mutex> converting(m_convertLock);
    m_source.reset();
}

void CStkHisData::copy_from(const CStkHisData& other) {
    std::lock_guard<std::mutex> build(other.m_buildLock);
    const bool built = other.m_barsBuilt.load(std::memory_order_acquire);
    if (built) m_bars = other.m_bars;
    m_source = other.m_source;
    m_loadedCount = other.m_loadedCount;
    m_divisor = other.m_divisor;
    m_openInterest = other.m_openInterest;
    m_barsBuilt.store(built, std::memory_order_release);
    std::lock_guard<std::mutex> lock(g_columnsLock);
    m_columns = other.m_columns;
}

namespace {

// One field of each bar in [first, last), read as a random-access range so
// that the column is sized once and written once.
template <float tagSTKDATA::*Field>
class BarFieldIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = float;
    using difference_type = std::ptrdiff_t;
    using pointer = const float*;
    using reference = const float&;

    BarFieldIterator() = default;
    explicit BarFieldIterator(const tagSTKDATA* at) : m_at(at) {}
    reference operator*() const { return m_at->*Field; }
    reference operator[](difference_type n) const { return m_at[n].*Field; }
    BarFieldIterator& operator++() { ++m_at; return *this; }
    BarFieldIterator operator++(int) { BarFieldIterator was = *this; ++m_at; return was; }
    BarFieldIterator& operator--() { --m_at; return *this; }
    BarFieldIterator operator--(int) { BarFieldIterator was = *this; --m_at; return was; }
    BarFieldIterator& operator+=(difference_type n) { m_at += n; return *this; }
    BarFieldIterator& operator-=(difference_type n) { m_at -= n; return *this; }
    friend BarFieldIterator operator+(BarFieldIterator i, difference_type n) { return i += n; }
    friend BarFieldIterator operator+(difference_type n, BarFieldIterator i) { return i += n; }
    friend BarFieldIterator operator-(BarFieldIterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(BarFieldIterator a, BarFieldIterator b) { return a.m_at - b.m_at; }
    friend bool operator==(BarFieldIterator a, BarFieldIterator b) { return a.m_at == b.m_at; }
    friend auto operator<=>(BarFieldIterator a, BarFieldIterator b) { return a.m_at <=> b.m_at; }

private:
    const tagSTKDATA* m_at = nullptr;
};

template <float tagSTKDATA::*Field>
void gatherBarField(const std::vector<tagSTKDATA>& bars, std::vector<float>& out) {
    out.assign(BarFieldIterator<Field>(bars.data()), BarFieldIterator<Field>(bars.data() + bars.size()));
}
}  // namespace

CStkHisData::CStkHisData(const CStkHisData& other) : m_period(other.m_period), m_mode(other.m_mode), m_ex(other.m_ex) {
    copy_from(other);
}

CStkHisData::CStkHisData(CStkHisData&& other) noexcept
    : m_period(other.m_period),
      m_mode(other.m_mode),
      m_bars(std::move(other.m_bars)),
      m_barsBuilt(other.m_barsBuilt.load(std::memory_order_acquire)),
      m_source(std::move(other.m_source)),
      m_loadedCount(other.m_loadedCount),
      m_divisor(other.m_divisor),
      m_openInterest(other.m_openInterest),
      m_ex(std::move(other.m_ex)) {
    other.m_bars.clear();
    other.m_source.reset();
    other.m_barsBuilt.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> lock(g_columnsLock);
    m_columns = std::move(other.m_columns);
    for (Column& c : other.m_columns) c.reset();
}

CStkHisData& CStkHisData::operator=(const CStkHisData& other) {
    if (this == &other) return *this;
    m_period = other.m_period;
    m_mode = other.m_mode;
    m_ex = other.m_ex;
    copy_from(other);
    return *this;
}

void CStkHisData::drop_columns() {
    std::lock_guard<std::mutex> lock(g_columnsLock);
    for (Column& c : m_columns) c.reset();
}

CStkHisData::Column CStkHisData::column(int field) const {
    if (field < 0 || field >= kColumnCount) return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_columnsLock);
        if (m_columns[field]) return m_columns[field];
    }
    // Converted outside the columns lock, which every history shares; the
    // convert lock keeps a second reader of this history from converting
    // the same column again.
    std::lock_guard<std::mutex> converting(m_convertLock);
    std::shared_ptr<std::vector<float>> values;
    {
        std::lock_guard<std::mutex> lock(g_columnsLock);
        if (m_columns[field]) return m_columns[field];
        // An earlier load's buffer nobody holds any more: no new memory to fault in.
        if (m_spareColumns[field] && m_spareColumns[field].use_count() == 1) values = std::move(m_spareColumns[field]);
    }
    if (!values) values = std::make_shared<std::vector<float>>();
    convert_column(field, *values);
    std::lock_guard<std::mutex> lock(g_columnsLock);
    m_columns[field] = std::move(values);
    return m_columns[field];
}

void CStkHisData::convert_column(int field, std::vector<float>& out) const {
    if (m_source) {
        const HistoryItems& items = m_source->items;
        out.resize(items.size());
        float* to = out.data();
        switch (field) {
            case 0: convertField<0>(items, m_divisor, m_openInterest, to); break;
            case 1: convertField<1>(items, m_divisor, m_openInterest, to); break;
            case 2: convertField<2>(items, m_divisor, m_openInterest, to); break;
            case 3: convertField<3>(items, m_divisor, m_openInterest, to); break;
            case 4: convertField<4>(items, m_divisor, m_openInterest, to); break;
            default: convertField<5>(items, m_divisor, m_openInterest, to); break;
        }
        return;
    }
    // Without fetch records the history was cleared, or the bars are built
    // (building lets the records go only after saying so).
    if (!m_barsBuilt.load(std::memory_order_acquire)) {
        out.clear();
        return;
    }
    switch (field) {
        case 0: gatherBarField<&tagSTKDATA::open>(m_bars, out); break;
        case 1: gatherBarField<&tagSTKDATA::high>(m_bars, out); break;
        case 2: gatherBarField<&tagSTKDATA::low>(m_bars, out); break;
        case 3: gatherBarField<&tagSTKDATA::close>(m_bars, out); break;
        case 4: gatherBarField<&tagSTKDATA::volume>(m_bars, out); break;
        default: gatherBarField<&tagSTKDATA::amount>(m_bars, out); break;
    }
}

void CStkHisData::add_data(const tagSTKDATA& bar) {
    own_bars();
    const bool overwrite = !m_bars.empty() && m_bars.back().time == bar.time;
    add_to_columns(bar, overwrite);
    if (overwrite) {
        m_bars.back() = bar;
        return;
    }
    m_bars.push_back(bar);
}

void CStkHisData::add_to_columns(const tagSTKDATA& bar, bool overwrite) {
    const float fields[kColumnCount] = {bar.open, bar.high, bar.low, bar.close, bar.volume, bar.amount};
    std::lock_guard<std::mutex> lock(g_columnsLock);
    for (int f = 0; f < kColumnCount; ++f) {
        Column& c = m_columns[f];
        // Only this history holds it, and no caller can take it while the
        // lock is held: the values are changed where they are.
        if (!c || c.use_count() != 1 || c->size() != m_bars.size()) {
            c.reset();
            continue;
        }
        auto& values = const_cast<std::vector<float>&>(*c);
        if (overwrite) values.back() = fields[f];
        else values.push_back(fields[f]);
    }
}

void CStkHisData::get_data(int i, tagSTKDATA& out) const {
    if (i >= 0 && i < get_hisdata_count()) out = records()[i];
}

const tagSTKDATA& CStkHisData::get_data(int i) const {
    return i >= 0 && i < get_hisdata_count() ? records()[i] : kZeroBar;
}

void CStkHisData::get_ex_data(int i, tagSTKDATAEx& out) const {
    if (i >= 0 && i < static_cast<int>(m_ex.size())) out = m_ex[i];
}

const tagSTKDATAEx& CStkHisData::get_ex_data(int i) const {
    return i >= 0 && i < static_cast<int>(m_ex.size()) ? m_ex[i] : kZeroEx;
}

uint64_t CStkHisData::get_last_qvtime(eDividedInfo_T mode) {
    if (mode != m_mode) {
        drop_columns();
        m_bars.clear();
        m_source.reset();
        m_barsBuilt.store(true, std::memory_order_release);
    }
    if (get_hisdata_count() == 0) return 0;
    // Unbuilt bars keep the times as fetched: read as the bar would have it.
    return time_t_to_qvtime(m_barsBuilt.load(std::memory_order_acquire)
                                ? m_bars.back().time
                                : qvtime_to_time_t(m_source->items.back().time));
}

namespace {

// Bar index of time t among n bars whose times timeAt(i) answers, as
// SearchIndexByTime says.
template <class TimeAt>
int searchBarByTime(int n, int64_t t, int floor, int exact, int period, TimeAt timeAt) {
    if (n == 0) return -1;
    auto cmp = [&](int i) { return quantcore::compare_period_time(t, timeAt(i), period); };
    int r = cmp(0);
    if (r == 0) return 0;
    if (r < 0) return (floor == 0 && exact == 0) ? 0 : -1;
    r = cmp(n - 1);
    if (r == 0) return n - 1;
    if (r > 0) return (floor != 0 && exact == 0) ? n - 1 : -1;
    int lo = 0, hi = n - 1, mid = 0;
    while (hi >= lo) {
        mid = (lo + hi) / 2;
        r = cmp(mid);
        if (r == 0) return mid;
        if (r < 0) hi = mid - 1;
        else lo = mid + 1;
    }
    if (exact) return -1;
    if (floor) return r < 1 ? hi : mid;
    return r >= 0 ? lo : mid;
}

}  // namespace

int CStkHisData::SearchIndexByTime(int64_t t, int floor, int exact, int period) const {
    if (period < 0) period = m_period;
    if (!m_barsBuilt.load(std::memory_order_acquire)) {
        // A search reads a dozen times: they are read from the fetch records
        // as the records would hold them, so a run that only looks a bar up
        // (a selection judging the last bar) never builds every record.
        // Readers of the fetch records hold the convert lock.
        std::lock_guard<std::mutex> converting(m_convertLock);
        if (m_source) {
            const HistoryItems& items = m_source->items;
            quantcore::BarTimeReader reader;
            return searchBarByTime(static_cast<int>(items.size()), t, floor, exact, period,
                                   [&](int i) { return reader(items[static_cast<size_t>(i)].time); });
        }
    }
    const std::vector<tagSTKDATA>& bars = records();
    return searchBarByTime(static_cast<int>(bars.size()), t, floor, exact, period,
                           [&](int i) { return bars[static_cast<size_t>(i)].time; });
}

float CStkHisData::GetTradePrice(int index, int kind) const {
    int n = get_hisdata_count();
    if (n == 0 || index < 0 || index >= n) return 0;
    if (kind >= 5 && kind <= 9) {
        if (index >= n - 1) return 0;
        ++index;
        kind -= 5;
    }
    const tagSTKDATA& b = records()[index];
    switch (kind) {
        case 0: return (b.high + b.low + b.close) / 3;
        case 1: return b.open;
        case 2: return b.high;
        case 3: return b.low;
        case 4: return b.close;
        default: return 0;
    }
}

void CStkHisData::GetMinMaxData(float& low, float& high, int from, int to, int, int) const {
    int n = get_hisdata_count();
    if (from < 0) from = 0;
    if (to < 0 || to > n - 1) to = n - 1;
    if (to < from) return;
    const std::vector<tagSTKDATA>& bars = records();
    low = bars[from].low;
    high = bars[from].high;
    for (int i = from + 1; i <= to; ++i) {
        if (bars[i].low < low) low = bars[i].low;
        if (bars[i].high > high) high = bars[i].high;
    }
}

void CStkHisData::GetMinMaxData(float& low, float& high, int from, int to, int, int, stRangeMaxPrice& range) const {
    int n = get_hisdata_count();
    if (from < 0) from = 0;
    if (to < 0 || to > n - 1) to = n - 1;
    if (to < from) return;
    const std::vector<tagSTKDATA>& bars = records();
    float hi = bars[from].high, lo = bars[from].low;
    int64_t hiTime = bars[from].time;
    for (int i = from; i < n; ++i) {
        const tagSTKDATA& b = bars[i];
        if (b.high > hi) { hi = b.high; hiTime = b.time; }
        if (b.low < lo) lo = b.low;
        if (i < to) { low = lo; high = hi; }
        int j = i - from;
        if (j < 10) {
            range.high10 = range.high20 = range.high30 = hi;
            range.time10 = range.time20 = range.time30 = hiTime;
            range.close10 = b.close;
            range.close10_time = b.time;
        } else if (j < 20) {
            range.high20 = range.high30 = hi;
            range.time20 = range.time30 = hiTime;
        } else if (j < 30) {
            range.high30 = hi;
            range.time30 = hiTime;
        }
    }
    range.high_all = hi;
    range.time_all = hiTime;
}

void CStkHisData::tune_timezone(int hours, int forward, int to_day) {
    own_bars();
    drop_columns();
    int64_t d = static_cast<int64_t>(hours) * 3600;
    for (tagSTKDATA& b : m_bars) {
        if (!forward) {
            b.time -= d;
        } else {
            b.time += d;
            if (to_day) b.time -= b.time % 86400;
        }
    }
}
