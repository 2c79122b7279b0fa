/*
 * Builds the contents of a static data update and serves them over HTTP. SQL scripts are composed
 * from the world's rows, converted to GBK where they hold Chinese text and packed into a zip by
 * way of a temporary file; commodity and block rows become JSON documents, which are gzipped in
 * memory. installUpdateRoutes does all of this once, when it is called, so the served bytes are a
 * snapshot of the world at that moment.
 */
#include "testkit/seed/update_archive.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <unistd.h>

#include <minizip/zip.h>
#include <zlib.h>

#include "qvutility.h"
#include "testkit/seed/routes.h"

namespace testkit::seed {

// The archive is built in a temporary file, read back into a string and removed. A failed step
// clears ok, which skips the remaining entries and yields an empty string.
std::string makeZip(const ArchiveFiles& files) {
    std::string pathText = (std::filesystem::temp_directory_path() / "talvor-zip-XXXXXX").string();
    // mkstemp replaces the X's in pathText itself and creates the file, which reserves a unique
    // name. The descriptor is not needed because zipOpen64 opens the file by its path.
    const int fd = mkstemp(pathText.data());
    if (fd < 0) return {};
    close(fd);
    const char* path = pathText.c_str();
    zipFile zip = zipOpen64(path, APPEND_STATUS_CREATE);
    bool ok = zip != nullptr;
    for (const auto& [name, bytes] : files) {
        if (!ok) break;
        zip_fileinfo info{};
        ok = zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose writes the central directory, so the archive is complete only after it. It also
    // runs after a failed entry, to release the handle, and its own failure discards the result.
    if (zip && zipClose(zip, nullptr) != ZIP_OK) ok = false;
    std::string out;
    if (ok) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        out = s.str();
    }
    std::remove(path);
    return out;
}

std::string makeGzip(const std::string& bytes) {
    z_stream z{};
    // 15 is the largest window (32 KiB); adding 16 asks zlib for a gzip header and trailer instead
    // of its own wrapper.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH has room for
    // the whole stream.
    std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    // Cuts the worst-case buffer down to the bytes really written.
    out.resize(z.total_out);
    deflateEnd(&z);
    // Z_STREAM_END means that all input was consumed and the trailer written; with another code
    // the output would be a cut-off stream, so nothing is returned.
    return rc == Z_STREAM_END ? out : std::string();
}

std::string toGbk(const std::string& utf8) { return wstring2string(utf8string2wstring(utf8)); }

// Takes the first A share and the first industry block in world order. The rename script needs
// both, so a world lacking either gets only the first two scripts.
ArchiveFiles demoUpdateScripts(const world::World& world) {
    const world::Commodity* renamed = nullptr;
    for (const world::Commodity& c : world.commodities())
        if (c.kind == world::Kind::AShare && !renamed) renamed = &c;
    const world::Block* industry = nullptr;
    for (const world::Block& b : world.blocks())
        if (b.category == world::BlockCategory::Industry && !industry) industry = &b;
    // Dates are YYYYMMDD integers: 20261213 is cut into 2026, 12 and 13 and becomes "2026-12-13
    // 08:30:00". The cuts rely on all eight digits.
    const std::string date = std::to_string(world.config().lastDate);
    const std::string updated = date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2) + " 08:30:00";
    ArchiveFiles files;
    files.push_back({"createtable.sql", "create table if not exists notice_info(fld_ID integer, fld_Title text);\n"});
    // The id 1605999 must be the same in both inserts and in the block row of 02_rename.sql, which
    // refers to this share.
    files.push_back({"01_listing.sql",
                     toGbk("insert into code_info values(1605999,'605999','新上市股份',1,1,1,100,1,'" + updated + "',0);\n"
                           "insert into finance_info values(1605999,100000000,25000000,0.12,3.5,'" + updated.substr(0, 10) + "');\n")});
    if (renamed && industry)
        files.push_back({"02_rename.sql",
                         toGbk("update code_info set fld_Name='更名科技' where fld_ID=" + std::to_string(renamed->id) + ";\n"
                               "insert into block_code_info values(" + std::to_string(industry->row) + ",1605999,1,'" + updated + "');\n")});
    return files;
}

// The block rows come from the member lists of the rolled world, so the listing must already be a
// member there; otherwise only its code and finance rows are written.
ArchiveFiles listingScripts(const world::World& rolled, const world::Commodity& listing) {
    const std::string date = std::to_string(listing.listDate);
    const std::string day = date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
    const std::string updated = day + " 08:30:00";
    const std::string id = std::to_string(listing.id);
    std::string sql = "insert into code_info values(" + id + ",'" + listing.code + "','" + listing.name + "'," +
                      std::to_string(listing.market) + "," + std::to_string(listing.exchange) + "," +
                      std::to_string(listing.type) + "," + std::to_string(listing.scale) + ",1,'" + updated + "',0);\n";
    sql += "insert into finance_info values(" + id + "," + std::to_string(listing.totalShares) + "," +
           std::to_string(listing.floatShares) + ",0,1,'" + day + "');\n";
    // binary_search needs each member list in ascending id order.
    for (const world::Block& b : rolled.blocks())
        if (std::binary_search(b.members.begin(), b.members.end(), listing.id))
            sql += "insert into block_code_info values(" + std::to_string(b.row) + "," + id + ",1,'" + updated + "');\n";
    return {{"01_listing.sql", toGbk(sql)}};
}

// The title array names the columns and each data row gives its values in that same order, so a
// new column has to be added in both places. The exchange appears twice, as text for secuex and as
// a number for secuexid.
std::string commodityDocument(const std::vector<world::Commodity>& commodities) {
    std::string text =
        R"({"name_py":[{"py":1},{"name":1}],"title":[{"status":1},{"secuex":1},{"code":1},{"id":1},{"type":1},)"
        R"({"market":1},{"secuexid":1},{"arr_name_py":1},{"scale":1}],"data":[)";
    for (std::size_t i = 0; i < commodities.size(); ++i) {
        const world::Commodity& c = commodities[i];
        text += (i ? "," : "") + std::string("[1,\"") + std::to_string(c.exchange) + "\",\"" + c.code + "\"," +
                std::to_string(c.id) + "," + std::to_string(c.type) + "," + std::to_string(c.market) + "," +
                std::to_string(c.exchange) + ",[[\"py\",\"" + c.name + "\"]]," + std::to_string(c.scale) + "]";
    }
    return text + "]}";
}

std::string blockDocument(const std::vector<world::Block>& blocks) {
    std::string text =
        R"({"security":[{"secuid":1},{"status":1}],"title":[{"status":1},{"blockid":1},{"blockname":1},)"
        R"({"blockno":1},{"index_id":1},{"arr_security":1}],"data":[)";
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const world::Block& b = blocks[i];
        text += (i ? "," : "") + std::string("[1,") + std::to_string(b.row) + ",\"" + b.name + "\",\"" + b.blockno + "\"," +
                std::to_string(b.indexId) + ",[";
        // Members are [id, status] pairs, as the security header declares: ids 5 and 7 give
        // [[5,1],[7,1]], and a block without members gives [].
        for (std::size_t j = 0; j < b.members.size(); ++j) text += (j ? "," : "") + std::string("[") + std::to_string(b.members[j]) + ",1]";
        text += "]]";
    }
    return text + "]}";
}

void installUpdateRoutes(HttpServer& server, const world::World& world) {
    const std::string archive = makeZip(demoUpdateScripts(world));
    serveFile(server, "/update/static.zip", archive, "application/zip");
    // The formula engine's refill downloads the same archive from here.
    serveFile(server, "/data/data.zip", archive, "application/zip");
    std::vector<world::Commodity> shanghai;
    for (const world::Commodity& c : world.commodities())
        if (c.exchange == 1) shanghai.push_back(c);
    serveFile(server, "/update/codes.json.gz", makeGzip(commodityDocument(shanghai)), "application/gzip");
    std::vector<world::Block> industries;
    for (const world::Block& b : world.blocks())
        if (b.category == world::BlockCategory::Industry) industries.push_back(b);
    serveFile(server, "/update/blocks.json.gz", makeGzip(blockDocument(industries)), "application/gzip");
}

}  // namespace testkit::seed
