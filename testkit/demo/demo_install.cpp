#include "testkit/demo/demo_install.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <variant>
#include <vector>

#include <sqlite3.h>

#include "chart/drawtools/draw_line_serialize.h"
#include "datahelpers/qvtime.h"
#include "k_content.h"
#include "panelmanager/content_factory.h"
#include "panelmanager/panel_codes.h"
#include "panelmanager/qvnode.h"
#include "panelmanager/qvnodepanel.h"
#include "panelmanager/qvserialize.h"
#include "platform/system/atomic_file.h"
#include "quantcore/store/formula_library.h"
#include "quantcore/store/formula_tree.h"
#include "testkit/demo/demo_world.h"
#include "testkit/seed/seed.h"
#include "testkit/support/xml_text.h"
#include "testkit/world/world.h"
#include "text/text.h"

namespace testkit::demo {

namespace fs = std::filesystem;

namespace {

// The build folder also holds the tests, benches, fuzz replays, probes and
// our stand-in servers; the installation holds only the system's own
// programs, named here, and the libraries they load.
bool isProductProgram(std::string_view name) {
    static constexpr std::string_view kPrograms[] = {"Talvor", "TalvorLogin", "QirvoIMClient",
                                                     "Qv3W",   "Feedhost",    "qvpop"};
    return std::find(std::begin(kPrograms), std::end(kPrograms), name) != std::end(kPrograms);
}

// Libraries the tests load in place of the system's own or beside it.
bool isTestLibrary(std::string_view name) {
    return name.find("_test") != std::string_view::npos || name.find("standin") != std::string_view::npos;
}

bool isLibrary(std::string_view name) { return name.ends_with(".so"); }

bool isProgramOrLibrary(const fs::directory_entry& entry) {
    if (isLibrary(entry.path().filename().string())) return true;
    std::error_code ec;
    const auto perms = entry.status(ec).permissions();
    return !ec && (perms & fs::perms::owner_exec) != fs::perms::none;
}

// Copies the files of `from` missing under `to`, recursively.
bool copyMissing(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code ec;
    fs::create_directories(to, ec);
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        const fs::path target = to / entry.path().filename();
        if (entry.is_directory(ec)) {
            if (!copyMissing(entry.path(), target, error)) return false;
        } else if (!fs::exists(fs::symlink_status(target, ec))) {
            fs::copy_file(entry.path(), target, ec);
            if (ec) {
                error = "cannot copy " + entry.path().string() + ": " + ec.message();
                return false;
            }
        }
    }
    return true;
}

class GroupWriter {
public:
    explicit GroupWriter(const fs::path& file) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ok_ = false;
    }
    ~GroupWriter() { sqlite3_close(db_); }
    bool ok() const { return ok_; }

    // One statement with its values bound, never spliced into the text.
    void run(const char* sql, const std::vector<std::variant<std::int64_t, std::string>>& values) {
        if (!ok_) return;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
            ok_ = false;
            return;
        }
        int index = 1;
        for (const auto& value : values) {
            if (const auto* number = std::get_if<std::int64_t>(&value))
                sqlite3_bind_int64(statement, index++, *number);
            else
                sqlite3_bind_text(statement, index++, std::get<std::string>(value).c_str(), -1, SQLITE_TRANSIENT);
        }
        if (sqlite3_step(statement) != SQLITE_DONE) ok_ = false;
        sqlite3_finalize(statement);
    }

private:
    sqlite3* db_ = nullptr;
    bool ok_ = true;
};

std::vector<std::uint32_t> worldShares(const world::World& world) {
    std::vector<std::uint32_t> shares;
    for (const auto& c : world.commodities())
        if (c.kind == world::Kind::AShare) shares.push_back(c.id);
    return shares;
}

// The demo user's "自选股" (row 1, made by the seed) gets the first shares of
// each exchange, and a second group of the user's own the next ones.
bool seedGroups(const world::World& world, const fs::path& clientDb) {
    const std::vector<std::uint32_t> shares = worldShares(world);
    if (shares.size() < 12) return false;
    GroupWriter db(clientDb);
    const std::string user = kDemoUser.name;
    db.run("insert into block_info values(2,'',?,NULL,1,?);", {std::string(kDemoGroupName), user});
    for (int i = 0; i < 6; ++i) {
        db.run("insert into block_code_info values(1,?,?,?);", {std::int64_t(shares[i]), std::int64_t(i), user});
        db.run("insert into block_code_info values(2,?,?,?);",
               {std::int64_t(shares[shares.size() - 1 - i]), std::int64_t(i), user});
    }
    return db.ok();
}

// A trend line over the last months of the demo user's first custom-group
// goods, on its daily K-line, in the store the drawing tools read.
bool seedDrawnLine(const world::World& world, const fs::path& folder) {
    const std::uint32_t goods = firstGroupGoods(world);
    const world::Commodity* c = world.commodity(goods);
    const DemoLineDays on = demoLineDays(world);
    if (!c || on.to == 0) return false;
    // Anchors count bars back from the reference bar (the line's last day);
    // prices in yuan.
    const auto low = world.dailyBar(goods, on.from);
    const auto last = world.dailyBar(goods, on.to);
    if (!low || !last) return false;
    CLineData line;
    line.type = kDemoLineType;
    line.color = 0x0000FFFF;
    line.line_width = 2;
    line.points = {{static_cast<double>(kDemoLineSpan), static_cast<double>(low->low) / c->scale},
                   {0.0, static_cast<double>(last->high) / c->scale}};
    // The chart keeps the reference bar's time in calendar seconds, as its
    // bars' times read ("ShiJian"), and finds the bar again by it.
    line.anchor_ref = {0, 0, static_cast<double>(qvtime_to_time_t(last->time)),
                       static_cast<double>(last->high) / c->scale};
    CDrawLineSerialize store(folder / "draw_line");
    store.load();
    store.set_serialize_data(goods, PERIOD_DAY, kDemoLineBlock, {line});
    return store.save();
}

// One formula of the demo user's own, compiled by the engine and written to
// the user formula file as the formula editor writes it.
bool seedUserFormula(const fs::path& folder) {
    std::vector<std::string> errors;
    auto parsed = quantcore::parse_formula_library(kDemoFormulaText, "demo", errors);
    CFormulaTree tree;
    if (!errors.empty() || quantcore::build_formula_library(std::move(parsed), tree, "demo", errors) != 1) return false;
    CFormula* mine = tree.GetFoumulaByName(plat::text::fromUtf8(kDemoFormulaName));
    if (!mine) return false;
    mine->m_bSystem = 0;
    return tree.Save(plat::text::fromUtf8((folder / "Data" / "UserFml.fal").string()), 0) == 1;
}

// The page sizes of the two page folders, as the shipped pages have them.
struct DemoPageSize {
    const char* folder;
    int width;
    int height;
};
constexpr DemoPageSize kDemoPageSizes[] = {{"1280", 1920, 944}, {"1024", 1024, 600}};

}  // namespace

bool writeDemoPage(const fs::path& pageFolder, int width, int height) {
    std::error_code ec;
    fs::create_directories(pageFolder, ec);
    // A page without a window: nothing is created or fetched, the contents
    // only write their settings, as a page does when the user saves it.
    QvNodePanel page(nullptr, false);
    page.SetRect({0, 0, width, height});
    // Cutting is an operation-mode action; the mode is the process's, so it
    // is given back.
    const QVAPPMODE mode = QvNodePanel::GetAppMode();
    QvNodePanel::SetAppMode(APPMODE_OPERATE);
    const std::vector<double> chartShare{0.8};
    page.CutActiveNode(UM_CUT2COLS, &chartShare);
    // The quote panel keeps the height of its form above the tick list.
    const std::vector<double> panelShare{static_cast<double>(kDemoPagePanelHeight) / height};
    page.CutNode(1, UM_CUT2ROWS, &panelShare);
    QvNodePanel::SetAppMode(mode);
    const std::vector<QvNode*> leaves = page.GetLeafNodes();
    if (leaves.size() != 3) return false;

    auto* kline = new CK_Content(5);
    CK_SerializeData* props = kline->GetSerializaPtr();
    props->Index_M = plat::text::fromUtf8(kDemoFormulaName);
    props->Index_S.assign(std::begin(kDemoPageSubCharts), std::end(kDemoPageSubCharts));
    props->Time_Unit = PERIOD_DAY;
    leaves[0]->SetContent(kline);
    const char* panels[] = {"CSingleStock_Content", "CPriByTime"};
    for (std::size_t i = 0; i < 2; ++i) {
        QvContent* content = qvpanel::createContent(panels[i]);
        if (!content) return false;
        leaves[i + 1]->SetContent(content);
    }
    const std::string file = (pageFolder / kDemoPageName).string();
    {
        QvSerialize archive(file, 1);
        if (!page.Serialize(archive)) return false;
    }
    // Without a window the quote panel has no form yet and so takes a
    // header's height; its cut goes where the form ends, as on the shipped
    // K-line page, the way a page's document is updated in place.
    QvSerialize document(file, 0);
    if (!document.IsOK()) return false;
    {
        QvSerializeWrapper root(document, "QvNodePanel", 0);
        QvSerializeWrapper chartAndColumn(document, "QvNode0", 1);
        QvSerializeWrapper column(document, "QvNode1", 1);
        if (!root.IsOK() || !chartAndColumn.IsOK() || !column.IsOK()) return false;
        column.MemSet("CutLine01y", kDemoPagePanelHeight);
        column.MemSet("CutLine02y", kDemoPagePanelHeight);
    }
    return document.Save();
}

DemoLineDays demoLineDays(const world::World& world) {
    const auto& days = world.tradingDays();
    if (days.size() < kDemoLineSpan + 2) return {};
    return {days[days.size() - 2 - kDemoLineSpan], days[days.size() - 2]};
}

std::uint32_t firstGroupGoods(const world::World& world) {
    const std::vector<std::uint32_t> shares = worldShares(world);
    return shares.empty() ? 0 : shares.front();
}

bool ownedByThisUser(const fs::path& folder) {
    fs::path probe = fs::absolute(folder);
    std::error_code ec;
    while (!fs::exists(probe, ec) && probe.has_parent_path() && probe != probe.parent_path()) probe = probe.parent_path();
    struct stat info {};
    return ::stat(probe.c_str(), &info) == 0 && info.st_uid == ::geteuid();
}

bool writeTextFile(const fs::path& file, const std::string& text, bool secret) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // Given its final mode before any byte, so a secret is never readable
    // by others, not even for a moment.
    return plat::sys::writeFileAtomically(file, text, secret ? 0600 : 0644);
}

std::string desktopExecArgument(const std::string& path) {
    // Quoted as an Exec argument (\ " ` $ escaped by a backslash, a literal
    // % doubled), and then as a desktop entry's string value (each
    // backslash doubled again).
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '\\' || c == '"' || c == '`' || c == '$') quoted += "\\\\";
        if (c == '\\') quoted += "\\\\";
        else if (c == '%') quoted += "%%";
        else quoted += c;
    }
    return quoted + "\"";
}

bool writeDesktopEntry(const fs::path& folder) {
    // A string value: backslashes doubled, no line breaks.
    auto text = [](const std::string& value) {
        std::string out;
        for (char c : value) {
            if (c == '\\') out += "\\\\";
            else if (c == '\n') out += "\\n";
            else out += c;
        }
        return out;
    };
    const std::string entry = "[Desktop Entry]\nType=Application\nName=Talvor\nComment=" + std::string("行情分析与交易终端") +
                              "\nExec=" + desktopExecArgument((folder / "TalvorLogin").string()) +
                              "\nPath=" + text(folder.string()) + "\nIcon=" + text((folder / "talvor.svg").string()) +
                              "\nTerminal=false\nCategories=Office;Finance;\n";
    return writeTextFile(folder / "TalvorLogin.desktop", entry, false);
}

bool installPrograms(const fs::path& programs, const fs::path& folder, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(programs, ec)) {
        error = "no program folder " + programs.string();
        return false;
    }
    fs::create_directories(folder, ec);
    for (const auto& entry : fs::directory_iterator(programs, ec)) {
        const std::string name = entry.path().filename().string();
        const fs::path target = folder / name;
        if (entry.is_directory(ec)) {
            if (!copyMissing(entry.path(), target, error)) return false;
        } else if (isProgramOrLibrary(entry)) {
            if (isLibrary(name) ? isTestLibrary(name) : !isProductProgram(name)) continue;
            // A hard link, not a symbolic one: a program finds its
            // installation through its own file's folder. Renewed at every
            // start, since the linker replaces the build's file.
            fs::remove(target, ec);
            fs::create_hard_link(entry.path(), target, ec);
            if (ec) fs::copy_file(entry.path(), target, ec);
            if (ec) {
                error = "cannot link " + target.string() + ": " + ec.message();
                return false;
            }
        } else if (!fs::exists(fs::symlink_status(target, ec))) {
            fs::copy_file(entry.path(), target, ec);
            if (ec) {
                error = "cannot copy " + entry.path().string() + ": " + ec.message();
                return false;
            }
        }
    }
    return true;
}

bool seedInstallation(const world::World& world, const fs::path& folder, std::string& error) {
    seed::SeedOptions options;
    options.user = kDemoUser.name;
    if (!seed::writeInstall(world, folder.string(), options)) {
        error = "cannot write the databases under " + folder.string();
        return false;
    }
    if (!seedGroups(world, folder / "Data" / "talvor_client.dat")) {
        error = "cannot write the demo user's groups";
        return false;
    }
    if (!seedDrawnLine(world, folder)) {
        error = "cannot write the demo user's drawn line";
        return false;
    }
    if (!seedUserFormula(folder)) {
        error = "cannot write the demo user's formula";
        return false;
    }
    for (const DemoPageSize& size : kDemoPageSizes) {
        if (!writeDemoPage(folder / "QvPage" / size.folder, size.width, size.height)) {
            error = "cannot write the demo user's saved page";
            return false;
        }
    }
    // The launcher remembers the first demo user; the user still signs in.
    // Each account has every element the launcher writes, so its reading
    // meets none missing.
    std::string list = "<?xml version=\"1.0\" encoding=\"utf-8\"?><logininfolist><logininfo>";
    for (const auto& user : kDemoUsers)
        list += "<users><username>" + xmlEscaped(user.name) + "</username><password>" + xmlEscaped(user.password) +
                "</password><rememberpassword>1</rememberpassword><token></token><from></from></users>";
    list += "</logininfo><currentuser>" + xmlEscaped(kDemoUser.name) +
            "</currentuser><currentconfigver>1</currentconfigver><autologin>0</autologin></logininfolist>";
    if (!writeTextFile(folder / "login" / "login.xml", list, true)) {
        error = "cannot write the launcher's account list";
        return false;
    }
    return true;
}

}  // namespace testkit::demo
