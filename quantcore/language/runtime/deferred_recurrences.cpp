#include "quantcore/language/runtime/deferred_recurrences.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>
#include <type_traits>
#include <utility>
#include <vector>
#include <xmmintrin.h>

#include "quantcore/language/data_array.h"
#include "quantcore/language/runtime/recurrence_lanes.h"

namespace quantcore::runtime {

int DeferredRecurrences::latest(const CDataArray* target) const {
    for (int j = static_cast<int>(m_jobs.size()) - 1; j >= 0; --j)
        if (m_jobs[j].target == target) return j;
    return -1;
}

bool DeferredRecurrences::involves(const CDataArray* series) const {
    for (const Job& j : m_jobs)
        if (j.target == series ||
            (series && series->m_pData && (j.sourceData == series->m_pData || j.sourceData2 == series->m_pData)))
            return true;
    return false;
}

bool DeferredRecurrences::copyNow(CDataArray* target, int count) {
    const int at = latest(target);
    if (at < 0) return false;
    const Job& job = m_jobs[at];
    if (job.kind != Kind::Copy || job.source >= 0 || !job.sourceData) return false;
    for (int j = 0; j < static_cast<int>(m_jobs.size()); ++j)
        if ((j != at && m_jobs[j].target == target) || m_jobs[j].source == at || m_jobs[j].source2 == at) return false;
    if (job.start < count)
        std::copy(job.sourceData + job.start, job.sourceData + count, target->m_pData + job.start);
    eraseJob(at);
    return true;
}

const float* DeferredRecurrences::takeBackCopy(const CDataArray* target) {
    if (m_jobs.empty()) return nullptr;
    const Job& job = m_jobs.back();
    if (job.kind != Kind::Copy || job.target != target || job.source >= 0 || latest(target) != static_cast<int>(m_jobs.size()) - 1)
        return nullptr;
    const float* data = job.sourceData;
    m_jobs.pop_back();
    return data;
}

void DeferredRecurrences::add(Kind kind, CDataArray* target, const CDataArray* source, int start, float a, float b,
                              float d) {
    const int from = latest(source);
    const float* stored = from < 0 && source != target ? source->m_pData : nullptr;
    m_jobs.push_back(Job{kind, target, from, start, a, b, d, stored});
}

bool DeferredRecurrences::addOperator(int op, CDataArray* target, bool xNumber, float cx, const CDataArray* ySeries,
                                      float cy, int start) {
    int y = ySeries ? latest(ySeries) : -1;
    if (ySeries && y < 0) return false;
    int x = xNumber ? -1 : latest(target);
    const float* xData = nullptr;
    const float* yData = nullptr;
    auto drop = [this](int& at, const float*& data, int& other) {
        if (at < 0 || !(data = dropStoredCopy(at))) return;
        if (other > at) --other;
        at = -1;
    };
    // The later one first: dropping it leaves the other's index as it is.
    if (y > x) {
        drop(y, yData, x);
        drop(x, xData, y);
    } else {
        drop(x, xData, y);
        drop(y, yData, x);
    }
    Job job{Kind::Op, target, x, start, 0, 0, 0, xData};
    job.op = op;
    job.xNumber = xNumber;
    job.source2 = y;
    job.sourceData2 = yData;
    job.cx = cx;
    job.cy = cy;
    m_jobs.push_back(job);
    return true;
}

const float* DeferredRecurrences::dropStoredCopy(int at) {
    const Job& job = m_jobs[at];
    if (job.kind != Kind::Copy || job.source >= 0 || !job.sourceData) return nullptr;
    for (int j = 0; j < static_cast<int>(m_jobs.size()); ++j)
        if (m_jobs[j].source == at || m_jobs[j].source2 == at) return nullptr;
    const float* data = job.sourceData;
    eraseJob(at);
    return data;
}

void DeferredRecurrences::eraseJob(int at) {
    m_jobs.erase(m_jobs.begin() + at);
    for (Job& later : m_jobs) {
        if (later.source > at) --later.source;
        if (later.source2 > at) --later.source2;
    }
}

namespace {

// The interpreter's arithmetic operators (runner_operators.cpp), the same
// single-precision operations.
constexpr float kOperatorDivisionGuard = 0.000001f;

struct DeferredAdd { static float f(float l, float r) { return l + r; } };
struct DeferredSub { static float f(float l, float r) { return l - r; } };
struct DeferredMul { static float f(float l, float r) { return l * r; } };
struct DeferredDiv {
    static float f(float l, float r) { return std::fabs(r) <= kOperatorDivisionGuard ? 0.0f : l / r; }
};
// MAX, MIN and ABS as the built-ins compute them over a series (fn_math.cpp).
struct DeferredMax { static float f(float l, float r) { return l > r ? l : r; } };
struct DeferredMin { static float f(float l, float r) { return l < r ? l : r; } };
struct DeferredAbs { static float f(float l, float) { return std::fabs(l); } };

inline float applyOperator(int op, float l, float r) {
    switch (op) {
        case 31: return DeferredAdd::f(l, r);
        case 32: return DeferredSub::f(l, r);
        case 33: return DeferredMul::f(l, r);
        case DeferredRecurrences::kOpMax: return DeferredMax::f(l, r);
        case DeferredRecurrences::kOpMin: return DeferredMin::f(l, r);
        case DeferredRecurrences::kOpAbs: return DeferredAbs::f(l, r);
        default: return DeferredDiv::f(l, r);
    }
}

// out[i] = x[i] (or cx) op y[i] (or cy) for i in [0, len); out may be x or y.
template <class Op>
void operatorPass(float* out, const float* x, float cx, const float* y, float cy, int len) {
    if (x && y) {
        for (int i = 0; i < len; ++i) out[i] = Op::f(x[i], y[i]);
    } else if (x) {
        for (int i = 0; i < len; ++i) out[i] = Op::f(x[i], cy);
    } else if (y) {
        for (int i = 0; i < len; ++i) out[i] = Op::f(cx, y[i]);
    } else {
        const float v = Op::f(cx, cy);
        for (int i = 0; i < len; ++i) out[i] = v;
    }
}

void operatorPass(int op, float* out, const float* x, float cx, const float* y, float cy, int len) {
    switch (op) {
        case 31: operatorPass<DeferredAdd>(out, x, cx, y, cy, len); break;
        case 32: operatorPass<DeferredSub>(out, x, cx, y, cy, len); break;
        case 33: operatorPass<DeferredMul>(out, x, cx, y, cy, len); break;
        case DeferredRecurrences::kOpMax: operatorPass<DeferredMax>(out, x, cx, y, cy, len); break;
        case DeferredRecurrences::kOpMin: operatorPass<DeferredMin>(out, x, cx, y, cy, len); break;
        case DeferredRecurrences::kOpAbs: operatorPass<DeferredAbs>(out, x, cx, y, cy, len); break;
        default: operatorPass<DeferredDiv>(out, x, cx, y, cy, len); break;
    }
}

// One bar of one job; x is its input at that bar.
inline float step(DeferredRecurrences::Kind kind, float prev, float x, float a, float b, float d) {
    switch (kind) {
        case DeferredRecurrences::Kind::Ema: return (a * x + b * prev) / d;
        case DeferredRecurrences::Kind::Sma: return (b * prev + a * x) / d;
        default: return x;
    }
}

// The steady bars of N jobs: N known here, so every job's running value
// stays in a register and the chains overlap. A job fed by another reads the
// bar that job has just written.
template <int N, class Job>
void steadyBars(const Job* jobs, float* const* out, const float* const* in, float* value, int from, int count) {
    float v[N];
    for (int j = 0; j < N; ++j) v[j] = value[j];
    for (int i = from; i < count; ++i) {
        for (int j = 0; j < N; ++j) {
            v[j] = step(jobs[j].kind, v[j], in[j][i], jobs[j].a, jobs[j].b, jobs[j].d);
            out[j][i] = v[j];
        }
    }
}

}  // namespace

// Where a set of jobs stands after its head: bar `at` is the next bar to
// compute; value, in and out are the jobs' running values and series.
struct DeferredRecurrences::Progress {
    int jobs = 0;
    int at = 0;
    int count = 0;
    float value[kMaxJobs];
    float* out[kMaxJobs];
    const float* in[kMaxJobs];   // x of each job; null for a number
    const float* in2[kMaxJobs];  // y of an operator job; null for a number
};

bool DeferredRecurrences::runHead(int count, Progress& p) const {
    const int n = static_cast<int>(m_jobs.size());
    p.jobs = n;
    p.count = count;
    if (n == 0) return false;
    int first = count;
    int steady = 0;  // from here on every job is past its first bar
    for (int j = 0; j < n; ++j) {
        p.value[j] = 0;
        p.out[j] = m_jobs[j].target->m_pData;
        first = std::min(first, m_jobs[j].start);
        steady = std::max(steady, m_jobs[j].start + 1);
    }
    // A job reads its own target before any job writes that bar: a job on its
    // own values is the first job on its target.
    int i = first;
    for (; i < count && i < steady; ++i) {
        for (int j = 0; j < n; ++j) {
            const Job& job = m_jobs[j];
            if (i < job.start) continue;
            const float x = job.xNumber          ? job.cx
                            : job.source >= 0    ? p.value[job.source]
                            : job.sourceData     ? job.sourceData[i]
                                                 : p.out[j][i];
            if (job.kind == Kind::Op)
                p.value[j] = applyOperator(job.op, x,
                                           job.source2 >= 0   ? p.value[job.source2]
                                           : job.sourceData2  ? job.sourceData2[i]
                                                              : job.cy);
            else
                p.value[j] = i == job.start ? x : step(job.kind, p.value[j], x, job.a, job.b, job.d);
            p.out[j][i] = p.value[j];
        }
    }
    for (int j = 0; j < n; ++j) {
        const Job& job = m_jobs[j];
        p.in[j] = job.xNumber ? nullptr : job.source >= 0 ? p.out[job.source] : job.sourceData ? job.sourceData : p.out[j];
        p.in2[j] = job.source2 >= 0 ? p.out[job.source2] : job.sourceData2;
    }
    p.at = i;
    return true;
}

void DeferredRecurrences::runAlone(int count) {
    Progress p;
    if (!runHead(count, p)) return;
    float* const* out = p.out;
    const float* const* in = p.in;
    float* value = p.value;
    int i = p.at;
    bool operators = false;
    for (const Job& job : m_jobs) operators |= job.kind == Kind::Op;
    if (operators || p.jobs > 6) {
        runWaves(p);
        return;
    }
    switch (p.jobs) {
        case 1: steadyBars<1>(m_jobs.data(), out, in, value, i, count); break;
        case 2: steadyBars<2>(m_jobs.data(), out, in, value, i, count); break;
        case 3: steadyBars<3>(m_jobs.data(), out, in, value, i, count); break;
        case 4: steadyBars<4>(m_jobs.data(), out, in, value, i, count); break;
        case 5: steadyBars<5>(m_jobs.data(), out, in, value, i, count); break;
        case 6: steadyBars<6>(m_jobs.data(), out, in, value, i, count); break;
        default:
            for (; i < count; ++i) {
                for (int j = 0; j < p.jobs; ++j) {
                    const Job& job = m_jobs[j];
                    value[j] = step(job.kind, value[j], in[j][i], job.a, job.b, job.d);
                    out[j][i] = value[j];
                }
            }
            break;
    }
}

void DeferredRecurrences::run(int count) {
    if (m_jobs.empty()) return;
    if (park_in_lane(*this, count)) return;  // run with the other lanes' jobs
    runAlone(count);
    clear();
}

namespace {

// One chain of a lock-step pass: reads in[t], writes out[t]. Its level is 0
// when it depends on no other chain of its set, else one more than the
// highest level of the chains it must follow (its source; an earlier chain
// reading or writing the series it writes, or writing the one it reads). A
// level runs over all its bars after the levels below it, so every chain
// sees at each bar what the one-set loop shows it.
struct LockStepChain {
    DeferredRecurrences::Kind kind;
    float a, b, d, value;
    const float* in;  // null: the number cx (an operator's x)
    float* out;
    int level;
    int id;  // place in the pass before ordering by level
    int op = 0;
    const float* in2 = nullptr;  // an operator's y; null: the number cy
    float cx = 0, cy = 0;
};

// Whether chain j must run after chain i (i earlier in its set): it reads
// what i writes, writes what i reads or writes.
bool follows(int i, int j, const int* source, const int* source2, const float* const* in, const float* const* in2,
             float* const* out) {
    auto same = [](const float* p, const float* q) { return p && p == q; };
    return i == source[j] || i == source2[j] || same(in[i], out[j]) || same(in2[i], out[j]) || out[i] == out[j] ||
           same(in[j], out[i]) || same(in2[j], out[i]);
}

// A copy or operator chain over len bars from its pointers, made at once.
void elementwise(const LockStepChain& ch, int len) {
    if (len <= 0) return;
    if (ch.kind == DeferredRecurrences::Kind::Op) {
        operatorPass(ch.op, ch.out, ch.in, ch.cx, ch.in2, ch.cy, len);
    } else if (ch.out != ch.in) {
        std::memmove(ch.out, ch.in, sizeof(float) * static_cast<size_t>(len));
    }
}

// Chains side by side, four to a vector: each lane is one chain computed with
// the single-precision operations of its own loop (element-wise multiply, add
// and divide are the same IEEE operations), so its values are the same bits;
// G vectors at once keep G divides in flight. Copies never come here.
constexpr int kPackLanes = 4;
constexpr int kMaxPacks = 6;

template <int G>
void runChainGroup(LockStepChain* chains, int used, int steps, const float* zeros, float* sink) {
    constexpr int kLanes = G * kPackLanes;
    __m128 a[G], b[G], d[G], v[G];
    const float* in[kLanes];
    float* out[kLanes];
    for (int g = 0; g < G; ++g) {
        alignas(16) float la[kPackLanes], lb[kPackLanes], ld[kPackLanes], lv[kPackLanes];
        for (int l = 0; l < kPackLanes; ++l) {
            const int c = g * kPackLanes + l;
            if (c < used) {
                const LockStepChain& ch = chains[c];
                la[l] = ch.a;
                lb[l] = ch.b;
                ld[l] = ch.d;
                lv[l] = ch.value;
                in[c] = ch.in;
                out[c] = ch.out;
            } else {
                la[l] = lb[l] = lv[l] = 0.0f;
                ld[l] = 1.0f;
                in[c] = zeros;
                out[c] = sink;
            }
        }
        a[g] = _mm_load_ps(la);
        b[g] = _mm_load_ps(lb);
        d[g] = _mm_load_ps(ld);
        v[g] = _mm_load_ps(lv);
    }
    for (int t = 0; t < steps; ++t) {
        for (int g = 0; g < G; ++g) {
            const float* const* src = in + g * kPackLanes;
            const __m128 x = _mm_setr_ps(src[0][t], src[1][t], src[2][t], src[3][t]);
            // An EMA step adds a * x and b * prev, an SMA step b * prev and
            // a * x: the same two operands, whose sum does not depend on the order.
            v[g] = _mm_div_ps(_mm_add_ps(_mm_mul_ps(a[g], x), _mm_mul_ps(b[g], v[g])), d[g]);
            alignas(16) float lanes[kPackLanes];
            _mm_store_ps(lanes, v[g]);
            float* const* dst = out + g * kPackLanes;
            for (int l = 0; l < kPackLanes; ++l) dst[l][t] = lanes[l];
        }
    }
    for (int g = 0; g < G; ++g) {
        alignas(16) float lv[kPackLanes];
        _mm_store_ps(lv, v[g]);
        for (int l = 0; l < kPackLanes && g * kPackLanes + l < used; ++l) chains[g * kPackLanes + l].value = lv[l];
    }
}

// Up to G packs of recurrence chains over `steps` bars in one interleaved
// pass: the fewest packs that hold `used` chains. G is the capacity of the
// caller's array in packs, so no group ever reads a chain past its end.
template <int G>
void runPacks(LockStepChain* chains, int used, int steps, const float* zeros, float* sink) {
    if constexpr (G > 1) {
        if (used <= (G - 1) * kPackLanes) {
            runPacks<G - 1>(chains, used, steps, zeros, sink);
            return;
        }
    }
    if (used > 0) runChainGroup<G>(chains, used, steps, zeros, sink);
}

template <int N>
void runChains(LockStepChain (&chains)[N], int used, int steps, const float* zeros, float* sink) {
    static_assert(N % kPackLanes == 0 && N / kPackLanes <= kMaxPacks, "whole packs, at most kMaxPacks");
    runPacks<N / kPackLanes>(chains, std::min(used, N), steps, zeros, sink);
}

// The lanes' pass runs its chains a tile of bars at a time, transposed: the
// tile's inputs are gathered with vector loads into rows of one bar each (a
// column per chain), the chains run down the rows with one vector load and
// one store a step, and the rows go back to the series the same way. Each
// column is one chain with the single-precision operations of its own loop,
// so its values are the same bits. Padding columns run on zeros.
constexpr int kTileBars = 128;
constexpr int kMaxTileVectors = 6;  // vectors in flight: enough divides to keep the divider busy

std::atomic<bool> g_wideTiles{true};

bool wideTiles() {
    static const bool avx = __builtin_cpu_supports("avx");
    return avx && g_wideTiles.load(std::memory_order_relaxed);
}

// The rows of one tile and the chains' coefficients, 32-byte aligned.
class TileScratch {
public:
    void reserve(int columns) {
        const size_t need = static_cast<size_t>(kTileBars) * static_cast<size_t>(columns + 1) +
                            4 * static_cast<size_t>(columns) + 8;
        if (m_store.size() < need) m_store.assign(need, 0.0f);
        auto base = reinterpret_cast<uintptr_t>(m_store.data());
        float* p = m_store.data() + ((32 - base % 32) % 32) / sizeof(float);
        zeros = p;
        a = zeros + kTileBars;
        b = a + columns;
        d = b + columns;
        v = d + columns;
        rows = v + columns;
    }
    float* zeros = nullptr;  // kTileBars zeros, never written
    float *a = nullptr, *b = nullptr, *d = nullptr, *v = nullptr;
    float* rows = nullptr;  // kTileBars rows of `columns` floats

private:
    std::vector<float> m_store;
};

void gatherTile(LockStepChain* const* chains, int n, int columns, int len, TileScratch& s) {
    for (int c = 0; c < columns; c += 4) {
        const float* p[4];
        for (int i = 0; i < 4; ++i) p[i] = c + i < n ? chains[c + i]->in : s.zeros;
        float* col = s.rows + c;
        int t = 0;
        for (; t + 4 <= len; t += 4) {
            __m128 r0 = _mm_loadu_ps(p[0] + t), r1 = _mm_loadu_ps(p[1] + t);
            __m128 r2 = _mm_loadu_ps(p[2] + t), r3 = _mm_loadu_ps(p[3] + t);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            float* row = col + static_cast<ptrdiff_t>(t) * columns;
            _mm_store_ps(row, r0);
            _mm_store_ps(row + columns, r1);
            _mm_store_ps(row + 2 * columns, r2);
            _mm_store_ps(row + 3 * columns, r3);
        }
        for (; t < len; ++t)
            for (int i = 0; i < 4; ++i) col[static_cast<ptrdiff_t>(t) * columns + i] = p[i][t];
    }
}

void scatterTile(LockStepChain* const* chains, int n, int columns, int len, const float* rows) {
    for (int c = 0; c < n; c += 4) {
        float* q[4];
        for (int i = 0; i < 4; ++i) q[i] = c + i < n ? chains[c + i]->out : nullptr;
        const float* col = rows + c;
        int t = 0;
        for (; t + 4 <= len; t += 4) {
            const float* row = col + static_cast<ptrdiff_t>(t) * columns;
            __m128 r0 = _mm_load_ps(row), r1 = _mm_load_ps(row + columns);
            __m128 r2 = _mm_load_ps(row + 2 * columns), r3 = _mm_load_ps(row + 3 * columns);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _mm_storeu_ps(q[0] + t, r0);
            if (q[1]) _mm_storeu_ps(q[1] + t, r1);
            if (q[2]) _mm_storeu_ps(q[2] + t, r2);
            if (q[3]) _mm_storeu_ps(q[3] + t, r3);
        }
        for (; t < len; ++t)
            for (int i = 0; i < 4 && q[i]; ++i) q[i][t] = col[static_cast<ptrdiff_t>(t) * columns + i];
    }
}

// Eight rows of eight floats transposed in registers.
__attribute__((target("avx"))) inline void transpose8(__m256 r[8]) {
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
    r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
    r[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
    r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
    r[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
    r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
    r[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
    r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// gatherTile and scatterTile eight chains and eight bars at a time, for
// rows of a multiple of eight columns.
__attribute__((target("avx"))) void gatherTileWide(LockStepChain* const* chains, int n, int columns, int len,
                                                   TileScratch& s) {
    for (int c = 0; c < columns; c += 8) {
        const float* p[8];
        for (int i = 0; i < 8; ++i) p[i] = c + i < n ? chains[c + i]->in : s.zeros;
        float* col = s.rows + c;
        int t = 0;
        for (; t + 8 <= len; t += 8) {
            __m256 r[8];
            for (int i = 0; i < 8; ++i) r[i] = _mm256_loadu_ps(p[i] + t);
            transpose8(r);
            float* row = col + static_cast<ptrdiff_t>(t) * columns;
            for (int i = 0; i < 8; ++i) _mm256_store_ps(row + static_cast<ptrdiff_t>(i) * columns, r[i]);
        }
        for (; t < len; ++t)
            for (int i = 0; i < 8; ++i) col[static_cast<ptrdiff_t>(t) * columns + i] = p[i][t];
    }
}

__attribute__((target("avx"))) void scatterTileWide(LockStepChain* const* chains, int n, int columns, int len,
                                                    const float* rows) {
    for (int c = 0; c < n; c += 8) {
        float* q[8];
        for (int i = 0; i < 8; ++i) q[i] = c + i < n ? chains[c + i]->out : nullptr;
        const float* col = rows + c;
        int t = 0;
        for (; t + 8 <= len; t += 8) {
            __m256 r[8];
            const float* row = col + static_cast<ptrdiff_t>(t) * columns;
            for (int i = 0; i < 8; ++i) r[i] = _mm256_load_ps(row + static_cast<ptrdiff_t>(i) * columns);
            transpose8(r);
            for (int i = 0; i < 8; ++i)
                if (q[i]) _mm256_storeu_ps(q[i] + t, r[i]);
        }
        for (; t < len; ++t)
            for (int i = 0; i < 8 && q[i]; ++i) q[i][t] = col[static_cast<ptrdiff_t>(t) * columns + i];
    }
}

// K vectors of four columns down `len` rows; v holds the running values.
template <int K>
void tileStepsNarrow(float* rows, int columns, int len, const float* a, const float* b, const float* d, float* v) {
    __m128 va[K], vb[K], vd[K], vv[K];
    for (int g = 0; g < K; ++g) {
        va[g] = _mm_load_ps(a + 4 * g);
        vb[g] = _mm_load_ps(b + 4 * g);
        vd[g] = _mm_load_ps(d + 4 * g);
        vv[g] = _mm_load_ps(v + 4 * g);
    }
    for (int t = 0; t < len; ++t) {
        float* row = rows + static_cast<ptrdiff_t>(t) * columns;
        for (int g = 0; g < K; ++g) {
            // a * x + b * prev for both kinds, as the lanes always ran them.
            const __m128 x = _mm_load_ps(row + 4 * g);
            vv[g] = _mm_div_ps(_mm_add_ps(_mm_mul_ps(va[g], x), _mm_mul_ps(vb[g], vv[g])), vd[g]);
            _mm_store_ps(row + 4 * g, vv[g]);
        }
    }
    for (int g = 0; g < K; ++g) _mm_store_ps(v + 4 * g, vv[g]);
}

// The same with eight columns to a vector where the processor has them.
template <int K>
__attribute__((target("avx"))) void tileStepsWide(float* rows, int columns, int len, const float* a, const float* b,
                                                  const float* d, float* v) {
    __m256 va[K], vb[K], vd[K], vv[K];
    for (int g = 0; g < K; ++g) {
        va[g] = _mm256_load_ps(a + 8 * g);
        vb[g] = _mm256_load_ps(b + 8 * g);
        vd[g] = _mm256_load_ps(d + 8 * g);
        vv[g] = _mm256_load_ps(v + 8 * g);
    }
    for (int t = 0; t < len; ++t) {
        float* row = rows + static_cast<ptrdiff_t>(t) * columns;
        for (int g = 0; g < K; ++g) {
            const __m256 x = _mm256_load_ps(row + 8 * g);
            vv[g] = _mm256_div_ps(_mm256_add_ps(_mm256_mul_ps(va[g], x), _mm256_mul_ps(vb[g], vv[g])), vd[g]);
            _mm256_store_ps(row + 8 * g, vv[g]);
        }
    }
    for (int g = 0; g < K; ++g) _mm256_store_ps(v + 8 * g, vv[g]);
}

template <bool Wide>
void tileSteps(int k, float* rows, int columns, int len, const float* a, const float* b, const float* d, float* v) {
    auto run = [&](auto vectors) {
        constexpr int K = decltype(vectors)::value;
        if constexpr (Wide) tileStepsWide<K>(rows, columns, len, a, b, d, v);
        else tileStepsNarrow<K>(rows, columns, len, a, b, d, v);
    };
    switch (k) {
        case 1: run(std::integral_constant<int, 1>{}); break;
        case 2: run(std::integral_constant<int, 2>{}); break;
        case 3: run(std::integral_constant<int, 3>{}); break;
        case 4: run(std::integral_constant<int, 4>{}); break;
        case 5: run(std::integral_constant<int, 5>{}); break;
        default: run(std::integral_constant<int, kMaxTileVectors>{}); break;
    }
}

// n recurrence chains over the same `len` (<= kTileBars) bars from their
// pointers; their running values carried in and out.
void runTileChains(LockStepChain* const* chains, int n, int len, TileScratch& s) {
    if (n <= 0 || len <= 0) return;
    const bool wide = wideTiles();
    const int width = wide ? 8 : 4;
    const int columns = (n + width - 1) / width * width;
    s.reserve(columns);
    for (int c = 0; c < columns; ++c) {
        const bool real = c < n;
        s.a[c] = real ? chains[c]->a : 0.0f;
        s.b[c] = real ? chains[c]->b : 0.0f;
        s.d[c] = real ? chains[c]->d : 1.0f;
        s.v[c] = real ? chains[c]->value : 0.0f;
    }
    if (wide) gatherTileWide(chains, n, columns, len, s);
    else gatherTile(chains, n, columns, len, s);
    // As few passes as the registers allow, of even sizes.
    const int vectors = columns / width;
    const int passes = (vectors + kMaxTileVectors - 1) / kMaxTileVectors;
    for (int p = 0, g = 0; p < passes; ++p) {
        const int k = (vectors - g + passes - p - 1) / (passes - p);
        const int c0 = g * width;
        if (wide) tileSteps<true>(k, s.rows + c0, columns, len, s.a + c0, s.b + c0, s.d + c0, s.v + c0);
        else tileSteps<false>(k, s.rows + c0, columns, len, s.a + c0, s.b + c0, s.d + c0, s.v + c0);
        g += k;
    }
    if (wide) scatterTileWide(chains, n, columns, len, s.rows);
    else scatterTile(chains, n, columns, len, s.rows);
    for (int c = 0; c < n; ++c) chains[c]->value = s.v[c];
}

void advanceChain(LockStepChain& ch, int len) {
    if (ch.in) ch.in += len;
    if (ch.in2) ch.in2 += len;
    ch.out += len;
}

}  // namespace

void DeferredRecurrences::runWaves(Progress& p) const {
    const int n = p.jobs;
    const int total = p.count - p.at;
    if (n == 0 || total <= 0) return;
    // A job's level: one more than the highest level of the jobs it follows.
    // Level L works on tile w - L in wave w, so every tile a job reads or
    // overwrites has been finished (or read) by the jobs before it in an
    // earlier wave, and the jobs of one wave are independent of each other:
    // a recurrence fed by another runs a few tiles behind it, in the same
    // interleaved pass.
    int source[kMaxJobs], source2[kMaxJobs], level[kMaxJobs];
    int levels = 0;
    for (int j = 0; j < n; ++j) {
        source[j] = m_jobs[j].source;
        source2[j] = m_jobs[j].source2;
    }
    for (int j = 0; j < n; ++j) {
        level[j] = 0;
        for (int i = 0; i < j; ++i)
            if (follows(i, j, source, source2, p.in, p.in2, p.out)) level[j] = std::max(level[j], level[i] + 1);
        levels = std::max(levels, level[j] + 1);
    }
    constexpr int kTile = 512;
    alignas(16) float zeros[kTile] = {};
    alignas(16) float sink[kTile];
    const int tiles = (total + kTile - 1) / kTile;
    float value[kMaxJobs];
    for (int j = 0; j < n; ++j) value[j] = p.value[j];
    // A discarded target whose first job does not read its stored values
    // lives in a ring of tiles: every job reading a tile of it runs within
    // `levels` waves of the job writing that tile, so levels + 1 tiles hold
    // every tile still to be read.
    const int ringTiles = levels + 1;
    const float* ringBase[kMaxJobs];
    int rings = 0;
    for (const CDataArray* target : m_discarded) {
        const float* base = target->m_pData;
        bool eligible = false, touched = false;
        for (int j = 0; j < n && !touched; ++j) {
            const bool writes = p.out[j] == base;
            const bool reads = p.in[j] == base || p.in2[j] == base;
            if (!writes && !reads) continue;
            touched = true;
            eligible = writes && !reads;
        }
        if (eligible && std::find(ringBase, ringBase + rings, base) == ringBase + rings) ringBase[rings++] = base;
    }
    std::vector<float> ringStore(static_cast<size_t>(rings) * static_cast<size_t>(ringTiles) * kTile);
    // Where tile k of the series at base is.
    auto tileOf = [&](const float* base, int k) -> float* {
        for (int r = 0; r < rings; ++r)
            if (ringBase[r] == base)
                return ringStore.data() + (static_cast<size_t>(r) * ringTiles + static_cast<size_t>(k % ringTiles)) * kTile;
        return const_cast<float*>(base) + p.at + k * kTile;
    };
    for (int w = 0; w < tiles + levels - 1; ++w) {
        // Recurrences on whole tiles and on the last, shorter tile.
        LockStepChain whole[kMaxJobs], last[kMaxJobs];
        int wholeJob[kMaxJobs], lastJob[kMaxJobs];
        int wholeCount = 0, lastCount = 0, lastLen = 0;
        for (int j = 0; j < n; ++j) {
            const int k = w - level[j];
            if (k < 0 || k >= tiles) continue;
            const int off = p.at + k * kTile;
            const int len = std::min(kTile, p.count - off);
            const Job& job = m_jobs[j];
            LockStepChain c{job.kind, job.a, job.b, job.d, value[j], p.in[j] ? tileOf(p.in[j], k) : nullptr,
                            tileOf(p.out[j], k), 0, 0};
            if (job.kind == Kind::Copy || job.kind == Kind::Op) {
                c.op = job.op;
                c.in2 = p.in2[j] ? tileOf(p.in2[j], k) : nullptr;
                c.cx = job.cx;
                c.cy = job.cy;
                elementwise(c, len);
            } else if (len == kTile) {
                wholeJob[wholeCount] = j;
                whole[wholeCount++] = c;
            } else {
                lastJob[lastCount] = j;
                last[lastCount++] = c;
                lastLen = len;
            }
        }
        runChains(whole, wholeCount, kTile, zeros, sink);
        runChains(last, lastCount, lastLen, zeros, sink);
        for (int c = 0; c < wholeCount; ++c) value[wholeJob[c]] = whole[c].value;
        for (int c = 0; c < lastCount; ++c) value[lastJob[c]] = last[c].value;
    }
}

bool DeferredRecurrences::useWideVectors(bool on) {
    return g_wideTiles.exchange(on, std::memory_order_relaxed);
}

namespace {
std::atomic<bool> g_deferWork{true};
}  // namespace

bool DeferredRecurrences::deferWork(bool on) {
    return g_deferWork.exchange(on, std::memory_order_relaxed);
}

bool DeferredRecurrences::defersWork() {
    return g_deferWork.load(std::memory_order_relaxed);
}

void DeferredRecurrences::runTogether(DeferredRecurrences* const* sets, const int* counts, int n) {
    if (n == 1) {
        sets[0]->runAlone(counts[0]);
        sets[0]->clear();
        return;
    }
    // Each set's head alone, then the steady bars of every set in waves of
    // tiles. A chain of level L works on its tile w - L in wave w (as one
    // run's waves do), so every tile it reads or overwrites has been finished
    // or read by the chains before it in an earlier wave; the chains of one
    // wave are independent, and a fed chain (MACD's signal line, KDJ's D)
    // runs in the same pass as those it follows, a few tiles behind.
    std::vector<LockStepChain> chains;
    std::vector<int> left;  // each chain's bars still to compute
    int waves = 0;
    for (int k = 0; k < n; ++k) {
        Progress p;
        if (!sets[k]->runHead(counts[k], p) || p.at >= counts[k]) continue;
        const int bars = counts[k] - p.at;
        const int tiles = (bars + kTileBars - 1) / kTileBars;
        const size_t first = chains.size();
        int source[kMaxJobs], source2[kMaxJobs];
        for (int j = 0; j < p.jobs; ++j) {
            source[j] = sets[k]->m_jobs[j].source;
            source2[j] = sets[k]->m_jobs[j].source2;
        }
        for (int j = 0; j < p.jobs; ++j) {
            const Job& job = sets[k]->m_jobs[j];
            int level = 0;
            for (int i = 0; i < j; ++i)
                if (follows(i, j, source, source2, p.in, p.in2, p.out))
                    level = std::max(level, chains[first + static_cast<size_t>(i)].level + 1);
            LockStepChain c{job.kind, job.a, job.b, job.d, p.value[j], p.in[j] ? p.in[j] + p.at : nullptr,
                            p.out[j] + p.at, level, 0};
            c.op = job.op;
            c.in2 = p.in2[j] ? p.in2[j] + p.at : nullptr;
            c.cx = job.cx;
            c.cy = job.cy;
            chains.push_back(c);
            left.push_back(bars);
            waves = std::max(waves, tiles + level);
        }
    }
    TileScratch scratch;
    std::vector<LockStepChain*> whole;
    std::vector<std::pair<int, LockStepChain*>> part;  // a last, shorter tile: its bars and chain
    for (int w = 0; w < waves; ++w) {
        whole.clear();
        part.clear();
        for (size_t c = 0; c < chains.size(); ++c) {
            LockStepChain& ch = chains[c];
            const int off = (w - ch.level) * kTileBars;
            if (off < 0 || off >= left[c]) continue;
            const int len = std::min(kTileBars, left[c] - off);
            if (ch.kind == Kind::Copy || ch.kind == Kind::Op) {
                elementwise(ch, len);
                advanceChain(ch, len);
            } else if (len == kTileBars) {
                whole.push_back(&ch);
            } else {
                part.emplace_back(len, &ch);
            }
        }
        runTileChains(whole.data(), static_cast<int>(whole.size()), kTileBars, scratch);
        for (LockStepChain* ch : whole) advanceChain(*ch, kTileBars);
        std::stable_sort(part.begin(), part.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (size_t lo = 0, hi = 0; lo < part.size(); lo = hi) {
            whole.clear();
            while (hi < part.size() && part[hi].first == part[lo].first) whole.push_back(part[hi++].second);
            runTileChains(whole.data(), static_cast<int>(whole.size()), part[lo].first, scratch);
            for (LockStepChain* ch : whole) advanceChain(*ch, part[lo].first);
        }
    }
    for (int k = 0; k < n; ++k) sets[k]->clear();
}

}  // namespace quantcore::runtime
