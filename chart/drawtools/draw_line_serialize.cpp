/*
 * Keeps drawn lines in memory as goods, then period, then block, and moves them to and from one
 * XML file per goods. `load` enters each goods it finds with an empty period map, and that
 * emptiness is the marker for "file not read yet": the get and set calls react to it by running
 * read_Goods, and the save calls skip such goods. `load` therefore has to come first, since a
 * goods that is not entered counts as having no file. lineOf and lineTree are the two directions
 * of the format and must agree on element names.
 */
#include "draw_line_serialize.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "qvutility.h"
#include "system/atomic_file.h"
#include "text/property_tree_xml.h"
#include "ui/save_failure.h"

namespace pt = boost::property_tree;

namespace {

// Colours and ids are written as signed 32-bit decimals (-1 is "none").
std::string signedText(std::uint32_t v) { return std::to_string(static_cast<std::int32_t>(v)); }

// As the C atol, truncated to 32 bits: leading blanks and a sign allowed,
// the digits up to the first other character, 0 when there are none.
std::uint32_t atolText(const std::string& s) {
    // "-1" becomes 4294967295, which signedText writes as "-1" again.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::strtol(s.c_str(), nullptr, 10)));
}

// 16 significant digits in the general format; never depends on the locale.
std::string doubleText(double v) {
    char buf[64];
    // Sixteen digits keep the text short but not every last bit: 0.1 + 0.2, held as
    // 0.30000000000000004, is written as "0.3".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 16);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// As the C strtod on the leading number of the text, without the locale:
// 0 when the text holds no number.
double strtodText(const std::string& s) {
    std::size_t i = s.find_first_not_of(" \t\r\n");
    if (i == std::string::npos) return 0;
    // from_chars accepts neither leading blanks nor a plus sign, so both are stepped over first: "
    // +1.5abc" gives 1.5. A number out of range gives 0.
    if (s[i] == '+') ++i;
    double v = 0;
    auto [ptr, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v);
    return ec == std::errc() ? v : 0;
}

// An integer element: the default when absent; an element that does not
// convert fails the element being read (throws).
int intOf(const pt::ptree& node, const char* name, int fallback) {
    auto child = node.get_child_optional(name);
    if (!child) return fallback;
    // The exception travels up to read_Goods, which logs it and stops reading that goods.
    return child->get_value<int>();
}

std::string textOf(const pt::ptree& node, const char* name, const char* fallback) {
    return node.get<std::string>(name, fallback);
}

// A missing coordinate reads as 0 and does not fail the line.
CFeedport pointOf(const pt::ptree& point) {
    CFeedport p;
    p.x = strtodText(textOf(point, "x", "0"));
    p.y = strtodText(textOf(point, "y", "0"));
    return p;
}

CLineData lineOf(const pt::ptree& node, int version) {
    CLineData line;
    line.type = intOf(node, "type", -1);
    line.style = intOf(node, "style", -1);
    line.color = atolText(textOf(node, "color", "-1"));
    line.control_point_color = atolText(textOf(node, "control_point_color", "-1"));
    line.line_width = intOf(node, "line_width", 1);
    line.text = string2wstring(textOf(node, "text", ""));
    if (auto face = node.get_optional<std::string>("font_name")) line.font.face = string2wstring(*face);
    else line.font.face = L"宋体";
    line.font.height = intOf(node, "font_height", 12);
    // Files of version 1 or lower do not have their text colours read; the line keeps the values
    // CLineData starts with.
    if (version > 1) {
        line.text_color = atolText(textOf(node, "text_color", "-1"));
        line.text_bk_color = atolText(textOf(node, "text_bk_color", "-1"));
    }
    // get_child throws when the element is missing, so `points` and `assist_points` are required
    // even if empty.
    for (const auto& [name, point] : node.get_child("points")) line.points.push_back(pointOf(point));
    for (const auto& [name, point] : node.get_child("assist_points")) {
        const CFeedport read = pointOf(point);
        // The file's x and y are the reference's time and second value: x 5, y 7 gives time 5,
        // value2 7. With several points the last one stays.
        line.anchor_ref = CFeedport{0, 0, read.x, read.y};
    }
    return line;
}

pt::ptree lineTree(const CLineData& line) {
    pt::ptree node;
    node.put("type", line.type);
    node.put("style", line.style);
    node.put("color", signedText(line.color));
    node.put("control_point_color", signedText(line.control_point_color));
    node.put("line_width", line.line_width);
    node.put("text", wstring2string(line.text));
    node.put("font_name", wstring2string(line.font.face));
    node.put("font_height", line.font.height);
    node.put("text_color", signedText(line.text_color));
    node.put("text_bk_color", signedText(line.text_bk_color));
    // Always present, so that a line without anchors still reads back.
    pt::ptree& points = node.put_child("points", pt::ptree());
    for (const CFeedport& p : line.points) {
        pt::ptree point;
        point.put("x", doubleText(p.x));
        point.put("y", doubleText(p.y));
        // add_child appends; put_child would replace the previous point and leave a line with one
        // anchor.
        points.add_child("point", point);
    }
    pt::ptree assist;
    assist.put("x", doubleText(line.anchor_ref.time));
    assist.put("y", doubleText(line.anchor_ref.value2));
    // The dotted path also creates `assist_points`, which lineOf requires.
    node.add_child("assist_points.point", assist);
    return node;
}

// False covers both a file that cannot be opened and one that is not valid XML. The tree is of use
// only after true.
bool readXml(const std::filesystem::path& file, pt::ptree& tree) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    try {
        plat::xml::readPropertyTree(in, tree, file.string());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

CDrawLineSerialize::CDrawLineSerialize(std::filesystem::path folder) : folder_(std::move(folder)) {}

CDrawLineSerialize::~CDrawLineSerialize() = default;

// Making the store reads nothing; QvChartLoadDrawnLines does the registering.
CDrawLineSerialize& CDrawLineSerialize::instance() {
    static CDrawLineSerialize store(std::filesystem::path(CQvPathMgr::Instance().GetRootPath()) / "draw_line");
    return store;
}

std::filesystem::path CDrawLineSerialize::file_Of(std::uint32_t goods_id) const {
    // Ids from 2147483648 up get a minus sign: 3000000000 is kept in -1294967296.xml.
    return folder_ / (std::to_string(static_cast<std::int32_t>(goods_id)) + ".xml");
}

void CDrawLineSerialize::load() {
    std::error_code ec;
    // No folder means no goods to register, not an error.
    if (!std::filesystem::is_directory(folder_, ec)) return;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
        if (entry.is_directory(ec)) continue;
        pt::ptree tree;
        if (!readXml(entry.path(), tree)) continue;
        auto stocks = tree.get_child_optional("stocks");
        if (!stocks) continue;
        for (const auto& [name, stock] : *stocks) {
            // The id comes from the file's content, not its name; a stock without one reads as -1
            // and is passed over.
            const std::uint32_t id = atolText(stock.get<std::string>("id", "-1"));
            // try_emplace leaves an existing entry alone, so a second `load` does not discard
            // lines already in memory.
            if (id != static_cast<std::uint32_t>(-1)) store_.try_emplace(id);
        }
    }
}

// Reads the whole file into store_, and on the way adds the lines of the wanted period and block
// to `out`.
void CDrawLineSerialize::read_Goods(std::uint32_t goods_id, eTimePeriod_T want_period, const std::string& want_block,
                                    std::vector<CLineData>& out) {
    pt::ptree tree;
    if (!readXml(file_Of(goods_id), tree)) return;
    // Reached only with a readable file. If no period gets finished the map stays empty, so the
    // goods still counts as unread and the save calls leave its file alone.
    Periods& periods = store_[goods_id];
    try {
        const int version = tree.get<int>("version", 0);
        auto stocks = tree.get_child_optional("stocks");
        if (!stocks) return;
        for (const auto& [stock_name, stock] : *stocks) {
            // A file belongs to one goods; the first stock with another id ends the reading.
            if (atolText(stock.get<std::string>("id", "-1")) != goods_id) return;
            // A failure below ends the goods; periods finished before it stay.
            for (const auto& [tp_name, time_period] : stock.get_child("time_periods")) {
                const auto period = static_cast<eTimePeriod_T>(intOf(time_period, "period", -1));
                Blocks blocks;
                for (const auto& [b_name, block] : time_period.get_child("blocks")) {
                    st_LineGroup group{goods_id, period, textOf(block, "name", ""), {}};
                    for (const auto& [l_name, line_node] : block.get_child("lines")) {
                        CLineData line = lineOf(line_node, version);
                        // Added as they are read, so lines that precede a damaged element reach
                        // the caller although their period never enters store_.
                        if (period == want_period && group.block_name == want_block) out.push_back(line);
                        group.lines.push_back(std::move(line));
                    }
                    std::string key = group.block_name;
                    blocks[key] = std::move(group);
                }
                // Entered only when all its blocks are read, so store_ holds no half-read period.
                periods[period] = std::move(blocks);
            }
        }
    } catch (const std::exception& e) {
        g_write_log(true, ".di.err",
                    "CDrawLineSerialize: " + file_Of(goods_id).string() + " is damaged: " + e.what() + "\r\n");
    }
}

void CDrawLineSerialize::get_serialize_data(std::uint32_t goods_id, eTimePeriod_T period,
                                            const std::string& block_name, std::vector<CLineData>& out) {
    auto goods = store_.find(goods_id);
    if (goods == store_.end()) return;
    // May fill `out` itself; the lookup below then replaces that by the stored lines if the block
    // is there.
    if (goods->second.empty()) read_Goods(goods_id, period, block_name, out);
    auto p = goods->second.find(period);
    if (p == goods->second.end()) return;
    auto b = p->second.find(block_name);
    if (b != p->second.end()) out = b->second.lines;
}

void CDrawLineSerialize::set_serialize_data(std::uint32_t goods_id, eTimePeriod_T period,
                                            const std::string& block_name, const std::vector<CLineData>& lines) {
    auto goods = store_.find(goods_id);
    // A goods whose file was never read: read it first, so that writing this
    // block back does not drop the file's other blocks.
    if (goods != store_.end() && goods->second.empty()) {
        // read_Goods wants a place for the block's lines; they are not needed, as this call
        // replaces or removes them.
        std::vector<CLineData> ignored;
        read_Goods(goods_id, period, block_name, ignored);
    }
    // Removal works upwards: the block, then its period if that is now empty, then the file and
    // the goods. Each return stops where something is left or nothing was there.
    if (lines.empty()) {
        if (goods == store_.end()) return;
        auto p = goods->second.find(period);
        if (p == goods->second.end()) return;
        if (p->second.erase(block_name) == 0) return;
        if (!p->second.empty()) return;
        goods->second.erase(p);
        // The map is now empty, which elsewhere means "not read". Leaving it so would make `save`
        // skip the goods and the deleted lines would come back from the file, so file and entry go
        // at once.
        if (!goods->second.empty()) return;
        std::error_code ec;  // a file already gone is no error
        if (!std::filesystem::remove(file_Of(goods_id), ec) && ec)
            g_write_log(true, ".di.err", "CDrawLineSerialize: cannot remove " + file_Of(goods_id).string() + "\r\n");
        store_.erase(goods);
        return;
    }
    // The index operators create a missing goods, period or block; an existing block is replaced
    // as a whole. Nothing reaches the disk until a save call.
    store_[goods_id][period][block_name] = st_LineGroup{goods_id, period, block_name, lines};
}

bool CDrawLineSerialize::write_Goods(std::uint32_t goods_id, const Periods& periods) {
    pt::ptree tree;
    // Must stay above 1, or lineOf would not read the text colours back.
    tree.put("version", 2);
    pt::ptree stock;
    stock.put("id", signedText(goods_id));
    for (const auto& [period, blocks] : periods) {
        pt::ptree time_period;
        time_period.put("period", static_cast<int>(period));
        for (const auto& [name, group] : blocks) {
            pt::ptree block;
            block.put("name", name);
            // Appends to one shared `lines` element, keeping the order of the list.
            for (const CLineData& line : group.lines) block.add_child("lines.line", lineTree(line));
            time_period.add_child("blocks.block", block);
        }
        stock.add_child("time_periods.time_period", time_period);
    }
    tree.add_child("stocks.stock", stock);

    std::ostringstream text;
    // The encoding name goes into the XML declaration only; write_xml converts nothing, so the
    // strings must already be in that encoding.
    pt::write_xml(text, tree, pt::xml_writer_make_settings<std::string>('\t', 1, "gb2312"));

    return plat::sys::writeFileAtomically(file_Of(goods_id), text.str());
}

bool CDrawLineSerialize::save() {
    std::error_code ec;
    // The result is not looked at: without the folder the writes below fail, and those are
    // reported.
    std::filesystem::create_directories(folder_, ec);
    // Every goods that fails is told in one message box (and logged); its
    // lines stay in the store, so the next save writes them again.
    std::wstring told;
    for (const auto& [id, periods] : store_) {
        if (periods.empty()) continue;  // never read here: its file stays as it is
        if (!write_Goods(id, periods)) {
            if (!told.empty()) told += L"\n";
            told += plat::sys::saveFailureText(file_Of(id), errno);
        }
    }
    if (!told.empty()) plat::tellSaveFailure(0, told);
    return told.empty();
}

bool CDrawLineSerialize::save_Goods(std::uint32_t goods_id) {
    const auto goods = store_.find(goods_id);
    // Never read here: its file stays as it is.
    if (goods == store_.end() || goods->second.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    // The message below uses the errno left by this write, so nothing that may change it belongs
    // in between.
    if (write_Goods(goods_id, goods->second)) return true;
    // The lines stay in the store: the next change or the close writes them again.
    plat::tellSaveFailure(0, plat::sys::saveFailureText(file_Of(goods_id), errno));
    return false;
}

// Keeps one entry per goods and period by updating in place; is_show returns the first match and
// relies on that.
void CDrawLineSerialize::show_hide(std::uint32_t goods_id, eTimePeriod_T period, bool shown) {
    for (st_ShowState& s : show_states_) {
        if (s.goods_id == goods_id && s.period == period) {
            s.shown = shown;
            return;
        }
    }
    show_states_.push_back({goods_id, period, shown});
}

bool CDrawLineSerialize::is_show(std::uint32_t goods_id, eTimePeriod_T period) const {
    for (const st_ShowState& s : show_states_)
        if (s.goods_id == goods_id && s.period == period) return s.shown;
    return true;
}

// The store as the terminal reaches it: the terminal loads the chart library
// at run time and looks these up by name.
extern "C" __attribute__((visibility("default"))) void QvChartLoadDrawnLines() {
    CDrawLineSerialize::instance().load();
}

extern "C" __attribute__((visibility("default"))) void QvChartSaveDrawnLines() {
    // The result can be dropped, because `save` has already told the user of any failure.
    CDrawLineSerialize::instance().save();
}
