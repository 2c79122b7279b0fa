#pragma once
// What the main category tab uses of the broker channels: where their file
// is, the wizard that adds a channel, the options dialog that edits and
// removes channels, and the start of a channel's trading program. The list
// itself (CBrokerageList, brokerage_list.h) is read and written by callers
// for the trade menu and the selected channel.
//
// Threads: UI thread only.

#include <string>

namespace plat {
class Window;
}

namespace brokers {

// The result of the wizard when the user finished it (the channel is then
// saved); anything else (IDCANCEL) means nothing was saved.
inline constexpr int kWizardFinished = 12325;

// Full path of brokerages.xml in the resource folder (the path manager's
// second folder).
std::string BrokerageFilePath();

// Runs the broker channel wizard ("设置委托") modally over `parent`
// (null: centred on the screen). kWizardFinished after Finish: reload the
// trade menu then.
int RunTradeWizard(plat::Window* parent);

// Runs the channel options dialog ("修改委托") modally over `parent`.
// IDOK when the changed list was saved: reload the trade menu then.
int RunTradeOptions(plat::Window* parent);

// Starts the trading program of the selected channel of the list in
// `brokerageFile`: its program path as the only argument vector entry, its
// own folder as the working folder, never through a shell. Returns 0 when
// it started; -1 when no channel is selected or it has no program path; -1
// after the error message "<name>客户端软件打开失败！" when the program is
// missing, not an executable file, or cannot be started.
int LaunchTradeClient(const std::string& brokerageFile);

// The same for a named channel with a known program path (GBK texts).
int LaunchBrokerChannel(const std::string& name, const std::string& exepath);

}  // namespace brokers
