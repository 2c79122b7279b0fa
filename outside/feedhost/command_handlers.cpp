#include "command_handlers.h"

#include <cstdio>
#include <exception>
#include <type_traits>

#include "pipe_commands.h"
#include "qvutility.h"
#include "reply_encoders.h"

namespace feedhost {

namespace {

using namespace feedport;  // the command ids

// Thrown by a handler whose arguments ran past the bytes received, before
// it calls the data service.
struct UnusableArguments {};

void check(const ArgReader& in) {
    if (!in.ok()) throw UnusableArguments{};
}

template <typename T>
void putResult(HostMessage& m, const std::shared_ptr<T>& r) {
    if (r)
        reply::put(m, *r);
    else
        reply::put(m, T{});
}
template <typename T>
void putResult(HostMessage& m, const T& v) {
    reply::put(m, v);
}

void logFailure(std::uint32_t id, const char* what) {
    char text[256];
    std::snprintf(text, sizeof text, "Feedhost::HandleCommand, command %u: %s", id, what);
    g_write_log(true, ".di.err", text);
}

template <std::uint32_t Id, typename F>
Message defaultReply() {
    using R = std::invoke_result_t<F, CommandContext&, ArgReader&>;
    HostMessage m;
    putResult(m, R{});
    return m.finish(Id);
}

template <std::uint32_t Id, typename F>
std::optional<Message> runRequest(CommandContext& context, ArgReader& args) {
    try {
        HostMessage m;
        putResult(m, F{}(context, args));
        return m.finish(Id);
    } catch (const UnusableArguments&) {
        logFailure(Id, "arguments shorter than the command's layout, default reply");
    } catch (const std::exception& e) {
        logFailure(Id, e.what());
    } catch (...) {
        logFailure(Id, "unknown exception, default reply");
    }
    return defaultReply<Id, F>();
}

template <std::uint32_t Id, typename F>
std::optional<Message> runOneWay(CommandContext& context, ArgReader& args) {
    try {
        F{}(context, args);
    } catch (const UnusableArguments&) {
        logFailure(Id, "arguments shorter than the command's layout, dropped");
    } catch (const std::exception& e) {
        logFailure(Id, e.what());
    } catch (...) {
        logFailure(Id, "unknown exception");
    }
    return std::nullopt;
}

template <std::uint32_t Id, typename F>
constexpr CommandHandler request(std::string_view name, F) {
    return {Id, name, true, &runRequest<Id, F>, &defaultReply<Id, F>};
}
template <std::uint32_t Id, typename F>
constexpr CommandHandler oneWay(std::string_view name, F) {
    return {Id, name, false, &runOneWay<Id, F>, nullptr};
}

using C = CommandContext;
using A = ArgReader;

// Arguments are read into locals one by one: the order of a call's
// arguments is not the order of their evaluation.
const CommandHandler kHandlers[] = {
    oneWay<kAttendDataPullRegister>("AttendDataPullRegister",
                                    [](C& c, A& in) {
                                        const auto kind = in.enumeration<eDataType_T>();
                                        check(in);
                                        c.session.registerDataArrival(c.service, false, kind);
                                    }),
    oneWay<kAttendDataPushRegister>("AttendDataPushRegister",
                                    [](C& c, A& in) {
                                        const auto kind = in.enumeration<eDataType_T>();
                                        check(in);
                                        c.session.registerDataArrival(c.service, true, kind);
                                    }),
    oneWay<kEventNoticeRegister>("EventNoticeRegister",
                                 [](C& c, A&) { c.session.registerEventNotice(c.service); }),
    oneWay<kFetchDataEventNoticeRegister>("FetchDataEventNoticeRegister",
                                          [](C& c, A&) { c.session.registerFetchDataNotice(c.service); }),
    oneWay<kUpdateUserIndexNoticeRegister>("UpdateUserIndexNoticeRegister",
                                           [](C& c, A&) { c.session.registerUserIndexNotice(c.service); }),
    oneWay<kAttendDataAddRef>("AttendDataAddRef",
                              [](C& c, A& in) {
                                  const auto id = in.u32();
                                  const auto type = in.enumeration<eDataType_T>();
                                  const auto period = in.enumeration<eTimePeriod_T>();
                                  check(in);
                                  c.session.addRef(c.service, id, type, period);
                              }),
    oneWay<kAttendDataRelease>(
        "AttendDataRelease",
        [](C& c, A& in) {
            const auto id = in.u32();
            const auto type = in.enumeration<eDataType_T>();
            const auto period = in.enumeration<eTimePeriod_T>();
            check(in);
            if (!c.session.release(c.service, id, type, period)) {
                char text[160];
                std::snprintf(
                    text, sizeof text,
                    "Feedhost::AttendDataRelease, client %llu holds no reference of (%u, %d, %d), ignored",
                    static_cast<unsigned long long>(c.session.id()), id, static_cast<int>(type),
                    static_cast<int>(period));
                g_write_log(true, ".di.err", text);
            }
        }),
    request<kAttendDataCheckRef>("AttendDataCheckRef",
                                 [](C& c, A& in) {
                                     const auto id = in.u32();
                                     const auto type = in.enumeration<eDataType_T>();
                                     const auto period = in.enumeration<eTimePeriod_T>();
                                     check(in);
                                     return c.service.AttendDataCheckRef(id, type, period);
                                 }),
    request<kFetchCommodityDataOne>("FetchCommodityData",
                                    [](C& c, A& in) {
                                        const auto id = in.u32();
                                        check(in);
                                        return c.service.FetchCommodityData(id);
                                    }),
    request<kFetchExchangeInfo>("FetchExchangeInfo",
                                [](C& c, A& in) {
                                    const auto market = in.u16();
                                    check(in);
                                    return c.service.FetchExchangeInfo(market);
                                }),
    request<kFetchMarketStatus>("FetchMarketStatus",
                                [](C& c, A& in) {
                                    const auto market = in.u16();
                                    check(in);
                                    return c.service.FetchMarketStatus(market);
                                }),
    request<kFetchCommodity>("FetchCommodity",
                             [](C& c, A& in) {
                                 const auto market = in.i32();
                                 const auto code = in.wideText();
                                 check(in);
                                 return c.service.FetchCommodity(market, code ? code->c_str() : nullptr);
                             }),
    request<kFetchCommodityDataList>("FetchCommodityData",
                                     [](C& c, A& in) {
                                         auto ids = in.u32List();
                                         check(in);
                                         return c.service.FetchCommodityData(std::move(ids));
                                     }),
    request<kFetchCommodityState>("FetchCommodityState",
                                  [](C& c, A& in) {
                                      auto ids = in.u32List();
                                      check(in);
                                      return c.service.FetchCommodityState(std::move(ids));
                                  }),
    request<kFetchCommodityDataByMarketID>("FetchCommodityDataByMarketID",
                                           [](C& c, A& in) {
                                               const auto market = in.u32();
                                               check(in);
                                               return c.service.FetchCommodityDataByMarketID(market);
                                           }),
    request<kFetchBlockData>("FetchBlockData",
                             [](C& c, A& in) {
                                 const auto block = in.u32();
                                 check(in);
                                 return c.service.FetchBlockData(block);
                             }),
    request<kFetchParentBlock>("FetchParentBlock",
                               [](C& c, A& in) {
                                   const auto block = in.u32();
                                   check(in);
                                   return c.service.FetchParentBlock(block);
                               }),
    request<kFetchCommodityBlock>("FetchCommodityBlock",
                                  [](C& c, A& in) {
                                      const auto id = in.u32();
                                      const auto flag = in.boolean();
                                      check(in);
                                      return c.service.FetchCommodityBlock(id, flag);
                                  }),
    request<kFetchIndexBlock>("FetchIndexBlock",
                              [](C& c, A& in) {
                                  const auto id = in.u32();
                                  check(in);
                                  return c.service.FetchIndexBlock(id);
                              }),
    request<kFetchSubBlock>("FetchSubBlock",
                            [](C& c, A& in) {
                                const auto blockno = in.wideText();
                                check(in);
                                return c.service.FetchSubBlock(blockno ? blockno->c_str() : nullptr);
                            }),
    request<kFetchBlockCommodity>("FetchBlockCommodity",
                                  [](C& c, A& in) {
                                      auto blocks = in.u32List();
                                      check(in);
                                      return c.service.FetchBlockCommodity(std::move(blocks));
                                  }),
    request<kModifyBlockCommodity>("ModifyBlockCommodity",
                                   [](C& c, A& in) {
                                       const auto block = in.u32();
                                       auto ids = in.u32List();
                                       const auto type = in.enumeration<eModifyBlockType>();
                                       const auto position = in.u32();
                                       check(in);
                                       return c.service.ModifyBlockCommodity(block, std::move(ids), type,
                                                                             position);
                                   }),
    request<kModifyBlock>("ModifyBlock",
                          [](C& c, A& in) {
                              const auto block = in.u32();
                              auto name = in.wideText();
                              const auto type = in.enumeration<eModifyBlockType>();
                              const auto position = in.u32();
                              check(in);
                              return c.service.ModifyBlock(block, name ? std::move(*name) : std::wstring(),
                                                           type, position);
                          }),
    request<kFetchAllocateData>("FetchAllocateData",
                                [](C& c, A& in) {
                                    const auto id = in.u32();
                                    check(in);
                                    return c.service.FetchAllocateData(id);
                                }),
    request<kFetchFinancialData>("FetchFinancialData",
                                 [](C& c, A& in) {
                                     auto titles = in.titleIdList();
                                     const auto id = in.u32();
                                     check(in);
                                     return c.service.FetchFinancialData(std::move(titles), id);
                                 }),
    request<kFetchStaticData>("FetchStaticData",
                              [](C& c, A& in) {
                                  auto titles = in.titleIdList();
                                  const auto id = in.u32();
                                  check(in);
                                  return c.service.FetchStaticData(std::move(titles), id);
                              }),
    request<kFetchTitleData>("FetchTitleData",
                             [](C& c, A& in) {
                                 auto titles = in.titleDescList();
                                 const auto id = in.u32();
                                 const auto passive = in.boolean();
                                 check(in);
                                 return c.service.FetchTitleData(std::move(titles), id, passive);
                             }),
    request<kFetchTitleListData>("FetchTitleListData",
                                 [](C& c, A& in) {
                                     auto titles = in.titleDescList();
                                     auto ids = in.u32List();
                                     const auto passive = in.boolean();
                                     check(in);
                                     return c.service.FetchTitleListData(std::move(titles), std::move(ids),
                                                                         passive);
                                 }),
    request<kFetchTitleSortData>("FetchTitleSortData",
                                 [](C& c, A& in) {
                                     auto titles = in.titleDescList();
                                     const auto block = in.u32();
                                     const auto column = in.enumeration<eTitleID_T>();
                                     const auto direction = in.u32();
                                     const auto id = in.u32();
                                     const auto start = in.u32();
                                     const auto rows = in.i32();
                                     const auto passive = in.boolean();
                                     check(in);
                                     return c.service.FetchTitleSortData(std::move(titles), block, column,
                                                                         direction, id, start, rows, passive);
                                 }),
    request<kFetchFullSortDataColumns>("FetchFullSortData",
                                       [](C& c, A& in) {
                                           auto titles = in.titleDescList();
                                           const auto block = in.u32();
                                           const auto passive = in.boolean();
                                           check(in);
                                           return c.service.FetchFullSortData(std::move(titles), block,
                                                                              passive);
                                       }),
    request<kFetchPriceStatchartData>("FetchPriceStatchartData",
                                      [](C& c, A& in) {
                                          const auto id = in.u32();
                                          const auto push = in.boolean();
                                          check(in);
                                          return c.service.FetchPriceStatchartData(id, push);
                                      }),
    request<kFetchDealchartData>("FetchDealchartData",
                                 [](C& c, A& in) {
                                     const auto id = in.u32();
                                     const auto from = in.i64();
                                     const auto count = in.i32();
                                     const auto push = in.boolean();
                                     check(in);
                                     return c.service.FetchDealchartData(id, from, count, push);
                                 }),
    request<kFetchMarketMonitor>("FetchMarketMonitor",
                                 [](C& c, A& in) {
                                     const auto market = in.u16();
                                     const auto block = in.u32();
                                     const auto kindFilter = in.boolean();
                                     auto kinds = in.u8List();
                                     const auto time = in.u64();
                                     const auto count = in.i32();
                                     const auto noRequest = in.boolean();
                                     const auto tag = in.u32();
                                     check(in);
                                     return c.service.FetchMarketMonitor(market, block, kindFilter,
                                                                         std::move(kinds), time, count,
                                                                         noRequest, tag);
                                 }),
    request<kFetchMinchartData>("FetchMinchartData",
                                [](C& c, A& in) {
                                    const auto id = in.u32();
                                    const auto from = in.i64();
                                    const auto rows = in.i32();
                                    const auto push = in.boolean();
                                    const auto tag = in.u32();
                                    check(in);
                                    return c.service.FetchMinchartData(id, from, rows, push, tag);
                                }),
    request<kFetchMinchartData2>("FetchMinchartData2",
                                 [](C& c, A& in) {
                                     const auto id = in.u32();
                                     const auto from = in.i64();
                                     const auto days = in.i32();
                                     const auto push = in.boolean();
                                     const auto tag = in.u32();
                                     const auto match = in.boolean();
                                     check(in);
                                     return c.service.FetchMinchartData2(id, from, days, push, tag, match);
                                 }),
    request<kFetchKchartData>("FetchKchartData",
                              [](C& c, A& in) {
                                  const auto id = in.u32();
                                  const auto period = in.enumeration<eTimePeriod_T>();
                                  const auto divided = in.dividedInfo();
                                  const auto start = in.i64();
                                  const auto rows = in.i32();
                                  const auto push = in.boolean();
                                  const auto second = in.boolean();
                                  check(in);
                                  return c.service.FetchKchartData(id, period, divided, start, rows, push,
                                                                   second);
                              }),
    request<kFetchQuoteDataOne>("FetchQuoteData",
                                [](C& c, A& in) {
                                    const auto id = in.u32();
                                    check(in);
                                    return c.service.FetchQuoteData(id);
                                }),
    request<kFetchQuoteDataList>("FetchQuoteData",
                                 [](C& c, A& in) {
                                     auto ids = in.u32List();
                                     check(in);
                                     return c.service.FetchQuoteData(std::move(ids));
                                 }),
    request<kFetchSortData>("FetchSortData",
                            [](C& c, A& in) {
                                const auto block = in.u32();
                                const auto column = in.enumeration<eTitleID_T>();
                                const auto direction = in.u32();
                                const auto id = in.u32();
                                const auto start = in.u32();
                                const auto rows = in.i32();
                                check(in);
                                return c.service.FetchSortData(block, column, direction, id, start, rows);
                            }),
    request<kFetchFullSortDataBlock>("FetchFullSortData",
                                     [](C& c, A& in) {
                                         const auto block = in.u32();
                                         check(in);
                                         return c.service.FetchFullSortData(block);
                                     }),
    request<kFetchAllTitle>("FetchAllTitle", [](C& c, A&) { return c.service.FetchAllTitle(); }),
    request<kFetchURLData>("FetchURLData",
                           [](C& c, A& in) {
                               const auto value = in.u32();
                               auto url = in.narrowText();
                               const auto mode = in.i32();
                               check(in);
                               return c.service.FetchURLData(value, std::move(url), mode);
                           }),
    request<kDownloadHisData>("DownloadHisData",
                              [](C& c, A& in) {
                                  const auto market = in.u16();
                                  auto ids = in.u32List();
                                  const auto start = in.i32();
                                  const auto end = in.i32();
                                  const auto period = in.enumeration<eTimePeriod_T>();
                                  check(in);
                                  return c.service.DownloadHisData(market, std::move(ids), start, end,
                                                                   period);
                              }),
    oneWay<kCancelBackgroundTask>("CancelBackgroundTask",
                                  [](C& c, A& in) {
                                      const auto task = in.i32();
                                      check(in);
                                      c.service.CancelBackgroundTask(task);
                                  }),
    request<kUpdateStaticData>("UpdateStaticData",
                               [](C& c, A& in) {
                                   auto path = in.narrowText();
                                   const auto reload = in.boolean();
                                   check(in);
                                   return c.service.UpdateStaticData(std::move(path), reload);
                               }),
    request<kUpdateStaticDataEx>("UpdateStaticDataEx",
                                 [](C& c, A& in) {
                                     auto path = in.narrowText();
                                     const auto reload = in.boolean();
                                     const auto form = in.i32();
                                     check(in);
                                     return c.service.UpdateStaticDataEx(std::move(path), reload, form);
                                 }),
    oneWay<kLoadStaticData>("LoadStaticData", [](C& c, A&) { c.service.LoadStaticData(); }),
    request<kUserLogout>("UserLogout", [](C& c, A&) { return c.service.UserLogout(); }),
    request<kCloseDB>("CloseDB", [](C& c, A&) { return c.service.CloseDB(); }),
    request<kCheckDB>("CheckDB", [](C& c, A&) { return c.service.CheckDB(); }),
    oneWay<kSetUserInfo>("SetUserInfo",
                         [](C& c, A& in) {
                             const auto info = in.userInfo();
                             const auto syncNow = in.boolean();
                             check(in);
                             c.service.SetUserInfo(&info, syncNow);
                         }),
    oneWay<kSetRequestNetworkioOption>("set_request_networkio_option",
                                       [](C& c, A& in) {
                                           const auto on = in.boolean();
                                           check(in);
                                           c.service.set_request_networkio_option(on);
                                       }),
    request<kGetDefaultGrouplistStock>("GetDefaultGrouplistStock",
                                       [](C& c, A&) { return c.service.GetDefaultGrouplistStock(); }),
    request<kGetUserDefaultStock>("GetUserDefaultStock",
                                  [](C& c, A& in) {
                                      auto user = in.narrowText();
                                      const auto value = in.u32();
                                      check(in);
                                      return c.service.GetUserDefaultStock(std::move(user), value);
                                  }),
    request<kUpdateIndexRankingData>("UpdateIndexRankingData",
                                     [](C& c, A&) { return c.service.UpdateIndexRankingData(); }),
    request<kUpdateUserIndex>("UpdateUserIndex", [](C& c, A&) { return c.service.UpdateUserIndex(); }),
    request<kFetchIndexRankingDataCode>("FetchIndexRankingData",
                                        [](C& c, A& in) {
                                            auto code = in.narrowText();
                                            const auto a = in.i32();
                                            const auto b = in.i32();
                                            const auto d = in.i32();
                                            check(in);
                                            return c.service.FetchIndexRankingData(std::move(code), a, b, d);
                                        }),
    request<kFetchIndexRankingDataNumber>("FetchIndexRankingData",
                                          [](C& c, A& in) {
                                              const auto a = in.i32();
                                              const auto b = in.i32();
                                              const auto d = in.i32();
                                              const auto e = in.i32();
                                              check(in);
                                              return c.service.FetchIndexRankingData(a, b, d, e);
                                          }),
    request<kGetUserIndex>("GetUserIndex",
                           [](C& c, A& in) {
                               const auto kind = in.i32();
                               check(in);
                               return c.service.GetUserIndex(kind);
                           }),
    request<kGetUserIndexFile>("GetUserIndexFile",
                               [](C& c, A& in) {
                                   const auto kind = in.i32();
                                   check(in);
                                   return c.service.GetUserIndexFile(kind);
                               }),
    request<kFetchKchartDataFromDB>("FetchKchartDataFromDB",
                                    [](C& c, A& in) {
                                        const auto id = in.u32();
                                        const auto period = in.enumeration<eTimePeriod_T>();
                                        const auto divided = in.dividedInfo();
                                        const auto from = in.i64();
                                        const auto to = in.i64();
                                        const auto flag1 = in.boolean();
                                        const auto flag2 = in.boolean();
                                        check(in);
                                        return c.service.FetchKchartDataFromDB(id, period, divided, from, to,
                                                                               flag1, flag2);
                                    }),
    request<kUpdateCloudSelectStock>("UpdateCloudSelectStock",
                                     [](C& c, A&) { return c.service.UpdateCloudSelectStock(); }),
};

}  // namespace

const CommandHandler* findHandler(std::uint32_t id) {
    for (const auto& h : kHandlers)
        if (h.id == id) return &h;
    return nullptr;
}

}  // namespace feedhost
