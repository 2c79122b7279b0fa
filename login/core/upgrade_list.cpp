/*
 * Loads the upgrade list into members once, so that later lookups work on memory and do not touch
 * the file again. Open reads the four single values, then the two lists; the Find methods search
 * those lists by the exact LastVersion. A missing value or list leaves a default or an empty list
 * and does not make Open fail.
 */
#include "upgrade_list.h"

#include <iostream>

#include <boost/property_tree/ptree.hpp>

#include "xml_file.h"

namespace pt = boost::property_tree;

namespace {

// Boost's XML parser stores attributes and comments as children under these two names, beside the
// real elements.
bool isEntry(const std::string& name) { return name != "<xmlattr>" && name != "<xmlcomment>"; }

}  // namespace

bool CUpgradeList::Open(const std::filesystem::path& path) {
    path_ = path;
    pt::ptree doc;
    if (!login::readXmlFile(path, doc)) return false;
    appPack_ = login::textAt(doc, "TalvorUpgrade.AppPack", "");
    currentAppVersion_ = login::intAt(doc, "TalvorUpgrade.CurrentAppVersion");
    configPack_ = login::textAt(doc, "TalvorUpgrade.ConfigPack", "");
    currentConfigVersion_ = login::intAt(doc, "TalvorUpgrade.CurrentConfigVersion");

    if (const auto list = doc.get_child_optional("TalvorUpgrade.PackageList")) {
        for (const auto& [name, entry] : *list) {
            if (!isEntry(name)) continue;
            // Every element of the list counts, whatever its name.
            packages_.push_back({login::intAt(entry, "LastVersion"),
                                 login::intAt(entry, "CurrentConfigVersion"),
                                 login::textAt(entry, "Pack", "")});
        }
    } else {
        std::cout << "No such node (TalvorUpgrade.PackageList)\n";
    }
    if (const auto list = doc.get_child_optional("TalvorUpgrade.ConfigList")) {
        for (const auto& [name, entry] : *list) {
            if (!isEntry(name)) continue;
            configs_.push_back({login::intAt(entry, "LastVersion"), login::textAt(entry, "Pack", "")});
        }
    } else {
        std::cout << "No such node (TalvorUpgrade.ConfigList)\n";
    }
    return true;
}

bool CUpgradeList::FindPackage(int version, stUpgradePackage& out) const {
    // The first entry with the version wins; `out` is untouched when none matches.
    for (const auto& p : packages_) {
        if (p.LastVersion == version) {
            out = p;
            return true;
        }
    }
    return false;
}

bool CUpgradeList::FindConfig(int version, stUpgradeConfig& out) const {
    for (const auto& c : configs_) {
        if (c.LastVersion == version) {
            out = c;
            return true;
        }
    }
    return false;
}
