// Exports: market and user blocks.

#include "feedgate/api/feedgate_api.h"
#include "feedgate/dataapi/never_null.h"
#include "feedgate/dataapi/service_start.h"
#include "feedgate/store/static_data_mgr.h"

using feedgate::dataapi::EnsureDataService;
using feedgate::dataapi::NeverNull;

// A default stBlock stands in when the manager has none, so a caller must look at the record's
// fields, not at the pointer, to see whether anything was found.
std::shared_ptr<stBlock> FetchBlockData(uint32_t block) {
    EnsureDataService();
    return NeverNull(CStaticDataMgr::Instance().FetchBlockData(block));
}

std::shared_ptr<std::vector<stBlock>> FetchCommodityBlock(uint32_t id, bool flag) {
    EnsureDataService();
    return NeverNull(CStaticDataMgr::Instance().FetchCommodityBlock(id, flag));
}

std::shared_ptr<std::vector<stBlock>> FetchIndexBlock(uint32_t id) {
    EnsureDataService();
    return NeverNull(CStaticDataMgr::Instance().FetchIndexBlock(id));
}

std::shared_ptr<std::vector<stBlock>> FetchSubBlock(const wchar_t* blockno) {
    EnsureDataService();
    // A missing block number has no sub-blocks.
    if (!blockno) return std::make_shared<std::vector<stBlock>>();
    return NeverNull(CStaticDataMgr::Instance().FetchSubBlock(blockno));
}

std::shared_ptr<std::vector<stBlock>> FetchParentBlock(uint32_t block) {
    EnsureDataService();
    return NeverNull(CStaticDataMgr::Instance().FetchParentBlock(block));
}

// The range copy fits the ids to the manager's vector type; order and duplicates are kept, and an
// empty list reaches the manager as an empty list.
std::shared_ptr<std::vector<uint32_t>> FetchBlockCommodity(std::vector<uint32_t> blocks) {
    EnsureDataService();
    return NeverNull(CStaticDataMgr::Instance().FetchBlockCommodity(std::vector<unsigned>(blocks.begin(), blocks.end())));
}

// The manager's result code goes back unchanged, and block, type and position are handed on
// without a check here. An enum has no empty state, so NeverNull plays no part.
eModifyBlockTypeResult ModifyBlockCommodity(uint32_t block, std::vector<uint32_t> ids, eModifyBlockType type,
                                            unsigned int position) {
    EnsureDataService();
    return CStaticDataMgr::Instance().ModifyBlockCommodity(block, std::vector<unsigned>(ids.begin(), ids.end()), type,
                                                           position);
}

// name is the export's own copy and is moved on, so the caller's string stays as it was.
eModifyBlockTypeResult ModifyBlock(uint32_t block, std::wstring name, eModifyBlockType type, unsigned int position) {
    EnsureDataService();
    return CStaticDataMgr::Instance().ModifyBlock(block, std::move(name), type, position);
}

bool GetDefaultGrouplistStock() {
    EnsureDataService();
    return CStaticDataMgr::Instance().GetDefaultGrouplistStock();
}

// Goes to the manager's GetDefaultGrouplist, not to the GetDefaultGrouplistStock behind the export
// without arguments; a change to one doesn't reach the other.
bool GetUserDefaultStock(std::string user, unsigned int value) {
    EnsureDataService();
    return CStaticDataMgr::Instance().GetDefaultGrouplist(std::move(user), value);
}
