/*
 * Turns a received pipe command into a call on the client's session or the data service and, for a
 * request, into an encoded reply. Each kHandlers entry comes from handler(), or from forward() on
 * top of it, and carries plain function pointers made from a captureless lambda. The lambda reads
 * its arguments, checks them once and makes the call; putResult() encodes what comes back.
 * Exceptions end in runRequest() and runOneWay(), so a failed request is still answered, with a
 * default result, and a failed one-way command is reported and dropped.
 */
#include "command_handlers.h"

#include <cstdio>
#include <exception>
#include <iterator>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "feedgate/api/fault_report.h"
#include "pipe_commands.h"
#include "qvutility.h"
#include "reply_encoders.h"

namespace feedhost {

namespace {

using namespace feedport;  // the command ids

// Thrown by a handler whose arguments ran past the bytes received, before
// it calls the data service.
struct UnusableArguments {};

// Called after the last read and before the service or session is touched, so a truncated command
// has no effect there. The throw is caught in runRequest() or runOneWay().
void check(const ArgReader& in) {
    if (!in.ok()) throw UnusableArguments{};
}

// Chosen over the general overload below for shared pointers. A null result is sent as a
// default-constructed T, so the reply has the layout of a T either way.
template <typename T>
void putResult(HostMessage& m, const std::shared_ptr<T>& r) {
    if (r)
        reply::put(m, *r);
    else
        reply::put(m, T{});
}
// Takes results returned by value.
template <typename T>
void putResult(HostMessage& m, const T& v) {
    reply::put(m, v);
}

std::string commandName(std::uint32_t id) {
    return "pipe command " + std::to_string(id);
}

// Builds the reply of a request that yielded no result, from the handler's own result type. A bool
// becomes false, a vector is empty, and a null shared_ptr goes through putResult() as an empty
// object, so the client can decode it like a normal reply.
template <std::uint32_t Id, typename F>
Message defaultReply() {
    using R = std::invoke_result_t<F, CommandContext&, ArgReader&>;
    HostMessage m;
    putResult(m, R{});
    return m.finish(Id);
}

// F{} creates the lambda afresh, which is possible only because it captures nothing. That is what
// lets a plain function pointer stand for the handler.
template <std::uint32_t Id, typename F>
std::optional<Message> runRequest(CommandContext& context, ArgReader& args) {
    try {
        // Local to the try: if encoding fails halfway, the partial message is discarded and
        // defaultReply() starts a new one.
        HostMessage m;
        putResult(m, F{}(context, args));
        return m.finish(Id);
    } catch (const UnusableArguments&) {
        fgapi::reportFault(commandName(Id), "arguments shorter than the command's layout, default reply");
    } catch (...) {
        fgapi::reportDropped(commandName(Id) + ", default reply");
    }
    return defaultReply<Id, F>();
}

// Nothing is sent back whether the command succeeds or fails, since the client waits for no
// answer; a failure is only visible in the report.
template <std::uint32_t Id, typename F>
std::optional<Message> runOneWay(CommandContext& context, ArgReader& args) {
    try {
        F{}(context, args);
    } catch (const UnusableArguments&) {
        fgapi::reportFault(commandName(Id), "arguments shorter than the command's layout, dropped");
    } catch (...) {
        fgapi::reportDropped(commandName(Id));
    }
    return std::nullopt;
}

// Whether a command is answered comes from the client's command table
// alone: a handler whose result disagrees with it does not compile.
template <std::uint32_t Id, typename F>
constexpr CommandHandler handler(F) {
    // Looked up at compile time, so an id absent from the command table stops the build at the
    // assertion below.
    constexpr const CommandInfo* info = commandInfo(Id);
    static_assert(info != nullptr, "the client sends no such command");
    using R = std::invoke_result_t<F, CommandContext&, ArgReader&>;
    if constexpr (info->kind == CommandKind::Request) {
        static_assert(!std::is_void_v<R>, "a request is answered with a result");
        // The third member lets a caller answer a request without running it. A one-way command
        // has null there, so test it before calling.
        return {Id, &runRequest<Id, F>, &defaultReply<Id, F>};
    } else {
        static_assert(std::is_void_v<R>, "a one-way command has no result");
        return {Id, &runOneWay<Id, F>, nullptr};
    }
}

using C = CommandContext;
using A = ArgReader;
using S = DataService;

// The wire types of the arguments, one reader each.
struct U16 { static std::uint16_t read(A& in) { return in.u16(); } };
struct U32 { static std::uint32_t read(A& in) { return in.u32(); } };
struct I32 { static std::int32_t read(A& in) { return in.i32(); } };
struct U64 { static std::uint64_t read(A& in) { return in.u64(); } };
struct I64 { static std::int64_t read(A& in) { return in.i64(); } };
struct Bool { static bool read(A& in) { return in.boolean(); } };
// The enumeration type is a parameter, so each enum argument of a command is still read as its own
// type.
template <typename E>
struct Enum { static E read(A& in) { return in.enumeration<E>(); } };
struct Text { static std::string read(A& in) { return in.narrowText(); } };
struct U32s { static std::vector<std::uint32_t> read(A& in) { return in.u32List(); } };
struct U8s { static std::vector<std::uint8_t> read(A& in) { return in.u8List(); } };
struct TitleIds { static std::vector<eTitleID_T> read(A& in) { return in.titleIdList(); } };
struct TitleDescs { static std::vector<stTitleDesc> read(A& in) { return in.titleDescList(); } };
struct Divided { static stDividedInfo_T read(A& in) { return in.dividedInfo(); } };

// A command that hands its arguments, read in the order of Args, to one
// operation of the service. The braced list reads them left to right: the
// order of a call's arguments is not the order of their evaluation.
template <std::uint32_t Id, auto Method, typename... Args>
constexpr CommandHandler forward() {
    // Id and Method are template parameters, so this lambda needs no capture and meets the
    // condition runRequest() sets. For kFetchCommodityBlock with U32 and Bool it reads an id, then
    // a flag, checks both, and calls FetchCommodityBlock(id, flag).
    return handler<Id>([](C& c, A& in) {
        std::tuple<decltype(Args::read(in))...> args{Args::read(in)...};
        // A command without arguments reads nothing, so there is nothing to check.
        if constexpr (sizeof...(Args) > 0) check(in);
        // Each argument is used once, so lists and texts are moved rather than copied. The
        // method's result type passes through unchanged, void included, and handler() compares it
        // with the command's kind.
        return std::apply([&c](auto&... a) { return (c.service.*Method)(std::move(a)...); }, args);
    });
}

using Type = Enum<eDataType_T>;
using Period = Enum<eTimePeriod_T>;
using Column = Enum<eTitleID_T>;
using Modify = Enum<eModifyBlockType>;

// Commands that do more than forward their arguments (the session's own
// registrations, texts that may be absent, overloaded operations) read
// theirs into locals one by one, for the same reason.
const CommandHandler kHandlers[] = {
    handler<kAttendDataPullRegister>([](C& c, A& in) {
        // Goes through the session instead of straight to the service, because the session must
        // remember the connection to end it when the client goes. The false selects the pull
        // signal; the push command below passes true.
        const auto kind = in.enumeration<eDataType_T>();
        check(in);
        c.session.registerDataArrival(c.service, false, kind);
    }),
    handler<kAttendDataPushRegister>([](C& c, A& in) {
        const auto kind = in.enumeration<eDataType_T>();
        check(in);
        c.session.registerDataArrival(c.service, true, kind);
    }),
    handler<kEventNoticeRegister>([](C& c, A&) { c.session.registerEventNotice(c.service); }),
    handler<kFetchDataEventNoticeRegister>([](C& c, A&) { c.session.registerFetchDataNotice(c.service); }),
    handler<kUpdateUserIndexNoticeRegister>([](C& c, A&) { c.session.registerUserIndexNotice(c.service); }),
    handler<kAttendDataAddRef>([](C& c, A& in) {
        // The session counts the reference per client. Its order of fields, id, type, period, is
        // the same in the release command.
        const auto id = in.u32();
        const auto type = in.enumeration<eDataType_T>();
        const auto period = in.enumeration<eTimePeriod_T>();
        check(in);
        // Through the rate-limited reporter: a client past its bound may go
        // on subscribing in a loop.
        if (!c.session.addRef(c.service, id, type, period))
            fgapi::reportFault("pipe client " + std::to_string(c.session.id()),
                               "subscription to (" + std::to_string(id) + ", " + std::to_string(type) + ", " +
                                   std::to_string(period) + ") refused: the client already holds " +
                                   std::to_string(c.session.maxItems()) +
                                   " items, more than any screen shows");
    }),
    handler<kAttendDataRelease>([](C& c, A& in) {
        const auto id = in.u32();
        const auto type = in.enumeration<eDataType_T>();
        const auto period = in.enumeration<eTimePeriod_T>();
        check(in);
        // False means that the session is closed or holds no such reference; the service has not
        // been called then.
        if (!c.session.release(c.service, id, type, period)) {
            // snprintf() cuts a longer text to fit and still terminates it.
            char text[160];
            std::snprintf(text, sizeof text,
                          "Feedhost::AttendDataRelease, client %llu holds no reference of (%u, %d, %d), ignored",
                          static_cast<unsigned long long>(c.session.id()), id, static_cast<int>(type),
                          static_cast<int>(period));
            g_write_log(true, ".di.err", text);
        }
    }),
    forward<kAttendDataCheckRef, &S::AttendDataCheckRef, U32, Type, Period>(),
    handler<kFetchCommodityDataOne>([](C& c, A& in) {
        // FetchCommodityData is overloaded for one id and for a list, so its address alone would
        // be ambiguous as forward()'s Method. The argument type picks the overload here.
        const auto id = in.u32();
        check(in);
        return c.service.FetchCommodityData(id);
    }),
    forward<kFetchExchangeInfo, &S::FetchExchangeInfo, U16>(),
    forward<kFetchMarketStatus, &S::FetchMarketStatus, U16>(),
    handler<kFetchCommodity>([](C& c, A& in) {
        const auto market = in.i32();
        // An absent text reaches the service as a null pointer, distinct from an empty one. The
        // pointer refers to the local code, which lives until the call returns.
        const auto code = in.wideText();
        check(in);
        return c.service.FetchCommodity(market, code ? code->c_str() : nullptr);
    }),
    handler<kFetchCommodityDataList>([](C& c, A& in) {
        // Not const, so that the list can be moved into the call; the single-id command above uses
        // the other overload.
        auto ids = in.u32List();
        check(in);
        return c.service.FetchCommodityData(std::move(ids));
    }),
    forward<kFetchCommodityState, &S::FetchCommodityState, U32s>(),
    forward<kFetchCommodityDataByMarketID, &S::FetchCommodityDataByMarketID, U32>(),
    forward<kFetchBlockData, &S::FetchBlockData, U32>(),
    forward<kFetchParentBlock, &S::FetchParentBlock, U32>(),
    forward<kFetchCommodityBlock, &S::FetchCommodityBlock, U32, Bool>(),
    forward<kFetchIndexBlock, &S::FetchIndexBlock, U32>(),
    handler<kFetchSubBlock>([](C& c, A& in) {
        // Null is passed on when the client sent no block, as in kFetchCommodity.
        const auto blockno = in.wideText();
        check(in);
        return c.service.FetchSubBlock(blockno ? blockno->c_str() : nullptr);
    }),
    forward<kFetchBlockCommodity, &S::FetchBlockCommodity, U32s>(),
    forward<kModifyBlockCommodity, &S::ModifyBlockCommodity, U32, U32s, Modify, U32>(),
    handler<kModifyBlock>([](C& c, A& in) {
        const auto block = in.u32();
        // Here an absent name becomes an empty string, so the service cannot tell the two apart,
        // unlike with the texts passed as pointers.
        auto name = in.wideText();
        const auto type = in.enumeration<eModifyBlockType>();
        const auto position = in.u32();
        check(in);
        return c.service.ModifyBlock(block, name ? std::move(*name) : std::wstring(), type, position);
    }),
    forward<kFetchAllocateData, &S::FetchAllocateData, U32>(),
    forward<kFetchFinancialData, &S::FetchFinancialData, TitleIds, U32>(),
    forward<kFetchStaticData, &S::FetchStaticData, TitleIds, U32>(),
    forward<kFetchTitleData, &S::FetchTitleData, TitleDescs, U32, Bool>(),
    forward<kFetchTitleListData, &S::FetchTitleListData, TitleDescs, U32s, Bool>(),
    forward<kFetchTitleSortData, &S::FetchTitleSortData, TitleDescs, U32, Column, U32, U32, U32, I32, Bool>(),
    handler<kFetchFullSortDataColumns>([](C& c, A& in) {
        // The overload with columns, a block and a flag; kFetchFullSortDataBlock calls the one
        // that takes the block alone.
        auto titles = in.titleDescList();
        const auto block = in.u32();
        const auto passive = in.boolean();
        check(in);
        return c.service.FetchFullSortData(std::move(titles), block, passive);
    }),
    forward<kFetchPriceStatchartData, &S::FetchPriceStatchartData, U32, Bool>(),
    forward<kFetchDealchartData, &S::FetchDealchartData, U32, I64, I32, Bool>(),
    forward<kFetchMarketMonitor, &S::FetchMarketMonitor, U16, U32, Bool, U8s, U64, I32, Bool, U32>(),
    forward<kFetchMinchartData, &S::FetchMinchartData, U32, I64, I32, Bool, U32>(),
    forward<kFetchMinchartData2, &S::FetchMinchartData2, U32, I64, I32, Bool, U32, Bool>(),
    forward<kFetchKchartData, &S::FetchKchartData, U32, Period, Divided, I64, I32, Bool, Bool>(),
    handler<kFetchQuoteDataOne>([](C& c, A& in) {
        // Overloaded like FetchCommodityData: one id here, a list in the next entry.
        const auto id = in.u32();
        check(in);
        return c.service.FetchQuoteData(id);
    }),
    handler<kFetchQuoteDataList>([](C& c, A& in) {
        auto ids = in.u32List();
        check(in);
        return c.service.FetchQuoteData(std::move(ids));
    }),
    forward<kFetchSortData, &S::FetchSortData, U32, Column, U32, U32, U32, I32>(),
    handler<kFetchFullSortDataBlock>([](C& c, A& in) {
        const auto block = in.u32();
        check(in);
        return c.service.FetchFullSortData(block);
    }),
    forward<kFetchAllTitle, &S::FetchAllTitle>(),
    forward<kFetchURLData, &S::FetchURLData, U32, Text, I32>(),
    forward<kDownloadHisData, &S::DownloadHisData, U16, U32s, I32, I32, Period>(),
    forward<kCancelBackgroundTask, &S::CancelBackgroundTask, I32>(),
    forward<kUpdateStaticData, &S::UpdateStaticData, Text, Bool>(),
    forward<kUpdateStaticDataEx, &S::UpdateStaticDataEx, Text, Bool, I32>(),
    forward<kLoadStaticData, &S::LoadStaticData>(),
    forward<kUserLogout, &S::UserLogout>(),
    forward<kCloseDB, &S::CloseDB>(),
    forward<kCheckDB, &S::CheckDB>(),
    handler<kSetUserInfo>([](C& c, A& in) {
        // The service receives a pointer to this local, which is valid only until the handler
        // returns.
        const auto info = in.userInfo();
        const auto syncNow = in.boolean();
        check(in);
        c.service.SetUserInfo(&info, syncNow);
    }),
    forward<kSetRequestNetworkioOption, &S::set_request_networkio_option, Bool>(),
    forward<kGetDefaultGrouplistStock, &S::GetDefaultGrouplistStock>(),
    forward<kGetUserDefaultStock, &S::GetUserDefaultStock, Text, U32>(),
    forward<kUpdateIndexRankingData, &S::UpdateIndexRankingData>(),
    forward<kUpdateUserIndex, &S::UpdateUserIndex>(),
    handler<kFetchIndexRankingDataCode>([](C& c, A& in) {
        // FetchIndexRankingData takes either a text and three numbers, as here, or four numbers,
        // as in the next entry. Each form has a command id of its own, so the client's choice of
        // overload survives the pipe.
        auto code = in.narrowText();
        const auto a = in.i32();
        const auto b = in.i32();
        const auto d = in.i32();
        check(in);
        return c.service.FetchIndexRankingData(std::move(code), a, b, d);
    }),
    handler<kFetchIndexRankingDataNumber>([](C& c, A& in) {
        // Separate statements fix the reading order. Reading all four inside the call would leave
        // their order open and could swap values of the same type unnoticed.
        const auto a = in.i32();
        const auto b = in.i32();
        const auto d = in.i32();
        const auto e = in.i32();
        check(in);
        return c.service.FetchIndexRankingData(a, b, d, e);
    }),
    forward<kGetUserIndex, &S::GetUserIndex, I32>(),
    forward<kGetUserIndexFile, &S::GetUserIndexFile, I32>(),
    forward<kFetchKchartDataFromDB, &S::FetchKchartDataFromDB, U32, Period, Divided, I64, I64, Bool, Bool>(),
    forward<kUpdateCloudSelectStock, &S::UpdateCloudSelectStock>(),
};

}  // namespace

// Gives the whole table and its length, for callers that walk every entry. The array is static, so
// the pointer stays valid and must not be freed.
const CommandHandler* allHandlers(std::size_t& count) {
    count = std::size(kHandlers);
    return kHandlers;
}

// A linear search in which the first entry with the id wins. An unknown id gives null, which the
// caller has to handle before using the entry.
const CommandHandler* findHandler(std::uint32_t id) {
    for (const auto& h : kHandlers)
        if (h.id == id) return &h;
    return nullptr;
}

}  // namespace feedhost
