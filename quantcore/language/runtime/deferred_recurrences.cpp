#include "quantcore/language/runtime/deferred_recurrences.h"

#include <emmintrin.h>

#include <algorithm>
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
        if ((j != at && m_jobs[j].target == target) || m_jobs[j].source == at) return false;
    if (job.start < count)
        std::copy(job.sourceData + job.start, job.sourceData + count, target->m_pData + job.start);
    m_jobs.erase(m_jobs.begin() + at);
    for (Job& later : m_jobs)
        if (later.source > at) --later.source;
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

namespace {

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
    const float* in[kMaxJobs];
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
            const float x = job.source >= 0 ? p.value[job.source] : job.sourceData ? job.sourceData[i] : p.out[j][i];
            p.value[j] = i == job.start ? x : step(job.kind, p.value[j], x, job.a, job.b, job.d);
            p.out[j][i] = p.value[j];
        }
    }
    for (int j = 0; j < n; ++j)
        p.in[j] = m_jobs[j].source >= 0 ? p.out[m_jobs[j].source] : m_jobs[j].sourceData ? m_jobs[j].sourceData : p.out[j];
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
    const float* in;
    float* out;
    int level;
    int id;  // place in the pass before ordering by level
};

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
            if (ch.kind != DeferredRecurrences::Kind::Copy) {
                order.push_back(&ch);
                recurrences.push_back(ch);
            } else if (steps > 0) {
                if (ch.out != ch.in) std::memmove(ch.out, ch.in, sizeof(float) * static_cast<size_t>(steps));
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
        ch.in += steps;
        ch.out += steps;
    }
}

}  // namespace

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
        for (int j = 0; j < p.jobs; ++j) {
            const Job& job = sets[k]->m_jobs[j];
            int level = 0;
            for (int i = 0; i < j; ++i)
                if (i == job.source || p.in[i] == p.out[j] || p.out[i] == p.out[j] || p.in[j] == p.out[i])
                    level = std::max(level, m.chains[static_cast<size_t>(i)].level + 1);
            m.chains.push_back({job.kind, job.a, job.b, job.d, p.value[j], p.in[j] + p.at, p.out[j] + p.at, level, 0});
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
