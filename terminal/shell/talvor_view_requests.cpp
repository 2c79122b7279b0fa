// The main view's requests: messages from the modules of this program
// (owned texts), from the IM client and the browser programs, and their
// copy-data records.

#include "chart/chart_ids.h"
#include "main_tab_controller.h"
#include "owned_text.h"
#include "panel_codes.h"
#include "process_msg.h"
#include "qvnodepanel.h"
#include "shell_ids.h"
#include "talvor_view.h"
#include "text/text.h"
#include "ui/message_ids.h"
#include "ui/soft_check.h"
#include "view_requests.h"

namespace shell {

// Turns messages and copy-data records that reach the main view into calls on the tab controller,
// the current page and the hooks. OnRequest handles window messages and returns false for those it
// does not know, so its caller can go on with them. OnCopyData unpacks records from other
// processes and checks the sender for the IM types. Both pass some texts on to OnBrowserMessage,
// which picks an action by kind number. Hooks, tab controller and page may each be absent, so they
// are tested before use; Tab() asks its hook afresh on each call and gives null without one.
MainTabController* CTalvorView::Tab() const { return hooks_.mainTab ? hooks_.mainTab() : nullptr; }

namespace {

// The chart command of the command bar's kind-2 texts.
int chartCommandOf(const std::wstring& text) {
    // Only the all-upper and all-lower spellings match; "Macd" gives 0, which the caller reads as
    // no command.
    if (text == L"MACD" || text == L"macd") return chart::kCmdTimeShareMacd;
    if (text == L"VOLRATE" || text == L"volrate") return chart::kCmdTimeShareVolRate;
    return 0;
}

}  // namespace

// Returns nothing, so a caller that must know whether the text was well formed has to check it
// beforehand, as OnCopyData does for kind 15.
void CTalvorView::OnBrowserMessage(int kind, const std::wstring& text) {
    MainTabController* tab = Tab();
    switch (kind) {
        case 3:
            if (hooks_.openWebDialog) hooks_.openWebDialog(L"新闻", text);
            return;
        case 5: {
            const auto r = ParseOpenGoods(text);
            if (!r) return;
            // Tested before the page digit is looked at, so both "3##" and "##" refresh. The
            // refresh is a posted F5 key-up (VK_F1 + 4) to the parent frame.
            if (r->code.empty() && r->market.empty()) {
                if (plat::Window* frame = parent()) plat::post(frame->handle(), plat::WM_KEYUP, plat::VK_F1 + 4, 0);
                return;
            }
            const auto hint = PageHintOfDigit(r->pageDigit);
            const auto market = ParseMarket(r->market);
            if (!hint || !market || !hooks_.findCommodity || !tab) return;
            // A look-up result of 0 means no such goods and leaves the page alone. For
            // "2#600000#1" the look-up gets market 1 and code 600000, and the page hint is 4.
            if (const std::uint32_t goods = hooks_.findCommodity(*market, r->code))
                tab->ChangeStock(static_cast<int>(goods), -1, *hint, -1);
            return;
        }
        case 8: {
            const auto f = SplitHashFields(text);
            // Empty fields are dropped by the split, so the four fields needed here are non-empty
            // ones; only the first two are used.
            if (f.size() >= 4 && tab) tab->SelectCategory(std::wcstol(f[0].c_str(), nullptr, 10), std::wcstol(f[1].c_str(), nullptr, 10));
            return;
        }
        case 15: {
            const auto f = SplitHashFields(text);
            if (f.size() != 3) return;
            // The parameter must be in place before SelectCategory runs and is cleared at the end,
            // so it does not linger for a later category change.
            if (hooks_.setToolBoxParameter) hooks_.setToolBoxParameter(f[2]);
            if (tab) tab->SelectCategory(std::wcstol(f[0].c_str(), nullptr, 10), std::wcstol(f[1].c_str(), nullptr, 10));
            // Read, changed and written back, so that the other members of the share keep their
            // values.
            QvShare share = QvContent::GetShare();
            share.text1 = f[2];
            QvContent::SetShare(share);
            if (hooks_.setToolBoxParameter) hooks_.setToolBoxParameter(L"");
            return;
        }
        case 21:
            if (hooks_.invokeIndexGroup) hooks_.invokeIndexGroup(plat::text::toGbk(text));
            return;
        case 22: {
            const auto f = SplitHashFields(text);
            if (f.size() != 4) return;
            // The first field selects the operation: 1 adds the goods to the first block, 2
            // changes the goods and index name on the current page, 3 opens the goods. Any other
            // number does nothing.
            const int operation = std::wcstol(f[0].c_str(), nullptr, 10);
            const auto goods = static_cast<std::uint32_t>(std::wcstoul(f[1].c_str(), nullptr, 10));
            if (operation == 1) AddToFirstBlock(goods);
            if (operation == 2 && page_ && !page_->GetContentByType(5).empty()) {
                page_->DealCustomizedMessage(UM_ANSWERCHANGE, goods, static_cast<plat::LParam>(-1), false);
                std::wstring empty;
                // Both texts are locals passed as raw pointers, so they are valid only until
                // DealCustomizedMessage returns.
                std::wstring name = f[3] + L"(云)";
                page_->DealCustomizedMessage(UM_CHANGEIDXNAME, reinterpret_cast<plat::WParam>(empty.c_str()),
                                             reinterpret_cast<plat::LParam>(name.c_str()), false);
            }
            if (operation == 3 && tab) tab->ChangeStock(static_cast<int>(goods), -1, 1, -1);
            return;
        }
        default:
            return;
    }
}

bool CTalvorView::OnRequest(plat::Message& m, plat::LResult& result) {
    MainTabController* tab = Tab();
    result = 0;
    switch (m.id) {
        case UM_PROCESSCMDCONTENT: {
            // The text is taken before any other condition is tested, so it is owned here even
            // when there is no page or lparam is not 2.
            const auto text = TakeOwnedText(m.wparam);
            if (text && m.lparam == 2 && page_)
                if (const int command = chartCommandOf(*text)) {
                    const auto charts = page_->GetContentByType(8);
                    // Only the first content of type 8 gets the command, even if the page has
                    // several.
                    if (!charts.empty()) charts.front()->DealCommandMessage(command);
                }
            return true;
        }
        case UM_OPENSTOCK:
        case UM_IMOPENSTOCK:
        case UM_SHOWRESULTSTOCK:
            if (tab) {
                if (m.id == UM_SHOWRESULTSTOCK) tab->ResetMainTab();
                tab->ChangeStock(static_cast<int>(m.wparam), static_cast<int>(m.lparam), -1, -1);
            }
            // The answer depends on the message alone: it is the same whether or not a tab
            // controller was there to change the stock.
            result = m.id == UM_IMOPENSTOCK ? 0 : 1;
            return true;
        case UM_CHANGESTOCKID: {
            const auto record = OwnedRecords<StockChangeRecord>::Take(m.wparam);
            if (!record) return true;
            // When the tab controller is absent or declines, the change goes to this view as a
            // posted UM_ANSWERCHANGE, handled after this message has returned.
            if (!tab || !tab->ChangeStockID(static_cast<int>(record->goods), record->flag, record->period))
                plat::post(handle(), UM_ANSWERCHANGE, record->goods, record->period);
            result = 1;
            return true;
        }
        case UM_OPENPAGE: {
            const auto text = TakeOwnedText(m.wparam);
            if (!text) return true;
            // The address comes before the "#" and the title after it, the reverse of the hook's
            // argument order. UM_SHOWHTMLDLG below carries its parts in the hook's own order.
            if (const auto parts = SplitAtFirstHash(*text); parts && hooks_.openWebDialog)
                hooks_.openWebDialog(parts->second, parts->first);
            return true;
        }
        case UM_FETCHCONFIGDATA: {
            // A missing hook counts as result 2, which neither loads static data nor reports a
            // failure.
            const int r = hooks_.fetchConfigData ? hooks_.fetchConfigData() : 2;
            if (r == 0 && hooks_.loadStaticData) hooks_.loadStaticData();
            else if (r != 2)
                plat::softFailure("CTalvorView::FetchConfigDataAtRunning", "FetchConfigData error " + std::to_string(r));
            return true;
        }
        case UM_SELFBLOCKSCHANGED:
            if (tab) tab->SelfBlocksChanged();
            return true;
        case UM_RESETMAINTAB:
            if (tab) tab->ResetMainTab();
            if (page_) page_->DealCustomizedMessage(UM_CLOUDREMINDER, m.wparam, m.lparam, false);
            return true;
        case QV_3WSETFOCUS:
            // The pointer in lparam is only compared with the active content, not dereferenced.
            if (page_ && m.lparam && page_->GetActiveContent() != reinterpret_cast<QvContent*>(m.lparam))
                page_->SetContentActiveFocus();
            return true;
        case UM_QV3WMSGCOMING: {
            const auto text = TakeOwnedText(m.wparam);
            // The kind is the low 16 bits of lparam: 0x10005 is kind 5.
            if (text) OnBrowserMessage(static_cast<int>(m.lparam & 0xFFFF), *text);
            return true;
        }
        case QV_3WCHECK_STATE:
            result = hooks_.browserState ? hooks_.browserState(m.wparam, m.lparam) : 0;
            return true;
        case UM_SHOWHTMLDLG: {
            const auto text = TakeOwnedText(m.wparam);
            if (!text) return true;
            if (const auto parts = SplitAtFirstHash(*text); parts && hooks_.openToolBoxPage)
                hooks_.openToolBoxPage(parts->first, parts->second);
            return true;
        }
        case UM_OUTSIDEIGNORED:
            result = 1;
            return true;
        case UM_SHOWIM:
            ShowIm();
            return true;
        case UM_IMREADY:
            imWindow_ = static_cast<plat::Handle>(m.wparam);
            // The window handle is stored first, so the posted UM_SHOWIM finds it when it is
            // handled.
            if (imAsked_) plat::post(handle(), UM_SHOWIM);
            result = 1;
            return true;
        case UM_IMOPENBLOG: {
            // The 64-bit user id travels in two halves, high in wparam and low in lparam: 1 and 5
            // give 4294967301. The masks keep a sign-extended lparam from overwriting the high
            // half.
            const std::uint64_t user = (static_cast<std::uint64_t>(m.wparam & 0xFFFFFFFFu) << 32) |
                                       (static_cast<std::uint64_t>(m.lparam) & 0xFFFFFFFFu);
            if (hooks_.openToolBoxPage) hooks_.openToolBoxPage(L"微博", BlogAddress(hooks_.blogHost, user));
            RaiseView();
            result = 1;
            return true;
        }
        case UM_IMACTIVATEMAIN:
            if (tab) tab->ChangeStock(2318, -1, -1, -1);
            RaiseView();
            result = 1;
            return true;
        case UM_IMOPENNEWS:
            if (hooks_.openToolBoxPage) hooks_.openToolBoxPage(L"财经要闻", NewsAddress(hooks_.newsHost));
            RaiseView();
            result = 1;
            return true;
        case UM_SENDTOIM: {
            const auto text = TakeOwnedText(m.wparam);
            // Without a known IM window the text is dropped, though it has still been taken from
            // the message.
            if (text && imWindow_) CSendProcessMsg(6, static_cast<std::uint32_t>(-1), *text, L"").sendmsg(imWindow_, handle());
            return true;
        }
        case UM_KICKEDOUT:
            // The notice is called before the frame is closed.
            if (hooks_.kickedOutNotice) hooks_.kickedOutNotice();
            if (hooks_.closeFrame) hooks_.closeFrame();
            return true;
        default:
            return false;
    }
}

// Records that cannot be unpacked, and nearly all that can, end in the default handling; only a
// malformed type 14 item returns 0 directly.
plat::LResult CTalvorView::OnCopyData(plat::Message& m) {
    const auto* data = reinterpret_cast<const plat::CopyDataStruct*>(m.lparam);
    if (!data) return defaultHandling(m);
    CRecvProcessMsg record(data);
    if (!record.justdoit()) return defaultHandling(m);
    const plat::Handle sender = static_cast<plat::Handle>(m.wparam);
    // The IM client's records are taken from any window of its process (the
    // main window, a live room): the platform vouches for the sender's
    // process, a window of another program is refused.
    const bool fromIm = imWindow_ != 0 && sender != 0 && plat::handleProcess(sender) == plat::handleProcess(imWindow_);
    const std::wstring& context = record.getcontext();
    switch (record.gettype()) {
        case 12: {
            if (!fromIm) break;
            const auto f = SplitHashFields(context);
            // Checked here although kind 15 checks it again, because OnBrowserMessage reports
            // nothing back and a malformed text would otherwise still raise the view.
            if (f.size() != 3) break;
            OnBrowserMessage(15, context);
            // A room's share shows its page here: the terminal comes to the
            // front of the room, as for the room's microblog share.
            RaiseView();
            break;
        }
        case 13: {
            if (!fromIm) break;
            const auto f = SplitHashFields(context);
            if (f.size() != 3) break;
            // A third field such as "abc" reads as 0, for which BlogAddress gives the home page.
            const std::uint64_t user = std::wcstoull(f[2].c_str(), nullptr, 10);
            if (hooks_.openToolBoxPage) hooks_.openToolBoxPage(L"微博", BlogAddress(hooks_.blogHost, user));
            RaiseView();
            break;
        }
        case 14: {
            if (!fromIm) break;
            // Closed before the item is parsed, so an earlier notice goes away even when the new
            // item is malformed.
            CloseNotice();
            const auto item = ParseCloudIndexItem(plat::text::toUtf8(context));
            if (!item) return 0;
            if (page_ && !page_->GetContentByType(5).empty()) {
                std::wstring name = item->name;
                // The low 16 bits of the type are placed under 0x10000: type 5 is sent as 0x10005.
                // The name pointer is valid only during this call.
                page_->DealCustomizedMessage(UM_CLOUDREMINDER, 0x10000 + (item->type & 0xFFFF),
                                             reinterpret_cast<plat::LParam>(name.c_str()), false);
            } else {
                ShowNotice(item->type, item->name);
            }
            // Done for both ways of showing the item, after it has been shown.
            if (hooks_.updateUserIndex) hooks_.updateUserIndex();
            if (Tab()) Tab()->SelfBlocksChanged();
            break;
        }
        case 17:
            if (hooks_.browserCopyData) hooks_.browserCopyData(*data);
            break;
        default:
            break;
    }
    return defaultHandling(m);
}

}  // namespace shell
