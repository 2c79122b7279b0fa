// A program of the trading module's tests: it runs the module as the
// terminal does, from a folder that lacks the transport's library, works a
// trading pane as a user does (the prompt, a click on it, an order and a
// cancel of a session that is there) and prints what came of each, then,
// one a line in UTF-8, every sentence the pane showed. The exchange it is
// pointed at (127.0.0.1:PORT) must hear nothing.
//   spot_no_transport_probe PORT

#include <cstdio>
#include <string>

#include "facade/spot_trade_mgr.h"
#include "platform/system/ini_file.h"
#include "platform/text/text.h"
#include "protocol/operation_table.h"
#include "recording_windows.h"
#include "settings/spot_settings.h"
#include "store/query_result.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const auto ini = spot::settingsFile();
    plat::sys::writePrivateProfileString(L"network", L"2", L"127.0.0.1:" + plat::text::fromUtf8(argv[1]), ini);
    plat::sys::writePrivateProfileString(L"system", L"server_type", L"2", ini);
    plat::sys::writePrivateProfileString(L"system", L"makesure_open", L"0", ini);

    spot::test::Recorded recorded;
    CSpotTrade_Mgr::set_windows_factory(
        [&recorded](CSpotTrade_Mgr&, plat::Handle) { return std::make_unique<spot::test::RecordingWindows>(recorded); });
    {
        CSpotTrade_Mgr facade;
        facade.create_SpotTrade(1);
        facade.set_Rect({0, 0, 800, 230});
        facade.OnLButtonUp(0, facade.prompt_rect().center());
        std::printf("login dialog %s\n", recorded.loginResult ? "shown" : "not shown");

        // A session as after a login: the order and the cancel are refused
        // at once, each as its own outcome.
        userloginOutput session;
        session.RETCODE = 31;
        session.NAME = L"801";
        QueryResult::instance()->set_session(session);
        QueryResult::instance()->set_logged_in(true);
        ordersubmit order;
        order.COMMODITY_ID = L"99600";
        order.PRICE = 5000;
        order.QTY = 1;
        std::printf("order %s\n", facade.open_Order(&order) ? "taken" : "refused");
        facade.signal_CallBack(kOrderSubmit);
        std::printf("cancel %s\n", facade.cancel_Order(std::int64_t{7}) ? "taken" : "refused");
        facade.signal_CallBack(kOrderCancel);
    }
    for (const auto& message : recorded.messages) std::printf("message %s\n", plat::text::toUtf8(message).c_str());
    return 0;
}
