/*
 * Keeps a catalogue of cloud indicators, downloads their files in the background and loads
 * formulas from them on demand. update queues the entries of each newer batch; the worker thread
 * fetches each file, stores it encrypted in the save folder and lists it; get_formula decrypts a
 * listed file into the formula tree. One lock guards the catalogue and the save path, another the
 * queue with its stop and busy flags. set_save_path must come before init, update and un_unit,
 * which build their file paths from it. un_unit writes the two files that init and update read
 * back.
 */
#include "quantcore/data/cloud/cloud_index_mgr.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "platform/system/system.h"
#include "quantcore/data/cloud/index_file_cipher.h"
#include "quantcore/data/cloud/url_fetch.h"
#include "quantcore/data/formula_settings.h"
#include "quantcore/store/archive_io.h"
#include "quantcore/store/formula_tree.h"
#include "qvutility.h"
#include "system/atomic_file.h"
#include "text/property_tree_json.h"
#include "text/property_tree_xml.h"
#include "text/text.h"

namespace pt = boost::property_tree;

namespace {

// "(云)" in the system code page.
const std::string& cloudMark() {
    static const std::string mark = plat::text::toGbk(L"(云)");
    return mark;
}

// Text without a leading number gives 0, so an entry with an empty type or id is loaded with 0
// there.
int toInt(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Written to a temporary file of the same folder and renamed over the target.
void writeFile(const std::string& path, const std::string& bytes) { plat::sys::writeFileAtomically(path, bytes); }

// The element nodes below every "data" element of "root", with their
// attribute sets.
template <typename Fn>
void forEachItem(const pt::ptree& doc, Fn fn) {
    // Throws when there is no "root" element, so callers run this inside a try block.
    const pt::ptree& root = doc.get_child("root");
    for (const auto& [name, data] : root) {
        if (name != "data") continue;
        for (const auto& [itemName, item] : data) {
            // The property tree holds attributes and comments as children under these names;
            // without the test they would be passed on as items.
            if (itemName == "<xmlattr>" || itemName == "<xmlcomment>") continue;
            fn(item);
        }
    }
}

std::string attribute(const pt::ptree& item, const char* key) {
    // A missing attribute reads as empty text instead of throwing. For a batch date that still
    // ends the list, because parse_date refuses it.
    return item.get<std::string>(std::string("<xmlattr>.") + key, "");
}

}  // namespace

CloudIndexMgr::CloudIndexMgr() : m_tree(std::make_unique<CFormulaTree>()) {
    // Started in the body, when the members the worker uses have been constructed.
    m_thread = std::thread([this] { do_download_task(); });
}

CloudIndexMgr::~CloudIndexMgr() {
    {
        // Setting the flag under the lock keeps the worker from missing it between testing its
        // condition and going to sleep. A download under way is finished before the join returns;
        // entries still queued are dropped.
        std::lock_guard lock(m_queueLock);
        m_stop = true;
    }
    m_queueWake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

CloudIndexMgr& CloudIndexMgr::instance() {
    static CloudIndexMgr mgr;
    return mgr;
}

void CloudIndexMgr::set_save_path(const std::string& folder) {
    // Paths are built by adding "/" and a name, so "/data/cloud//" is kept as "/data/cloud". A
    // lone "/" stays.
    std::string f = folder;
    while (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
    std::lock_guard lock(m_catalogueLock);
    m_savePath = f;
}

void CloudIndexMgr::init() { load_index_info(); }

// Reads year, month, day in that order and gives local midnight. "2021-Mar-05" splits into "2021",
// "Mar" and "05"; the month fails as a number and is then looked up by name, giving 3. midnight is
// written only on success.
bool CloudIndexMgr::parse_date(const std::string& text, int64_t& midnight) {
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    std::string parts[3];
    int part = 0;
    for (char c : text) {
        if (c == '-' || c == '/' || c == '.' || c == ',' || c == ' ') {
            // Refusing a third separator also keeps part within the array.
            if (++part > 2) return false;
        } else {
            parts[part] += c;
        }
    }
    if (part != 2) return false;
    auto number = [](const std::string& s, int& out) {
        // At most four digits, so stoi cannot overflow.
        if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos) return false;
        out = std::stoi(s);
        return true;
    };
    int year = 0, month = 0, day = 0;
    if (!number(parts[0], year) || !number(parts[2], day)) return false;
    if (!number(parts[1], month)) {
        std::string m = parts[1];
        for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Three letters decide, so "mar" and "March" both give 3. A month that is not found stays
        // 0 and fails the range test below.
        for (int i = 0; i < 12 && !month; ++i)
            if (m.size() >= 3 && std::string(months[i]) == m.substr(0, 3)) month = i + 1;
    }
    if (year < 1400 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    // Lets mktime work out whether summer time applies on that day; a fixed value could shift the
    // result by an hour.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return false;
    midnight = static_cast<int64_t>(t);
    return true;
}

// Cuts a URL or path down to its last part, "files/12.dat" to "12.dat", so that it can be joined
// to the save folder. An empty result means the name is refused, and both callers give up on it.
std::string CloudIndexMgr::file_name_of(const std::string& url) {
    const auto cut = url.find_last_of("/\\:");
    const std::string name = cut == std::string::npos ? url : url.substr(cut + 1);
    // The folder's own files, and the hidden temporaries they are written
    // through, are never an index file's name.
    if (name.empty() || name.front() == '.' || name == "config.ini" || name == "indexs.json") return {};
    // The bytes are taken as unsigned, so those of GBK characters, 0x80 and above, pass.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return {};
    return name;
}

void CloudIndexMgr::load_index_info() {
    std::string path;
    {
        std::lock_guard lock(m_catalogueLock);
        // Emptied before the file is opened, so a missing indexs.json leaves an empty catalogue,
        // not the previous one.
        m_catalogue.clear();
        path = m_savePath + "/indexs.json";
    }
    std::string bytes;
    if (!readFile(path, bytes)) return;
    pt::wptree tree;
    try {
        plat::json::readPropertyTree(plat::text::fromGbk(bytes), tree, path);
        const pt::wptree& list = tree.get_child(L"indexs");
        for (const auto& [key, node] : list) {
            st_cloud_index_info info;
            info.id = plat::text::toGbk(node.get<std::wstring>(L"id"));
            info.name = plat::text::toGbk(node.get<std::wstring>(L"name"));
            info.type = plat::text::toGbk(node.get<std::wstring>(L"type"));
            info.fileName = plat::text::toGbk(node.get<std::wstring>(L"fileName"));
            std::lock_guard lock(m_catalogueLock);
            // With two entries of one name the first is kept, as emplace does not overwrite.
            m_catalogue.emplace(info.name, info);
        }
    } catch (const pt::json_parser_error& e) {
        g_write_log(true, ".di.err", std::string("CloudIndexMgr: ") + e.what() + "\r\n");
    } catch (const std::exception&) {
        // Entries read before the error stay.
    }
}

void CloudIndexMgr::save_index_info() {
    pt::wptree tree, list;
    std::string path;
    {
        std::lock_guard lock(m_catalogueLock);
        for (const auto& [name, info] : m_catalogue) {
            pt::wptree node;
            node.put(L"id", plat::text::fromGbk(info.id));
            node.put(L"name", plat::text::fromGbk(info.name));
            node.put(L"type", plat::text::fromGbk(info.type));
            node.put(L"fileName", plat::text::fromGbk(info.fileName));
            // Children with empty keys are written as a JSON array, the form load_index_info walks
            // through.
            list.push_back({L"", node});
        }
        path = m_savePath + "/indexs.json";
    }
    tree.add_child(L"indexs", list);
    try {
        // The text is built in full before the file is touched, so an error while composing it
        // leaves the old file.
        std::wostringstream out;
        pt::write_json(out, tree, true);
        writeFile(path, plat::text::toGbk(out.str()));
    } catch (const std::exception&) {
    }
}

void CloudIndexMgr::push(st_cloud_index_info info) {
    {
        std::lock_guard lock(m_queueLock);
        m_queue.push_back(std::move(info));
    }
    m_queueWake.notify_one();
}

void CloudIndexMgr::update() {
    const auto& s = quantcore::data::formulaSettings();
    std::string answer;
    const std::string catalogue = s.cloud_server_address + "/static/indexconfig/indexconfig.xml";
    if (quantcore::GetURLData(answer, s.cloud_index_site, catalogue.c_str())) {
        // Cleared only once a new list has arrived; when the fetch fails, the batches listed
        // earlier are used again.
        m_updates.clear();
        try {
            pt::ptree doc;
            plat::xml::readPropertyTree(answer, doc, catalogue);
            forEachItem(doc, [this](const pt::ptree& item) {
                const std::string date = attribute(item, "fld_filename");
                int64_t t = 0;
                if (!parse_date(date, t)) throw std::runtime_error("bad date");
                m_updates.emplace(t, date);
            });
        } catch (const std::exception&) {
            // Batches read before the error stay listed.
        }
    }

    int64_t last = 0;
    {
        std::string save;
        {
            std::lock_guard lock(m_catalogueLock);
            save = m_savePath;
        }
        try {
            pt::ptree ini;
            pt::read_ini(save + "/config.ini", ini);
            m_lastDate = ini.get<std::string>("cloud_index.last_update_date");
        } catch (const std::exception&) {
            // Without a readable starting date no batch is fetched, so the folder needs a
            // config.ini that holds one.
            return;
        }
        if (!parse_date(m_lastDate, last)) return;
    }

    for (const auto& [time, date] : m_updates) {
        // The last date itself counts as done: with 2021-Mar-05 stored, that day's batch is
        // skipped and the one of 2021-Mar-06 fetched.
        if (time <= last) continue;
        answer.clear();
        const std::string batch = s.cloud_server_address + "/static/new_indexfile/" + date + ".xml";
        if (!quantcore::GetURLData(answer, s.cloud_index_site, batch.c_str())) continue;
        try {
            pt::ptree doc;
            plat::xml::readPropertyTree(answer, doc, batch);
            forEachItem(doc, [this](const pt::ptree& item) {
                st_cloud_index_info info;
                info.id = attribute(item, "fld_id");
                // The marked name is the catalogue key, so "MA" is later asked for as "MA(云)".
                info.name = plat::text::utf8ToGbk(attribute(item, "fld_indexname")) + cloudMark();
                info.type = attribute(item, "fld_indexclass");
                info.url = attribute(item, "indexfilepath");
                push(std::move(info));
            });
            // Moves once the whole batch is queued, which is before its files are downloaded.
            // un_unit therefore does not save the date while work is pending.
            m_lastDate = date;
        } catch (const std::exception&) {
            // What was queued stays queued; the date does not move.
        }
    }
}

void CloudIndexMgr::do_download_task() {
    for (;;) {
        st_cloud_index_info info;
        {
            std::unique_lock lock(m_queueLock);
            // Cleared at the head of the loop, so each continue below also ends the busy state.
            m_busy = false;
            m_queueWake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            // Tested before the queue is used, so a stop wins over waiting entries.
            if (m_stop) return;
            info = std::move(m_queue.front());
            m_queue.pop_front();
            // Set under the same lock as the pop; otherwise un_unit could find the queue empty and
            // the worker idle with an entry still in hand.
            m_busy = true;
        }
        const std::string file = file_name_of(info.url);
        if (file.empty()) continue;
        // A private temporary file: only this user can read the plain bytes.
        std::string temp = (plat::sys::tempFolder() / "cloudindex-XXXXXX").string();
        // mkstemp creates the file and writes the final name into temp. The descriptor is not
        // needed, as the download goes by path.
        const int fd = ::mkstemp(temp.data());
        if (fd < 0) continue;
        ::close(fd);
        const auto& s = quantcore::data::formulaSettings();
        if (quantcore::GetURLFile(s.cloud_data_site, info.url.c_str(), temp, 0) == 0) {
            std::string save;
            {
                // The path is copied so that the lock is not held while the file is encrypted.
                std::lock_guard lock(m_catalogueLock);
                save = m_savePath;
            }
            // A file that could not be written (a full disk) is not listed:
            // its old file stays whole, and the next update fetches it again.
            if (!quantcore::encrypt_index_file(save + "/" + file, temp)) {
                // This continue skips the removal at the end of the loop, so the plain file is
                // deleted here. The error_code form does not throw on a failed removal; an
                // exception leaving the thread would end the process.
                std::error_code ec;
                std::filesystem::remove(temp, ec);
                continue;
            }
            info.fileName = file;
            info.url.clear();
            std::lock_guard lock(m_catalogueLock);
            // Listed only after the file is in place. An entry already there keeps its reference
            // count and last use time.
            m_catalogue.emplace(info.name, info);
        }
        std::error_code ec;
        std::filesystem::remove(temp, ec);
    }
}

// Reports nothing to the caller: a failure shows only in the formula being absent from the tree,
// which get_formula looks up afterwards.
void CloudIndexMgr::load(const std::string& path, const std::string& name, int index_class, int id) {
    int size = 0;
    auto bytes = quantcore::decrypt_index_file(size, path);
    if (!bytes) return;
    const std::wstring wide = plat::text::fromGbk(name);
    try {
        quantcore::BinaryInArchive in(reinterpret_cast<const uint8_t*>(bytes.get()), static_cast<size_t>(size));
        m_tree->LoadFromArchive(in, id, index_class, wide);
    } catch (const std::exception&) {
    }
    // A formula from the service never calls outside libraries.
    if (CFormula* f = m_tree->GetFoumulaByName(wide)) f->set_cloud(true);
}

CFormula* CloudIndexMgr::get_formula(const std::string& name) {
    const std::wstring wide = plat::text::fromGbk(name);
    // The tree serves as a cache, so a loaded formula is returned without a look at the catalogue
    // or the disk.
    if (CFormula* f = m_tree->GetFoumulaByName(wide)) return f;
    st_cloud_index_info info;
    std::string save;
    {
        std::lock_guard lock(m_catalogueLock);
        auto it = m_catalogue.find(name);
        if (it == m_catalogue.end()) return nullptr;
        info = it->second;
        save = m_savePath;
    }
    // The name may come from indexs.json, so it must equal its own stripped form: "../a.dat"
    // becomes "a.dat" and is refused. An empty name would pass that comparison and is tested
    // separately.
    if (file_name_of(info.fileName) != info.fileName || info.fileName.empty()) return nullptr;
    load(save + "/" + info.fileName, name, toInt(info.type), toInt(info.id));
    return m_tree->GetFoumulaByName(wide);
}

void CloudIndexMgr::add_ref(const std::string& name) {
    std::lock_guard lock(m_catalogueLock);
    auto it = m_catalogue.find(name);
    if (it == m_catalogue.end()) return;
    ++it->second.ref_count;
    // free_mem considers only entries with a time above 0, so this stamp is what makes a formula
    // eligible once it is released.
    it->second.last_use_time = static_cast<int64_t>(std::time(nullptr));
}

void CloudIndexMgr::release_ref(const std::string& name) {
    std::lock_guard lock(m_catalogueLock);
    auto it = m_catalogue.find(name);
    if (it != m_catalogue.end()) --it->second.ref_count;
}

void CloudIndexMgr::free_mem() {
    std::vector<std::string> unused;
    {
        std::lock_guard lock(m_catalogueLock);
        for (auto& [name, info] : m_catalogue) {
            if (info.ref_count < 1 && info.last_use_time > 0) {
                // Keeps the entry from being picked again until the next add_ref. After one
                // add_ref and one release_ref the count is 0 and the time set: the first free_mem
                // removes the formula, a second one passes over it.
                info.last_use_time = 0;
                unused.push_back(name);
            }
        }
    }
    // Runs on the collected names after the catalogue lock is released.
    for (const std::string& name : unused) m_tree->remove_formula(plat::text::fromGbk(name));
}

void CloudIndexMgr::un_unit() {
    {
        std::lock_guard lock(m_queueLock);
        // Leaving both files as they were keeps the older date on disk, so a later run fetches the
        // unfinished batches again.
        if (!m_queue.empty() || m_busy) return;
    }
    // The catalogue goes first: if the process ends between the two writes, the date on disk is
    // still the older one and the batches are fetched again.
    save_index_info();
    std::string save;
    {
        std::lock_guard lock(m_catalogueLock);
        save = m_savePath;
    }
    writeFile(save + "/config.ini", "[cloud_index]\nlast_update_date=" + m_lastDate + "\n");
}

std::map<std::string, st_cloud_index_info> CloudIndexMgr::catalogue() const {
    // The caller gets a copy, which it can walk while the worker adds entries.
    std::lock_guard lock(m_catalogueLock);
    return m_catalogue;
}

size_t CloudIndexMgr::queued() const {
    std::lock_guard lock(m_queueLock);
    // The entry being downloaded counts too: two waiting and one in hand give 3, and 0 means the
    // worker has nothing left to do.
    return m_queue.size() + (m_busy ? 1 : 0);
}

std::string CloudIndexMgr::last_update_date() const { return m_lastDate; }
