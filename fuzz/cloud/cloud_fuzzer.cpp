// The decoders of what the cloud indicator services and the disk hand the
// formula engine: stored index files, sign documents, group texts, the
// catalogue of downloaded index files. The first byte picks the decoder;
// the rest is its input.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "quantcore/data/cloud/cloud_index_group_mgr.h"
#include "quantcore/data/cloud/cloud_index_mgr.h"
#include "quantcore/data/cloud/index_file_cipher.h"
#include "quantcore/data/cloud/special_select.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 5) {
        case 0: {
            int length = 0;
            auto plain = quantcore::decrypt_index_bytes(length, data + 1, size - 1);
            if (plain && length > 0) (void)plain[length - 1];
            break;
        }
        case 1:
        case 2: {
            std::vector<st_special_sign> signs;
            special_select_stock_data::parse_signs(rest, 1, 2, data[0] % 5 == 1, signs);
            break;
        }
        case 3: {
            CloudIndexGroupMgr groups;  // no posting hook: nothing leaves the process
            groups.invoke_index_group(rest);
            break;
        }
        case 4: {
            // The catalogue as the save folder keeps it (indexs.json).
            static CloudIndexMgr catalogue;
            const auto folder = fuzz::processHome() / "cloud";
            std::filesystem::create_directories(folder);
            std::ofstream(folder / "indexs.json", std::ios::binary | std::ios::trunc) << rest;
            catalogue.set_save_path(folder.string());
            catalogue.init();
            for (const auto& [name, info] : catalogue.catalogue()) (void)CloudIndexMgr::file_name_of(info.fileName);
            break;
        }
    }
    return 0;
}
