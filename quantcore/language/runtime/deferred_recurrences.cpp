#include "quantcore/language/runtime/deferred_recurrences.h"

#include <algorithm>

#include "quantcore/language/data_array.h"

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

void DeferredRecurrences::run(int count) {
    const int n = static_cast<int>(m_jobs.size());
    if (n == 0) return;
    float value[kMaxJobs] = {};
    float* out[kMaxJobs];
    int first = count;
    int steady = 0;  // from here on every job is past its first bar
    for (int j = 0; j < n; ++j) {
        out[j] = m_jobs[j].target->m_pData;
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
            const float x = job.source >= 0 ? value[job.source] : job.sourceData ? job.sourceData[i] : out[j][i];
            value[j] = i == job.start ? x : step(job.kind, value[j], x, job.a, job.b, job.d);
            out[j][i] = value[j];
        }
    }
    const float* in[kMaxJobs];
    for (int j = 0; j < n; ++j)
        in[j] = m_jobs[j].source >= 0 ? out[m_jobs[j].source] : m_jobs[j].sourceData ? m_jobs[j].sourceData : out[j];
    switch (n) {
        case 1: steadyBars<1>(m_jobs.data(), out, in, value, i, count); break;
        case 2: steadyBars<2>(m_jobs.data(), out, in, value, i, count); break;
        case 3: steadyBars<3>(m_jobs.data(), out, in, value, i, count); break;
        case 4: steadyBars<4>(m_jobs.data(), out, in, value, i, count); break;
        case 5: steadyBars<5>(m_jobs.data(), out, in, value, i, count); break;
        case 6: steadyBars<6>(m_jobs.data(), out, in, value, i, count); break;
        default:
            for (; i < count; ++i) {
                for (int j = 0; j < n; ++j) {
                    const Job& job = m_jobs[j];
                    value[j] = step(job.kind, value[j], in[j][i], job.a, job.b, job.d);
                    out[j][i] = value[j];
                }
            }
            break;
    }
    m_jobs.clear();
}

}  // namespace quantcore::runtime
