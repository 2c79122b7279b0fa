/*
 * Manages the storage of a series on the C heap, where capacity, size and first valid index are
 * kept apart. Growth goes through SetSizeUnfilled; SetSize adds the zero fill, and CopyFrom builds
 * on SetSize. A failed allocation leaves an empty series with a null pointer, so code that has
 * just resized must check m_pData before touching values.
 */
#include "quantcore/language/data_array.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

CDataArray::CDataArray(int size, int begin) { SetSize(size, begin); }

CDataArray::CDataArray(const CDataArray* other) { CopyFrom(other); }

CDataArray::CDataArray(const CDataArray& other) { *this = other; }

CDataArray& CDataArray::operator=(const CDataArray& other) {
    if (this == &other) return *this;
    std::free(m_pData);
    m_pData = nullptr;
    m_nMaxSize = m_nSize = 0;
    m_nBegin = -1;
    if (other.m_pData && other.m_nMaxSize > 0) {
        // Allocates and copies the full capacity, not just the size, so the copy can later grow
        // within it as the source could.
        m_pData = static_cast<float*>(std::malloc(sizeof(float) * other.m_nMaxSize));
        if (!m_pData) return *this;
        std::memcpy(m_pData, other.m_pData, sizeof(float) * other.m_nMaxSize);
        m_nMaxSize = other.m_nMaxSize;
        m_nSize = other.m_nSize;
    }
    m_nBegin = other.m_nBegin;
    m_nTag = other.m_nTag;
    return *this;
}

CDataArray::~CDataArray() { std::free(m_pData); }

void CDataArray::SetSize(int size, int begin) {
    const int32_t kept = m_nMaxSize;
    SetSizeUnfilled(size, begin);
    // Only storage added by this call is zeroed: going from capacity 4 to 10 clears 4 to 9.
    // Growing the size within the existing capacity exposes whatever values are already there.
    // After a failed allocation the capacity is 0 and nothing is written.
    if (m_nMaxSize > kept) std::memset(m_pData + kept, 0, sizeof(float) * static_cast<size_t>(m_nMaxSize - kept));
}

void CDataArray::SetSizeUnfilled(int size, int begin) {
    if (size < 0) size = 0;
    if (m_nMaxSize < size) {
        void* grown = std::realloc(m_pData, sizeof(float) * static_cast<size_t>(size));
        if (!grown) {
            // A failed realloc leaves the old block allocated, so it has to be freed here.
            std::free(m_pData);
            m_pData = nullptr;
            m_nMaxSize = m_nSize = 0;
            m_nBegin = -1;
            return;
        }
        m_pData = static_cast<float*>(grown);
        m_nMaxSize = size;
    }
    m_nSize = size;
    m_nBegin = begin < size ? begin : -1;
}

void CDataArray::CopyFrom(const CDataArray* other) {
    if (!other || other == this) return;
    m_nTag = other->m_nTag;
    SetSize(other->m_nSize, other->m_nBegin);
    if (!m_pData || !other->m_pData) return;
    // A series without valid values starts at its size, which makes the range empty and copies
    // nothing.
    int from = other->m_nBegin < 0 ? other->m_nSize : other->m_nBegin;
    int to = m_nSize < other->m_nSize ? m_nSize : other->m_nSize;
    if (from < to) std::memcpy(m_pData + from, other->m_pData + from, sizeof(float) * static_cast<size_t>(to - from));
}

void CDataArray::CopyFrom(float value, int tag) {
    m_nTag = tag;
    m_nBegin = 0;
    for (int i = 0; i < m_nSize; ++i) m_pData[i] = value;
}

int CDataArray::GetMinMaxValue(float& minimum, float& maximum, int first, int last) const {
    if (last < first || first < m_nBegin || last >= m_nSize || !m_pData || m_nBegin < 0) return 0;
    bool seen = false;
    float lo = 0, hi = 0;
    for (int i = first; i <= last; ++i) {
        float v = m_pData[i];
        // NaN values are skipped; if the range holds nothing else, the result is still 1 and the
        // outputs keep their old values.
        if (std::isnan(v)) continue;
        if (!seen) {
            lo = hi = v;
            seen = true;
        } else {
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
    }
    if (seen) {
        minimum = lo;
        maximum = hi;
    }
    return 1;
}
