/*
 * Tests the text that two programs exchange by WM_COPYDATA: building it, decoding it, and sending
 * it from a real child process. The text is a run of key=value items, each closed by a semicolon,
 * and travels as GBK bytes with an explicit length. Values are not escaped, so a semicolon inside
 * a context is written as it is but cuts the context short on decoding.
 */
#include <cstdlib>
#include <optional>

#include "process_msg.h"
#include "system/system.h"
#include "text/text.h"
#include "ui/window.h"
#include "ui_env.h"

namespace qvui::test {
namespace {

TEST(ProcessMsgText, ItemsInTheirOrderWithTheTypeAndSenderRules) {
    // The sender shows as im for type 6 and as its number for the other types here. Type 6 with a
    // sender of all one bits also changes its type to chat.
    struct Case {
        MSGTYPE type;
        std::uint32_t my;
        const wchar_t* context;
        const wchar_t* reserve;
        const wchar_t* text;
    } cases[] = {
        {3, 0, L"abc", L"", L"type=3;my=0;context=abc;reverse=;"},
        {6, 0, L"x", L"y", L"type=6;my=im;context=x;reverse=y;"},
        {6, 0xFFFFFFFFu, L"", L"", L"type=chat;my=im;context=;reverse=;"},
        {16, 4000000000u, L"a;b", L"=", L"type=16;my=4000000000;context=a;b;reverse==;"},
        {-2, 1, L"中文", L"", L"type=-2;my=1;context=中文;reverse=;"},
    };
    for (const auto& c : cases) {
        CSendProcessMsg msg(c.type, c.my, c.context, c.reserve);
        EXPECT_EQ(msg.text(), c.text) << c.type;
        // Calling text twice must not append the items a second time.
        EXPECT_EQ(msg.text(), c.text) << "built again";
    }
    CSendProcessMsg msg(3, 0, L"x", L"");
    EXPECT_FALSE(msg.sendmsg(0));
}

// Wraps the bytes as an incoming message and returns the verdict with the decoded fields. The
// structure only points into the string, so everything is read before returning. The optional is
// filled on every path, which is why callers dereference it unchecked.
std::optional<std::tuple<bool, MSGTYPE, std::wstring, std::wstring>> decode(const std::string& gbk) {
    plat::CopyDataStruct cds{0, static_cast<std::uint32_t>(gbk.size()), gbk.data()};
    CRecvProcessMsg recv(&cds);
    const bool ok = recv.justdoit();
    return std::make_tuple(ok, recv.m_type, recv.getcontext(), recv.getreserve());
}

TEST(ProcessMsgText, DecodingFindsTypeAndContextAndRefusesTheRest) {
    // Success takes one type and one context. Fields are filled even on refusal: a lone context=x
    // fails yet returns x. A type that isn't a number still counts as present and reads as 0.
    struct Case {
        std::string text;
        bool ok;
        MSGTYPE type;
        const wchar_t* context;
        const wchar_t* reserve;
    } cases[] = {
        {"type=16;my=0;context=x#y;reverse=1;", true, 16, L"x#y", L"1"},
        {"context=x;", false, 0, L"x", L""},
        {";;type=5;;context=q;;", true, 5, L"q", L""},
        {"type=abc;context=q;", true, 0, L"q", L""},
        {"type=3;my=0;context=a;b;reverse=;", true, 3, L"a", L""},
        {"type=1;type=2;context=c;", false, 2, L"c", L""},  // a repeated key counts twice
        {"type=7;context=\xD6\xD0\xCE\xC4;", true, 7, L"中文", L""},
        {std::string("type=8;context=ab\0cd;", 20), true, 8, L"ab", L""},  // stops at the zero byte
        {"", false, 0, L"", L""},
    };
    for (const auto& c : cases) {
        const auto got = decode(c.text);
        EXPECT_EQ(std::get<0>(*got), c.ok) << c.text;
        EXPECT_EQ(std::get<1>(*got), c.type) << c.text;
        EXPECT_EQ(std::get<2>(*got), c.context) << c.text;
        EXPECT_EQ(std::get<3>(*got), c.reserve) << c.text;
    }
    // Oversized items and texts are refused.
    const auto big = decode("type=1;context=" + std::string(CRecvProcessMsg::kMaxItemChars + 1, 'x') + ";");
    EXPECT_FALSE(std::get<0>(*big));
    // The filler alone uses up the byte limit, so the keys around it push the text over.
    const std::string huge = "type=1;context=x;reverse=" + std::string(CRecvProcessMsg::kMaxTextBytes, 'y') + ";";
    EXPECT_FALSE(std::get<0>(*decode(huge)));
    CRecvProcessMsg none(nullptr);
    EXPECT_FALSE(none.justdoit());
}

// Decodes what arrives by WM_COPYDATA.
class Receiver : public plat::Window {
public:
    // Destroys the window while the object is still a Receiver, before its members and its
    // override of handleMessage are gone.
    ~Receiver() override { destroy(); }
    plat::LResult handleMessage(plat::Message& m) override {
        if (m.id == plat::WM_COPYDATA) {
            // Decoded inside the handler, because the data of WM_COPYDATA is valid only while the
            // message is being handled.
            CRecvProcessMsg recv(reinterpret_cast<const plat::CopyDataStruct*>(m.lparam));
            ok = recv.justdoit();
            type = recv.m_type;
            context = recv.getcontext();
            reserve = recv.getreserve();
            ++received;
            // A nonzero result tells the sender that the message was taken.
            return 1;
        }
        return Window::handleMessage(m);
    }
    int received = 0;
    bool ok = false;
    MSGTYPE type = 0;
    std::wstring context, reserve;
};

class ProcessMsgAcross : public UiTest {};

TEST_F(ProcessMsgAcross, ATextSentByAnotherProcessDecodesHere) {
    Receiver receiver;
    ASSERT_TRUE(receiver.create(nullptr, plat::Rect{0, 0, 10, 10}, plat::ws::Frameless));
    const char* bin = std::getenv("TALVOR_TEST_BIN");
    const std::filesystem::path peer = std::filesystem::path(bin ? bin : ".") / QVUTILITY_TEST_PEER;
    plat::sys::Process child;
    ASSERT_TRUE(child.start({peer.string(), plat::handleToString(receiver.handle()), "16", "0", "600000#浦发银行", "1"}));
    // The child's message can only be handled while this thread pumps.
    ASSERT_TRUE(testkit::pumpUntil([&] { return receiver.received == 1; }, std::chrono::seconds(20)));
    EXPECT_TRUE(receiver.ok);
    EXPECT_EQ(receiver.type, 16);
    EXPECT_EQ(receiver.context, L"600000#浦发银行");
    EXPECT_EQ(receiver.reserve, L"1");
    // The exit code is read only once the child has ended; 0 means that its send succeeded.
    ASSERT_TRUE(testkit::pumpUntil([&] { return !child.running(); }, std::chrono::seconds(10)));
    EXPECT_EQ(child.exitCode(), 0);
}

}  // namespace
}  // namespace qvui::test
