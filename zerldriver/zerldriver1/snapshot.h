#pragma once
// CSnapshot (request type 104): the quote of one security with five levels a
// side, one 147-byte record kept up to date by NS_COMPRESS full images (path
// ending 0xFFFF) and XOR deltas (path ending 0xFFFE) that must follow each
// other by sequence; each change goes out on the quote signal.

#include <cstdint>
#include <string>

#include "base_node.h"

class CSnapshotCompress {
public:
    CSnapshotCompress();
    virtual ~CSnapshotCompress() = default;
    // XORs the expansion of one delta into the record (missing bytes count
    // as zero).
    virtual void ApplyDelta(const std::string& payload);
    void ResetRecord();

    std::string& Record() { return m_record; }

protected:
    std::string m_record;
};

class CSnapshot : public CRequest, public CSnapshotCompress {
public:
    CSnapshot(const NodePath& path, const std::string& codeText, int requestType);

    void Reset() override;
    bool Decode(const std::string& in, std::string& out) override;
    int HandleNodeData(const std::string& payload);

    std::uint64_t AppliedSequence() const { return m_applied; }

private:
    void deliver();

    std::uint64_t m_applied = 0;
};
