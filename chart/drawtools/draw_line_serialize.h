#pragma once
// The store of every drawn line of every goods, period and block. One XML
// file per goods, <folder>/<id>.xml with the id printed as a signed 32-bit
// number. `load` only learns which goods have a file; a goods' file is read
// the first time a manager asks for any of its lines, and `save` writes back
// only the goods read or set in this process. Shown/hidden states per goods
// and period live in memory only.
//
// Threads: UI thread only, no locks.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "line_data.h"

class CDrawLineSerialize {
public:
    // The store of the lines under `folder` (the installation's "draw_line").
    explicit CDrawLineSerialize(std::filesystem::path folder);
    virtual ~CDrawLineSerialize();
    CDrawLineSerialize(const CDrawLineSerialize&) = delete;
    CDrawLineSerialize& operator=(const CDrawLineSerialize&) = delete;

    // The process's store, on the installation folder; made on first call.
    static CDrawLineSerialize& instance();

    // Registers every goods that has a file; reads no lines.
    void load();
    // Writes one file per goods read or set in this process (temporary file,
    // then rename). A goods that fails is told to the user with its file and
    // reason (plat::tellSaveFailure), keeps its lines in memory, and the
    // others are still written; false when any failed.
    bool save();
    // Writes the file of one goods now, as `save` would; true when there
    // was nothing to write.
    bool save_Goods(std::uint32_t goods_id);

    // Replaces `out` by the lines of the block when there are any, else
    // leaves it as it is.
    void get_serialize_data(std::uint32_t goods_id, eTimePeriod_T period, const std::string& block_name,
                            std::vector<CLineData>& out);
    // Stores the lines of a block; an empty list removes the block, and the
    // goods' file once its last block is gone.
    void set_serialize_data(std::uint32_t goods_id, eTimePeriod_T period, const std::string& block_name,
                            const std::vector<CLineData>& lines);

    void show_hide(std::uint32_t goods_id, eTimePeriod_T period, bool shown);
    // True when nothing was recorded for this goods and period.
    bool is_show(std::uint32_t goods_id, eTimePeriod_T period) const;

    const std::filesystem::path& folder() const { return folder_; }
    // The file of a goods: the id as a signed 32-bit number.
    std::filesystem::path file_Of(std::uint32_t goods_id) const;

private:
    using Blocks = std::map<std::string, st_LineGroup>;
    using Periods = std::map<eTimePeriod_T, Blocks>;
    struct st_ShowState {
        std::uint32_t goods_id;
        eTimePeriod_T period;
        bool shown;
    };

    void read_Goods(std::uint32_t goods_id, eTimePeriod_T period, const std::string& block_name,
                    std::vector<CLineData>& out);
    bool write_Goods(std::uint32_t goods_id, const Periods& periods);

    std::map<std::uint32_t, Periods> store_;
    std::filesystem::path folder_;
    std::vector<st_ShowState> show_states_;
};
