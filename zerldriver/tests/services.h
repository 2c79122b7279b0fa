#pragma once
// Loads a service list (names and ids, no reachable servers) into the
// process's server manager, so QvZerldriver_GetServiceID knows the markets.

#include <string>
#include <utility>
#include <vector>

#include "test_home.h"
#include "zerl_server_manager.h"

namespace zerltest {

inline void loadServices(const std::vector<std::pair<std::string, int>>& services) {
    TestHome home;
    std::string xml = "<Zerl V=\"1\"><T ID=\"1\" N=\"g\">";
    for (const auto& [name, id] : services)
        xml += "<S1 ID=\"" + std::to_string(id) + "\" L=\"" + name + "\" N=\"" + name + "\"/>";
    xml += "</T></Zerl>";
    home.write("service.xml", xml);
    zerl::ZerlServerManager::Instance().Parse(home.file("service.xml"));
}

}  // namespace zerltest
