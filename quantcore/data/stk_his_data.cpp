#include "quantcore/data/stk_his_data.h"

#include <compare>
#include <cstddef>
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

// The six column arrays set() writes beside the bars, in field order.
struct ColumnOut {
    float* field[CStkHisData::kColumnCount];
};

// Converts every record into bars (sized alike) and the same fields into the
// columns, in one pass over the records; each field is stored from the
// register it was made in, bar and column alike. The times come from the
// reader's latest list while the records follow it, one comparison a bar in
// registers; the reader answers the rest itself.
template <bool OpenInterest>
void writeBars(tagSTKDATA* bars, ColumnOut columns, const HistoryItems& items, float divisor) {
    quantcore::BarTimeReader times;
    const quantcore::BarTimeKnown* known_end = nullptr;
    const quantcore::BarTimeKnown* known_start = times.ahead(known_end);
    const quantcore::BarTimeKnown* known = known_start;
    float* const open = columns.field[0];
    float* const high = columns.field[1];
    float* const low = columns.field[2];
    float* const close = columns.field[3];
    float* const volume = columns.field[4];
    float* const amount = columns.field[5];
    size_t i = 0;
    for (const stHistory_T& r : items) {
        int64_t time;
        if (known != known_end && known->time == r.time) {
            time = known->answer;
            ++known;
        } else {
            times.took(static_cast<size_t>(known - known_start));
            time = times(r.time);
            known = known_start = times.ahead(known_end);
        }
        HisPriceQuad prices = {static_cast<float>(r.open), static_cast<float>(r.high), static_cast<float>(r.low),
                               static_cast<float>(r.close)};
        prices /= divisor;
        const float v = static_cast<float>(r.volume);
        const uint32_t word = static_cast<uint32_t>(r.open_interest);
        const float a = OpenInterest ? static_cast<float>(word) : static_cast<float>(r.amount);
        tagSTKDATA& bar = bars[i];
        bar.time = time;
        bar.open = prices[0];
        bar.high = prices[1];
        bar.low = prices[2];
        bar.close = prices[3];
        bar.volume = v;
        bar.amount = a;
        bar.advance = static_cast<uint16_t>(word & 0xFFFF);
        bar.decline = static_cast<uint16_t>(word >> 16);
        open[i] = prices[0];
        high[i] = prices[1];
        low[i] = prices[2];
        close[i] = prices[3];
        volume[i] = v;
        amount[i] = a;
        ++i;
    }
    times.took(static_cast<size_t>(known - known_start));
}

}  // namespace

tagSTKDATA CStkHisData::convertPrices(const stHistory_T& r, uint32_t scale, int type) {
    tagSTKDATA bar;
    writeBarPrices(bar, r, priceDivisor(scale), holdsOpenInterest(type));
    return bar;
}

void CStkHisData::set(unsigned id, const stKchartFetchData& data, eTimePeriod_T period, eDividedInfo_T mode) {
    uint32_t scale = 100;
    int type = 0;
    CStkData::instance().scale_and_type(id, scale, type);
    // Written in place: a bar built aside and copied in stalls on every copy.
    // Columns nobody else holds are written over where they are, as the bars are.
    const size_t n = data.items.size();
    std::array<std::shared_ptr<std::vector<float>>, kColumnCount> columns;
    {
        std::lock_guard<std::mutex> lock(g_columnsLock);
        for (int f = 0; f < kColumnCount; ++f) {
            if (m_columns[f] && m_columns[f].use_count() == 1)
                columns[f] = std::const_pointer_cast<std::vector<float>>(std::move(m_columns[f]));
            m_columns[f].reset();
        }
    }
    m_bars.resize(n);
    ColumnOut out{};
    for (int f = 0; f < kColumnCount; ++f) {
        if (columns[f]) columns[f]->resize(n);
        else columns[f] = std::make_shared<std::vector<float>>(n);
        out.field[f] = columns[f]->data();
    }
    const float divisor = priceDivisor(scale);
    if (holdsOpenInterest(type)) writeBars<true>(m_bars.data(), out, data.items, divisor);
    else writeBars<false>(m_bars.data(), out, data.items, divisor);
    m_period = period;
    m_mode = mode;
    std::lock_guard<std::mutex> lock(g_columnsLock);
    for (int f = 0; f < kColumnCount; ++f) m_columns[f] = std::move(columns[f]);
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
std::shared_ptr<std::vector<float>> gatherBarField(const tagSTKDATA* first, const tagSTKDATA* last) {
    return std::make_shared<std::vector<float>>(BarFieldIterator<Field>(first), BarFieldIterator<Field>(last));
}
}  // namespace

CStkHisData::CStkHisData(const CStkHisData& other)
    : m_period(other.m_period), m_mode(other.m_mode), m_bars(other.m_bars), m_ex(other.m_ex) {
    std::lock_guard<std::mutex> lock(g_columnsLock);
    m_columns = other.m_columns;
}

CStkHisData::CStkHisData(CStkHisData&& other) noexcept
    : m_period(other.m_period), m_mode(other.m_mode), m_bars(std::move(other.m_bars)), m_ex(std::move(other.m_ex)) {
    std::lock_guard<std::mutex> lock(g_columnsLock);
    m_columns = std::move(other.m_columns);
    for (Column& c : other.m_columns) c.reset();
}

CStkHisData& CStkHisData::operator=(const CStkHisData& other) {
    if (this == &other) return *this;
    m_period = other.m_period;
    m_mode = other.m_mode;
    m_bars = other.m_bars;
    m_ex = other.m_ex;
    std::lock_guard<std::mutex> lock(g_columnsLock);
    m_columns = other.m_columns;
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
    // Gathered outside the lock: two threads may gather the same column, and
    // both results are equal. Built straight from the bars, with no zeroing first.
    const tagSTKDATA* b = m_bars.data();
    const tagSTKDATA* e = b + m_bars.size();
    std::shared_ptr<std::vector<float>> values;
    switch (field) {
        case 0: values = gatherBarField<&tagSTKDATA::open>(b, e); break;
        case 1: values = gatherBarField<&tagSTKDATA::high>(b, e); break;
        case 2: values = gatherBarField<&tagSTKDATA::low>(b, e); break;
        case 3: values = gatherBarField<&tagSTKDATA::close>(b, e); break;
        case 4: values = gatherBarField<&tagSTKDATA::volume>(b, e); break;
        default: values = gatherBarField<&tagSTKDATA::amount>(b, e); break;
    }
    std::lock_guard<std::mutex> lock(g_columnsLock);
    if (!m_columns[field]) m_columns[field] = std::move(values);
    return m_columns[field];
}

void CStkHisData::add_data(const tagSTKDATA& bar) {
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
    if (i >= 0 && i < get_hisdata_count()) out = m_bars[i];
}

const tagSTKDATA& CStkHisData::get_data(int i) const {
    return i >= 0 && i < get_hisdata_count() ? m_bars[i] : kZeroBar;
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
    }
    if (m_bars.empty()) return 0;
    return time_t_to_qvtime(m_bars.back().time);
}

int CStkHisData::SearchIndexByTime(int64_t t, int floor, int exact, int period) const {
    int n = get_hisdata_count();
    if (n == 0) return -1;
    if (period < 0) period = m_period;
    auto cmp = [&](int i) { return quantcore::compare_period_time(t, m_bars[i].time, period); };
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

float CStkHisData::GetTradePrice(int index, int kind) const {
    int n = get_hisdata_count();
    if (n == 0 || index < 0 || index >= n) return 0;
    if (kind >= 5 && kind <= 9) {
        if (index >= n - 1) return 0;
        ++index;
        kind -= 5;
    }
    const tagSTKDATA& b = m_bars[index];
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
    low = m_bars[from].low;
    high = m_bars[from].high;
    for (int i = from + 1; i <= to; ++i) {
        if (m_bars[i].low < low) low = m_bars[i].low;
        if (m_bars[i].high > high) high = m_bars[i].high;
    }
}

void CStkHisData::GetMinMaxData(float& low, float& high, int from, int to, int, int, stRangeMaxPrice& range) const {
    int n = get_hisdata_count();
    if (from < 0) from = 0;
    if (to < 0 || to > n - 1) to = n - 1;
    if (to < from) return;
    float hi = m_bars[from].high, lo = m_bars[from].low;
    int64_t hiTime = m_bars[from].time;
    for (int i = from; i < n; ++i) {
        const tagSTKDATA& b = m_bars[i];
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
