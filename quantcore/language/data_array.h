#pragma once
// CDataArray: a series of single-precision values, one per bar of a run.
// m_nBegin, the first valid index, is the only mark of missing values:
// values before it are not values, and -1 means the series holds none.
// Plain data, owned by the thread that runs the formula.

#include <cstdint>

class CDataArray {
public:
    CDataArray() = default;
    CDataArray(int size, int begin);
    explicit CDataArray(const CDataArray* other);
    // Deep copies: each object owns its own storage.
    CDataArray(const CDataArray& other);
    CDataArray& operator=(const CDataArray& other);
    virtual ~CDataArray();

    // Grows the storage to exactly size values when it is smaller (new values
    // 0, old ones kept; never shrinks), then sets the size and the first valid
    // index (-1 when begin >= size). On allocation failure the series is empty.
    void SetSize(int size, int begin);
    // As SetSize, but the values it adds are left unset: for the runner's
    // own series, whose every value from the first valid index on is written
    // before it is read. A 1M-bar series is 4 MB, and a fresh one filled
    // with zeros that are overwritten at once costs as much as the run.
    void SetSizeUnfilled(int size, int begin);
    // Copies the tag, the size and the values from other's first valid index
    // on; values before it keep their contents. Nothing for null.
    void CopyFrom(const CDataArray* other);
    // Every value = value, first valid index 0, tag = tag; the size stays.
    void CopyFrom(float value, int tag);
    // Extremes of the values first..last; 0 (outputs unchanged) when the range
    // is empty, starts before the first valid index or ends past the size.
    int GetMinMaxValue(float& minimum, float& maximum, int first, int last) const;

    float* m_pData = nullptr;  // C heap
    int32_t m_nMaxSize = 0;
    int32_t m_nSize = 0;
    int32_t m_nBegin = -1;
    int32_t m_nTag = 0;
};
