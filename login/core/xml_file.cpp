/*
 * Turns the launcher's XML files into property trees and back, and reads typed values out of such
 * trees. Exceptions from parsing, writing and text lookup end here: callers see a result value,
 * and the message is printed.
 */
#include "xml_file.h"

#include <iostream>
#include <sstream>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "atomic_write.h"
#include "login_log.h"
#include "text/property_tree_xml.h"

namespace pt = boost::property_tree;

namespace login {

void printError(const std::string& message) { std::cout << "Error: " << message << '\n'; }

bool readXmlFile(const std::filesystem::path& path, pt::ptree& tree) {
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        printError(path.string() + ": cannot open file");
        return false;
    }
    try {
        pt::ptree parsed;
        plat::xml::readPropertyTree(bytes, parsed, path.string());
        // Copied only after the whole parse succeeded, so a malformed file leaves `tree` as it
        // was.
        for (auto& child : parsed) tree.push_back(child);
        return true;
    } catch (const std::exception& e) {
        printError(e.what());
        return false;
    }
}

bool writeXmlFile(const std::filesystem::path& path, const pt::ptree& tree, mode_t mode) {
    try {
        std::ostringstream out;
        pt::write_xml(out, tree, pt::xml_writer_make_settings<std::string>(' ', 0, "utf-8"));
        // The launcher saves its settings at every start, mostly unchanged.
        if (writeFileAtomicallyIfChanged(path, out.str(), mode)) return true;
        printError(path.string() + ": cannot write file");
    } catch (const std::exception& e) {
        printError(e.what());
    }
    return false;
}

std::string textAt(const pt::ptree& tree, const std::string& path, const std::string& fallback) {
    try {
        // get_child throws on a missing path; an element that is present but empty gives an empty
        // text, not the fallback.
        return WideToAnsi(Utf8ToWide(tree.get_child(path).data()));
    } catch (const std::exception& e) {
        printError(e.what());
        return fallback;
    }
}

int intAt(const pt::ptree& tree, const std::string& path) {
    // A text such as "12a" fails the conversion and gives 0 without an error line.
    return tree.get_optional<int>(path).value_or(0);
}

}  // namespace login
