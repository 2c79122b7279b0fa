#pragma once
// Reading and writing the launcher's small XML files (descriptor, login
// list, upgrade list) as Boost property trees of their raw UTF-8 texts.
// Failures print "Error: <message>" on standard output, as every caller of
// these files reports them.

#include <filesystem>
#include <string>
#include <sys/types.h>

#include <boost/property_tree/ptree_fwd.hpp>

namespace login {

// Parses `path` into `tree` (added to what it holds); false on failure.
bool readXmlFile(const std::filesystem::path& path, boost::property_tree::ptree& tree);
// Writes the tree unindented with the "utf-8" declaration, atomically.
bool writeXmlFile(const std::filesystem::path& path, const boost::property_tree::ptree& tree,
                  mode_t mode);
void printError(const std::string& message);

// A child's text converted from UTF-8 to GBK; `fallback` (and an error line)
// when it is missing.
std::string textAt(const boost::property_tree::ptree& tree, const std::string& path,
                   const std::string& fallback);
// A child's decimal integer; 0 when missing or not wholly a number.
int intAt(const boost::property_tree::ptree& tree, const std::string& path);

}  // namespace login
