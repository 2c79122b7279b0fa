#include "quantcore/language/runtime/deferred_recurrences.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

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
        if (j.target == series || (series && j.sourceData && j.sourceData == series->m_pData)) return true;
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
    m_jobs.erase(m_jobs.begin() + at);
    for (Job& later : m_jobs) {
        if (later.source > at) --later.source;
        if (later.source2 > at) --later.source2;
    }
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
    const int y = ySeries ? latest(ySeries) : -1;
    if (ySeries && y < 0) return false;
    Job job{Kind::Op, target, xNumber ? -1 : latest(target), start, 0, 0, 0, nullptr};
    job.op = op;
    job.xNumber = xNumber;
    job.source2 = y;
    job.cx = cx;
    job.cy = cy;
    m_jobs.push_back(job);
    return true;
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

inline float applyOperator(int op, float l, float r) {
    switch (op) {
        case 31: return DeferredAdd::f(l, r);
        case 32: return DeferredSub::f(l, r);
        case 33: return DeferredMul::f(l, r);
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
                p.value[j] = applyOperator(job.op, x, job.source2 >= 0 ? p.value[job.source2] : job.cy);
            else
                p.value[j] = i == job.start ? x : step(job.kind, p.value[j], x, job.a, job.b, job.d);
            p.out[j][i] = p.value[j];
        }
    }
    for (int j = 0; j < n; ++j) {
        const Job& job = m_jobs[j];
        p.in[j] = job.xNumber ? nullptr : job.source >= 0 ? p.out[job.source] : job.sourceData ? job.sourceData : p.out[j];
        p.in2[j] = job.source2 >= 0 ? p.out[job.source2] : nullptr;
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
    m_jobs.clear();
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

// Runs `steps` bars of the chains (ordered by level), then moves their
// pointers on. Padding lanes read zeros and write into a sink.
void runLockStep(std::vector<LockStepChain>& chains, int steps, std::vector<float>& zeros, std::vector<float>& sink) {
    if (static_cast<int>(zeros.size()) < steps) {
        zeros.assign(static_cast<size_t>(steps), 0.0f);
        sink.assign(static_cast<size_t>(steps), 0.0f);
    }
    constexpr int kGroup = kMaxPacks * kPackLanes;
    std::vector<LockStepChain*> order;
    std::vector<LockStepChain> recurrences;
    for (size_t lo = 0, hi = 0; lo < chains.size(); lo = hi) {
        while (hi < chains.size() && chains[hi].level == chains[lo].level) ++hi;
        // A copy is its input: no other chain of its level reads or writes
        // the same series, so it is made at once; the recurrences take the
        // vector lanes.
        order.clear();
        recurrences.clear();
        for (size_t c = lo; c < hi; ++c) {
            LockStepChain& ch = chains[c];
            if (ch.kind != DeferredRecurrences::Kind::Copy && ch.kind != DeferredRecurrences::Kind::Op) {
                order.push_back(&ch);
                recurrences.push_back(ch);
            } else if (steps > 0) {
                elementwise(ch, steps);
                ch.value = ch.out[steps - 1];
            }
        }
        // As few groups as the registers allow, of even sizes: a group's
        // pass takes as long whether its vectors are many or few.
        const int n = static_cast<int>(recurrences.size());
        const int groups = (n + kGroup - 1) / kGroup;
        for (int g = 0, c = 0; g < groups; ++g) {
            const int used = (n - c) / (groups - g) + ((n - c) % (groups - g) ? 1 : 0);
            LockStepChain* group = recurrences.data() + c;
            switch ((used + kPackLanes - 1) / kPackLanes) {
                case 1: runChainGroup<1>(group, used, steps, zeros.data(), sink.data()); break;
                case 2: runChainGroup<2>(group, used, steps, zeros.data(), sink.data()); break;
                case 3: runChainGroup<3>(group, used, steps, zeros.data(), sink.data()); break;
                case 4: runChainGroup<4>(group, used, steps, zeros.data(), sink.data()); break;
                case 5: runChainGroup<5>(group, used, steps, zeros.data(), sink.data()); break;
                default: runChainGroup<6>(group, used, steps, zeros.data(), sink.data()); break;
            }
            c += used;
        }
        for (int c = 0; c < n; ++c) order[static_cast<size_t>(c)]->value = recurrences[static_cast<size_t>(c)].value;
    }
    for (LockStepChain& ch : chains) {
        if (ch.in) ch.in += steps;
        if (ch.in2) ch.in2 += steps;
        ch.out += steps;
    }
}

// Up to 24 recurrence chains over `steps` bars in one interleaved pass.
void runChains(LockStepChain* chains, int used, int steps, const float* zeros, float* sink) {
    switch ((used + kPackLanes - 1) / kPackLanes) {
        case 0: break;
        case 1: runChainGroup<1>(chains, used, steps, zeros, sink); break;
        case 2: runChainGroup<2>(chains, used, steps, zeros, sink); break;
        case 3: runChainGroup<3>(chains, used, steps, zeros, sink); break;
        case 4: runChainGroup<4>(chains, used, steps, zeros, sink); break;
        case 5: runChainGroup<5>(chains, used, steps, zeros, sink); break;
        default: runChainGroup<6>(chains, used, steps, zeros, sink); break;
    }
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
    constexpr int kTile = 256;
    alignas(16) float zeros[kTile] = {};
    alignas(16) float sink[kTile];
    const int tiles = (total + kTile - 1) / kTile;
    float value[kMaxJobs];
    for (int j = 0; j < n; ++j) value[j] = p.value[j];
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
            LockStepChain c{job.kind, job.a, job.b, job.d, value[j], p.in[j] ? p.in[j] + off : nullptr, p.out[j] + off, 0, 0};
            if (job.kind == Kind::Copy || job.kind == Kind::Op) {
                c.op = job.op;
                c.in2 = p.in2[j] ? p.in2[j] + off : nullptr;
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

void DeferredRecurrences::runTogether(DeferredRecurrences* const* sets, const int* counts, int n) {
    if (n == 1) {
        sets[0]->runAlone(counts[0]);
        sets[0]->m_jobs.clear();
        return;
    }
    // Each set's head alone, then every set's steady bars in lock step; a set
    // whose bars end leaves the pass, the others go on.
    struct Member {
        std::vector<LockStepChain> chains;
        int left;  // bars still to compute
    };
    std::vector<Member> members;
    for (int k = 0; k < n; ++k) {
        Progress p;
        if (!sets[k]->runHead(counts[k], p) || p.at >= counts[k]) continue;
        Member& m = members.emplace_back();
        m.left = counts[k] - p.at;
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
                    level = std::max(level, m.chains[static_cast<size_t>(i)].level + 1);
            LockStepChain c{job.kind, job.a, job.b, job.d, p.value[j], p.in[j] ? p.in[j] + p.at : nullptr,
                            p.out[j] + p.at, level, 0};
            c.op = job.op;
            c.in2 = p.in2[j] ? p.in2[j] + p.at : nullptr;
            c.cx = job.cx;
            c.cy = job.cy;
            m.chains.push_back(c);
        }
    }
    std::vector<LockStepChain> chains;
    std::vector<float> zeros, sink;
    while (!members.empty()) {
        int steps = members.front().left;
        for (const Member& m : members) steps = std::min(steps, m.left);
        chains.clear();
        for (Member& m : members)
            for (LockStepChain& c : m.chains) {
                c.id = static_cast<int>(chains.size());
                chains.push_back(c);
            }
        std::stable_sort(chains.begin(), chains.end(),
                         [](const LockStepChain& x, const LockStepChain& y) { return x.level < y.level; });
        runLockStep(chains, steps, zeros, sink);
        // Carry the chains' state back to their sets and drop the sets that are done.
        std::vector<const LockStepChain*> byId(chains.size());
        for (const LockStepChain& c : chains) byId[static_cast<size_t>(c.id)] = &c;
        std::vector<Member> going;
        for (Member& m : members) {
            for (LockStepChain& mine : m.chains) mine = *byId[static_cast<size_t>(mine.id)];
            m.left -= steps;
            if (m.left > 0) going.push_back(std::move(m));
        }
        members = std::move(going);
    }
    for (int k = 0; k < n; ++k) sets[k]->m_jobs.clear();
}

}  // namespace quantcore::runtime
