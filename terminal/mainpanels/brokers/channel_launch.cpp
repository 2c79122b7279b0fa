// Starting a broker channel's trading program.

#include <algorithm>
#include <filesystem>
#include <vector>

#include "broker_channels.h"
#include "brokerage_list.h"
#include "qvutility.h"
#include "system/system.h"
#include "text/text.h"
#include "trade_controls.h"
#include "ui/dialogs.h"
#include "ui/message_ids.h"

namespace brokers {
namespace {

// The trading programs started by this process: they run on after the
// terminal ends; ended ones are reaped at the next start.
std::vector<plat::sys::Process>& brokersStartedPrograms() {
    static std::vector<plat::sys::Process> programs;
    return programs;
}

}  // namespace

std::string BrokerageFilePath() {
    return (std::filesystem::path(CQvPathMgr::Instance().GetSysDataPath()) / "brokerages.xml").string();
}

// Returns 0 once the program has started, else -1. An empty path fails without a box; a path that
// is not runnable and a failed start both show the same error box.
int LaunchBrokerChannel(const std::string& name, const std::string& exepath) {
    if (exepath.empty()) return -1;
    // The channel list holds GBK bytes, while file paths are UTF-8, so the path is converted
    // before it is looked up.
    const std::filesystem::path program(plat::text::gbkToUtf8(exepath));
    auto& started = brokersStartedPrograms();
    started.erase(std::remove_if(started.begin(), started.end(), [](plat::sys::Process& p) { return !p.running(); }),
                  started.end());
    if (brokersIsRunnableProgram(program)) {
        plat::sys::Process process;
        if (process.start({program.string()}, program.parent_path())) {
            started.push_back(std::move(process));
            return 0;
        }
    }
    plat::messageBox(0, plat::text::fromGbk(name) + L"客户端软件打开失败！\r\n文件名/路径名错误。", L"失败",
                     plat::MB_ICONERROR);
    return -1;
}

int LaunchTradeClient(const std::string& brokerageFile) {
    CBrokerageList list;
    // The result is not checked: a list that could not be loaded stays empty, and so does its
    // selected name. The selection may also name a channel the list lacks, as SetSel does not
    // compare it with the entries.
    list.Load(brokerageFile);
    const std::string name = list.GetSel();
    return LaunchBrokerChannel(name, list.GetExePath(name));
}

}  // namespace brokers
