/*
 * Keeps the auto-login flag in step with the login list and reads the user fields from the token
 * file. The constructor loads the flag and the destructor writes it back, both by searching the
 * raw text, so the rest of the list is not reformatted. getcurrentinfo parses the token file
 * afresh on each call.
 */
#include "login_info.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "qvutility.h"
#include "system/atomic_file.h"
#include "text/property_tree_xml.h"

namespace {

namespace fs = std::filesystem;

fs::path tokenFile() { return fs::path(CQvPathMgr::Instance().GetPath(0)) / "token.dat"; }
fs::path loginList() { return fs::path(CQvPathMgr::Instance().GetSysDataPath()) / "login" / "login.xml"; }

bool readWhole(const fs::path& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

// The text of the first <autologin> element directly in the list, as a
// position range; false when there is none.
bool findAutologin(const std::string& xml, std::size_t& begin, std::size_t& end) {
    const std::string open = "<autologin>", close = "</autologin>";
    const std::size_t at = xml.find(open);
    if (at == std::string::npos) return false;
    begin = at + open.size();
    end = xml.find(close, begin);
    return end != std::string::npos;
}


}  // namespace

LoginInfoMgr::LoginInfoMgr() {
    std::string xml;
    std::size_t begin = 0, end = 0;
    if (readWhole(loginList(), xml) && findAutologin(xml, begin, end)) {
        loaded_ = true;
        // Only the exact text "1" turns the flag on; "true" or " 1" counts as off.
        m_bautologin = xml.substr(begin, end - begin) == "1";
    }
}

LoginInfoMgr::~LoginInfoMgr() {
    std::string xml;
    // A list that cannot be read is not created here.
    if (!readWhole(loginList(), xml)) return;
    const std::string value = m_bautologin ? "1" : "0";
    std::size_t begin = 0, end = 0;
    if (findAutologin(xml, begin, end)) {
        // An unchanged value causes no write at all.
        if (xml.compare(begin, end - begin, value) == 0) return;
        xml = xml.substr(0, begin) + value + xml.substr(end);
    } else {
        const std::size_t close = xml.rfind("</logininfolist>");
        if (close == std::string::npos) return;  // not a login list: leave it alone
        // A list without the element gets it as the last child, just before the final closing tag.
        xml.insert(close, "<autologin>" + value + "</autologin>");
    }
    // The login list belongs to the user: replaced whole, never in part.
    plat::sys::writeFileAtomically(loginList(), xml);
}

std::vector<std::string> LoginInfoMgr::getcurrentinfo() const {
    // Three empty texts from the start, so callers can index 0 to 2 on every return path.
    std::vector<std::string> fields(3);
    std::ifstream in(tokenFile(), std::ios::binary);
    if (!in) return fields;
    try {
        boost::property_tree::ptree tree;
        plat::xml::readPropertyTree(in, tree, tokenFile().string());
        // An absent element gives an empty text. If parsing throws, no field has been assigned
        // yet, so all three stay empty.
        fields[0] = tree.get<std::string>("wapuser.username", "");
        fields[1] = tree.get<std::string>("wapuser.autologincookie", "");
        fields[2] = tree.get<std::string>("wapuser.snapcookie", "");
    } catch (const std::exception&) {
        g_write_log(true, ".di.err", "LoginInfoMgr::getcurrentinfo, token file not readable\r\n");
    }
    return fields;
}
