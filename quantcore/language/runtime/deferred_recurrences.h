#pragma once
// Recurrences (EMA, SMA) that a run has asked for but not yet computed.
// Each one is a chain where every bar waits on the previous bar's multiply,
// add and divide; computed one after another, a CPU runs one chain at a
// time. Deferred until something reads their values, the chains pending at
// that moment run in one loop over the bars, so their divides overlap; a
// chain fed by another (SMA of an SMA, a variable read of a pending series)
// runs one step behind it in the same loop.
//
// Copies wait the same way: a bar field read is a copy of the history's
// column not yet made, which a chain reads straight from the column and a
// window function never needs at all. So does +, -, * or / over a pending
// series: MACD's difference of two averages waits, and the average of that
// difference joins the same pass a few bars behind the two it follows.
//
// A job rewrites its target series in place, from its first bar on, with
// exactly the arithmetic of the one-chain loop (same operations, same order),
// so the values are the same bits. The runner forces the jobs before any
// code reads or writes a series a job involves.
//
// Owned by one runner; one thread.

#include <vector>

class CDataArray;

namespace quantcore::runtime {

class DeferredRecurrences {
public:
    enum class Kind : unsigned char { Copy, Ema, Sma, Op };
    // Room for the jobs of several lines (RSI's three give 24) in one pass.
    static constexpr int kMaxJobs = 24;
    // Element-wise operators a job may take beside the interpreter's 31-34:
    // MAX(X, n), MIN(X, n) and ABS(X), with the built-ins' arithmetic.
    static constexpr int kOpMax = 200, kOpMin = 201, kOpAbs = 202;

    bool empty() const { return m_jobs.empty(); }
    bool full() const { return static_cast<int>(m_jobs.size()) >= kMaxJobs; }
    // Whether a pending job writes or reads this series.
    bool involves(const CDataArray* series) const;
    // The newest job writing target, or -1.
    int latest(const CDataArray* target) const;
    // Adds a job over bars [start, count) of target: bar start takes the
    // input's value, later bars the step. The input is the values of the
    // newest job writing source when it has one, else source's stored values
    // (the target's own when source is the target).
    // Ema: (a * x + b * prev) / d; Sma: (b * prev + a * x) / d; Copy: x.
    void add(Kind kind, CDataArray* target, const CDataArray* source, int start, float a, float b, float d);
    // Adds an operator job over bars [start, count) of target: bar i takes
    // x op y (31 +, 32 -, 33 *, 34 / with the interpreter's division guard),
    // x the number cx when xNumber, else the values of the newest job writing
    // target (target's stored values when none); y the number cy when
    // ySeries is null, else the values of the newest job writing ySeries.
    // False, adding nothing, when ySeries has no job. An input that is a copy
    // of stored values no other job reads is read from those values instead,
    // and the copy is dropped (the operands' values never pass through
    // their own series).
    bool addOperator(int op, CDataArray* target, bool xNumber, float cx, const CDataArray* ySeries, float cy, int start);
    // When the newest job is a copy of stored values into target, drops it
    // and gives those values (the reader takes them in place); else null.
    const float* takeBackCopy(const CDataArray* target);
    // When target's only job is a copy of stored values that no job reads,
    // makes that copy now (count bars) and drops the job; false otherwise.
    bool copyNow(CDataArray* target, int count);
    // Runs every pending job over count bars, then forgets them. Inside a
    // recurrence lane (recurrence_lanes.h) the lane waits instead, and its
    // jobs run with every other lane's in one pass.
    void run(int count);
    void clear() {
        m_jobs.clear();
        m_discarded.clear();
    }
    // Says that nothing reads target's values once the pending jobs have
    // run (an operand given up by the operator that read it): a pass on its
    // own may then keep the jobs' values of target in a few tiles of its
    // own, never sending the whole series through memory.
    void discard(const CDataArray* target) { m_discarded.push_back(target); }
    // Runs the pending jobs of n sets (sets[k] over counts[k] bars) in lock
    // step: each set's chains are its own, with exactly the arithmetic run()
    // gives them, but the chains of all sets overlap. Then forgets them.
    static void runTogether(DeferredRecurrences* const* sets, const int* counts, int n);
    // Whether runTogether may take eight chains to a vector where the
    // processor has them (the default) or four; answers the former setting.
    // The values are the same bits either way; tests run both.
    static bool useWideVectors(bool on);
    // Whether runners defer work at all (the default) or compute every
    // statement over whole series when it is met; answers the former
    // setting. The values are the same bits either way; tests run both.
    static bool deferWork(bool on);
    static bool defersWork();

private:
    struct Progress;
    // Runs the bars up to where every job is past its first bar and fills
    // `at` with the jobs' running values and series; false when no job.
    bool runHead(int count, Progress& at) const;
    void runAlone(int count);
    // The steady bars in tiles, each job a tile behind the jobs it follows:
    // element-wise jobs as plain passes, the recurrences of every level in
    // one interleaved pass.
    void runWaves(Progress& at) const;

    struct Job {
        Kind kind;
        CDataArray* target;
        int source;  // index of the job giving x, or -1: sourceData, else the target's own values
        int start;
        float a, b, d;
        const float* sourceData;  // stored values of another series (a bar field column)
        // Kind::Op: the operator, x the number cx when xNumber, y from job
        // source2 or the number cy when source2 < 0.
        int op = 0;
        bool xNumber = false;
        int source2 = -1;
        float cx = 0, cy = 0;
        const float* sourceData2 = nullptr;  // y's stored values when source2 < 0
    };
    // When job `at` is a copy of stored values that no other job reads,
    // drops it and answers those values; else null.
    const float* dropStoredCopy(int at);
    // Removes job `at`; later jobs' sources follow.
    void eraseJob(int at);
    std::vector<Job> m_jobs;
    std::vector<const CDataArray*> m_discarded;
};

}  // namespace quantcore::runtime
