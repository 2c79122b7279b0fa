#pragma once
// The engine switches of the command line: page settings of every browser
// and the engine flags of the process (web security, proxy, locale).

#include <map>
#include <string>
#include <vector>

namespace plat {
class WebView;
}

namespace browserhost {

// "--name=value" and "--name" arguments (the last of a name counts).
std::map<std::string, std::string> readSwitches(const std::vector<std::string>& arguments);

// Sets the view's settings from the switches that have a setting of the
// engine, then the ones every page of the host keeps whatever the switches
// say (pages may open windows by script).
void applyBrowserSwitches(plat::WebView& view, const std::map<std::string, std::string>& switches);

// Engine flags of the process: same-origin checks off, the page locale,
// and the proxy chosen by "proxy-type" ("direct", or "named"/"pac" with a
// non-empty "proxy-config"; compared exactly).
std::vector<std::string> engineFlags(const std::map<std::string, std::string>& switches);

}  // namespace browserhost
