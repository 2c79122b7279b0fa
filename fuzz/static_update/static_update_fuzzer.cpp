// The files of a pre-market static update, as downloaded. The first byte
// picks the form of the rest:
//  0: the zip archive of scripts, unpacked into a fresh folder; nothing may
//     land outside it, and only plain files inside it;
//  1: a gzip commodity document, read and turned into bound statements;
//  2: a gzip block document, likewise.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "feedgate/store/static_data_mgr.h"
#include "feedgate/store/zip_extract.h"
#include "fuzz_support.h"
#include "qvutility.h"
#include "seeded_install.h"
#include "testkit/seed/update_archive.h"
#include "testkit/world/world.h"

namespace fs = std::filesystem;

namespace {

void unzip(const fs::path& archive) {
    const fs::path box = fuzz::processHome() / "box";
    const fs::path target = box / "target";
    std::error_code ec;
    fs::remove_all(box, ec);
    fs::create_directories(target);
    fgstore::extractZip(archive.string(), target.string());
    // Nothing beside the target folder, nothing but plain files in it.
    for (const auto& entry : fs::directory_iterator(box))
        if (entry.path() != target) __builtin_trap();
    for (const auto& entry : fs::directory_iterator(target))
        if (!entry.is_regular_file() || entry.is_symlink()) __builtin_trap();
    fs::remove_all(box, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::processHome();
    fuzz::dataService();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const fs::path file = fuzz::writeScratch("update.bin", data + 1, size - 1);
    fuzz::dataService();  // the replay has no initialize step
    CStaticDataMgr& mgr = CStaticDataMgr::Instance();
    switch (data[0] % 3) {
        case 0:
            unzip(file);
            break;
        case 1: {
            std::vector<stCommodity> rows;
            if (mgr._parseCodeInfo(mgr._readGzFile(file.string()), rows) >= 0) mgr._buildCodeInfoSql(1, rows);
            break;
        }
        case 2: {
            std::vector<stBlockRow> blocks;
            std::vector<stBlockMember> members;
            if (mgr._parseBlockInfo(mgr._readGzFile(file.string()), blocks, members) >= 0)
                mgr._buildBlockInfoSql(3, blocks, members);
            break;
        }
    }
    return 0;
}

// Seeds: the demo update's archive and documents, and an archive whose
// member names try to leave the folder.
void talvorFuzzSeeds(const fuzz::SeedSink& sink) {
    const testkit::world::World world;
    sink("scripts-zip", std::string(1, '\0') + testkit::seed::makeZip(testkit::seed::demoUpdateScripts(world)));
    sink("escaping-zip", std::string(1, '\0') + testkit::seed::makeZip({{"../up.sql", "select 1;"},
                                                                          {"/abs.sql", "select 2;"},
                                                                          {"dir/inner.sql", "select 3;"},
                                                                          {"dir/", ""}}));
    std::vector<testkit::world::Commodity> some(world.commodities().begin(), world.commodities().begin() + 3);
    sink("codes-gz", std::string(1, '\1') + testkit::seed::makeGzip(testkit::seed::commodityDocument(some)));
    std::vector<testkit::world::Block> blocks(world.blocks().begin(), world.blocks().begin() + 2);
    sink("blocks-gz", std::string(1, '\2') + testkit::seed::makeGzip(testkit::seed::blockDocument(blocks)));
}
