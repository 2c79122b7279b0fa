#include "command_handlers.h"

#include <cstdio>
#include <string>
#include <exception>
#include <iterator>
#include <type_traits>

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

std::string commandName(std::uint32_t id) {
    return "pipe command " + std::to_string(id);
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
        fgapi::reportFault(commandName(Id), "arguments shorter than the command's layout, default reply");
    } catch (...) {
        fgapi::reportDropped(commandName(Id) + ", default reply");
    }
    return defaultReply<Id, F>();
}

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
    constexpr const CommandInfo* info = commandInfo(Id);
    static_assert(info != nullptr, "the client sends no such command");
    using R = std::invoke_result_t<F, CommandContext&, ArgReader&>;
    if constexpr (info->kind == CommandKind::Request) {
        static_assert(!std::is_void_v<R>, "a request is answered with a result");
        return {Id, &runRequest<Id, F>, &defaultReply<Id, F>};
    } else {
        static_assert(std::is_void_v<R>, "a one-way command has no result");
        return {Id, &runOneWay<Id, F>, nullptr};
    }
}

using C = CommandContext;
using A = ArgReader;

// Arguments are read into locals one by one: the order of a call's
// arguments is not the order of their evaluation.
const CommandHandler kHandlers[] = {
    handler<kAttendDataPullRegister>([](C& c, A& in) {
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
                                  const auto id = in.u32();
                                  const auto type = in.enumeration<eDataType_T>();
                                  const auto period = in.enumeration<eTimePeriod_T>();
                                  check(in);
                                  c.session.addRef(c.service, id, type, period);
                              }),
    handler<kAttendDataRelease>([](C& c, A& in) {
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
    handler<kAttendDataCheckRef>([](C& c, A& in) {
                                     const auto id = in.u32();
                                     const auto type = in.enumeration<eDataType_T>();
                                     const auto period = in.enumeration<eTimePeriod_T>();
                                     check(in);
                                     return c.service.AttendDataCheckRef(id, type, period);
                                 }),
    handler<kFetchCommodityDataOne>([](C& c, A& in) {
                                        const auto id = in.u32();
                                        check(in);
                                        return c.service.FetchCommodityData(id);
                                    }),
    handler<kFetchExchangeInfo>([](C& c, A& in) {
                                    const auto market = in.u16();
                                    check(in);
                                    return c.service.FetchExchangeInfo(market);
                                }),
    handler<kFetchMarketStatus>([](C& c, A& in) {
                                    const auto market = in.u16();
                                    check(in);
                                    return c.service.FetchMarketStatus(market);
                                }),
    handler<kFetchCommodity>([](C& c, A& in) {
                                 const auto market = in.i32();
                                 const auto code = in.wideText();
                                 check(in);
                                 return c.service.FetchCommodity(market, code ? code->c_str() : nullptr);
                             }),
    handler<kFetchCommodityDataList>([](C& c, A& in) {
                                         auto ids = in.u32List();
                                         check(in);
                                         return c.service.FetchCommodityData(std::move(ids));
                                     }),
    handler<kFetchCommodityState>([](C& c, A& in) {
                                      auto ids = in.u32List();
                                      check(in);
                                      return c.service.FetchCommodityState(std::move(ids));
                                  }),
    handler<kFetchCommodityDataByMarketID>([](C& c, A& in) {
                                               const auto market = in.u32();
                                               check(in);
                                               return c.service.FetchCommodityDataByMarketID(market);
                                           }),
    handler<kFetchBlockData>([](C& c, A& in) {
                                 const auto block = in.u32();
                                 check(in);
                                 return c.service.FetchBlockData(block);
                             }),
    handler<kFetchParentBlock>([](C& c, A& in) {
                                   const auto block = in.u32();
                                   check(in);
                                   return c.service.FetchParentBlock(block);
                               }),
    handler<kFetchCommodityBlock>([](C& c, A& in) {
                                      const auto id = in.u32();
                                      const auto flag = in.boolean();
                                      check(in);
                                      return c.service.FetchCommodityBlock(id, flag);
                                  }),
    handler<kFetchIndexBlock>([](C& c, A& in) {
                                  const auto id = in.u32();
                                  check(in);
                                  return c.service.FetchIndexBlock(id);
                              }),
    handler<kFetchSubBlock>([](C& c, A& in) {
                                const auto blockno = in.wideText();
                                check(in);
                                return c.service.FetchSubBlock(blockno ? blockno->c_str() : nullptr);
                            }),
    handler<kFetchBlockCommodity>([](C& c, A& in) {
                                      auto blocks = in.u32List();
                                      check(in);
                                      return c.service.FetchBlockCommodity(std::move(blocks));
                                  }),
    handler<kModifyBlockCommodity>([](C& c, A& in) {
                                       const auto block = in.u32();
                                       auto ids = in.u32List();
                                       const auto type = in.enumeration<eModifyBlockType>();
                                       const auto position = in.u32();
                                       check(in);
                                       return c.service.ModifyBlockCommodity(block, std::move(ids), type,
                                                                             position);
                                   }),
    handler<kModifyBlock>([](C& c, A& in) {
                              const auto block = in.u32();
                              auto name = in.wideText();
                              const auto type = in.enumeration<eModifyBlockType>();
                              const auto position = in.u32();
                              check(in);
                              return c.service.ModifyBlock(block, name ? std::move(*name) : std::wstring(),
                                                           type, position);
                          }),
    handler<kFetchAllocateData>([](C& c, A& in) {
                                    const auto id = in.u32();
                                    check(in);
                                    return c.service.FetchAllocateData(id);
                                }),
    handler<kFetchFinancialData>([](C& c, A& in) {
                                     auto titles = in.titleIdList();
                                     const auto id = in.u32();
                                     check(in);
                                     return c.service.FetchFinancialData(std::move(titles), id);
                                 }),
    handler<kFetchStaticData>([](C& c, A& in) {
                                  auto titles = in.titleIdList();
                                  const auto id = in.u32();
                                  check(in);
                                  return c.service.FetchStaticData(std::move(titles), id);
                              }),
    handler<kFetchTitleData>([](C& c, A& in) {
                                 auto titles = in.titleDescList();
                                 const auto id = in.u32();
                                 const auto passive = in.boolean();
                                 check(in);
                                 return c.service.FetchTitleData(std::move(titles), id, passive);
                             }),
    handler<kFetchTitleListData>([](C& c, A& in) {
                                     auto titles = in.titleDescList();
                                     auto ids = in.u32List();
                                     const auto passive = in.boolean();
                                     check(in);
                                     return c.service.FetchTitleListData(std::move(titles), std::move(ids),
                                                                         passive);
                                 }),
    handler<kFetchTitleSortData>([](C& c, A& in) {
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
    handler<kFetchFullSortDataColumns>([](C& c, A& in) {
                                           auto titles = in.titleDescList();
                                           const auto block = in.u32();
                                           const auto passive = in.boolean();
                                           check(in);
                                           return c.service.FetchFullSortData(std::move(titles), block,
                                                                              passive);
                                       }),
    handler<kFetchPriceStatchartData>([](C& c, A& in) {
                                          const auto id = in.u32();
                                          const auto push = in.boolean();
                                          check(in);
                                          return c.service.FetchPriceStatchartData(id, push);
                                      }),
    handler<kFetchDealchartData>([](C& c, A& in) {
                                     const auto id = in.u32();
                                     const auto from = in.i64();
                                     const auto count = in.i32();
                                     const auto push = in.boolean();
                                     check(in);
                                     return c.service.FetchDealchartData(id, from, count, push);
                                 }),
    handler<kFetchMarketMonitor>([](C& c, A& in) {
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
    handler<kFetchMinchartData>([](C& c, A& in) {
                                    const auto id = in.u32();
                                    const auto from = in.i64();
                                    const auto rows = in.i32();
                                    const auto push = in.boolean();
                                    const auto tag = in.u32();
                                    check(in);
                                    return c.service.FetchMinchartData(id, from, rows, push, tag);
                                }),
    handler<kFetchMinchartData2>([](C& c, A& in) {
                                     const auto id = in.u32();
                                     const auto from = in.i64();
                                     const auto days = in.i32();
                                     const auto push = in.boolean();
                                     const auto tag = in.u32();
                                     const auto match = in.boolean();
                                     check(in);
                                     return c.service.FetchMinchartData2(id, from, days, push, tag, match);
                                 }),
    handler<kFetchKchartData>([](C& c, A& in) {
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
    handler<kFetchQuoteDataOne>([](C& c, A& in) {
                                    const auto id = in.u32();
                                    check(in);
                                    return c.service.FetchQuoteData(id);
                                }),
    handler<kFetchQuoteDataList>([](C& c, A& in) {
                                     auto ids = in.u32List();
                                     check(in);
                                     return c.service.FetchQuoteData(std::move(ids));
                                 }),
    handler<kFetchSortData>([](C& c, A& in) {
                                const auto block = in.u32();
                                const auto column = in.enumeration<eTitleID_T>();
                                const auto direction = in.u32();
                                const auto id = in.u32();
                                const auto start = in.u32();
                                const auto rows = in.i32();
                                check(in);
                                return c.service.FetchSortData(block, column, direction, id, start, rows);
                            }),
    handler<kFetchFullSortDataBlock>([](C& c, A& in) {
                                         const auto block = in.u32();
                                         check(in);
                                         return c.service.FetchFullSortData(block);
                                     }),
    handler<kFetchAllTitle>([](C& c, A&) { return c.service.FetchAllTitle(); }),
    handler<kFetchURLData>([](C& c, A& in) {
                               const auto value = in.u32();
                               auto url = in.narrowText();
                               const auto mode = in.i32();
                               check(in);
                               return c.service.FetchURLData(value, std::move(url), mode);
                           }),
    handler<kDownloadHisData>([](C& c, A& in) {
                                  const auto market = in.u16();
                                  auto ids = in.u32List();
                                  const auto start = in.i32();
                                  const auto end = in.i32();
                                  const auto period = in.enumeration<eTimePeriod_T>();
                                  check(in);
                                  return c.service.DownloadHisData(market, std::move(ids), start, end,
                                                                   period);
                              }),
    handler<kCancelBackgroundTask>([](C& c, A& in) {
                                      const auto task = in.i32();
                                      check(in);
                                      c.service.CancelBackgroundTask(task);
                                  }),
    handler<kUpdateStaticData>([](C& c, A& in) {
                                   auto path = in.narrowText();
                                   const auto reload = in.boolean();
                                   check(in);
                                   return c.service.UpdateStaticData(std::move(path), reload);
                               }),
    handler<kUpdateStaticDataEx>([](C& c, A& in) {
                                     auto path = in.narrowText();
                                     const auto reload = in.boolean();
                                     const auto form = in.i32();
                                     check(in);
                                     return c.service.UpdateStaticDataEx(std::move(path), reload, form);
                                 }),
    handler<kLoadStaticData>([](C& c, A&) { c.service.LoadStaticData(); }),
    handler<kUserLogout>([](C& c, A&) { return c.service.UserLogout(); }),
    handler<kCloseDB>([](C& c, A&) { return c.service.CloseDB(); }),
    handler<kCheckDB>([](C& c, A&) { return c.service.CheckDB(); }),
    handler<kSetUserInfo>([](C& c, A& in) {
                             const auto info = in.userInfo();
                             const auto syncNow = in.boolean();
                             check(in);
                             c.service.SetUserInfo(&info, syncNow);
                         }),
    handler<kSetRequestNetworkioOption>([](C& c, A& in) {
                                           const auto on = in.boolean();
                                           check(in);
                                           c.service.set_request_networkio_option(on);
                                       }),
    handler<kGetDefaultGrouplistStock>([](C& c, A&) { return c.service.GetDefaultGrouplistStock(); }),
    handler<kGetUserDefaultStock>([](C& c, A& in) {
                                      auto user = in.narrowText();
                                      const auto value = in.u32();
                                      check(in);
                                      return c.service.GetUserDefaultStock(std::move(user), value);
                                  }),
    handler<kUpdateIndexRankingData>([](C& c, A&) { return c.service.UpdateIndexRankingData(); }),
    handler<kUpdateUserIndex>([](C& c, A&) { return c.service.UpdateUserIndex(); }),
    handler<kFetchIndexRankingDataCode>([](C& c, A& in) {
                                            auto code = in.narrowText();
                                            const auto a = in.i32();
                                            const auto b = in.i32();
                                            const auto d = in.i32();
                                            check(in);
                                            return c.service.FetchIndexRankingData(std::move(code), a, b, d);
                                        }),
    handler<kFetchIndexRankingDataNumber>([](C& c, A& in) {
                                              const auto a = in.i32();
                                              const auto b = in.i32();
                                              const auto d = in.i32();
                                              const auto e = in.i32();
                                              check(in);
                                              return c.service.FetchIndexRankingData(a, b, d, e);
                                          }),
    handler<kGetUserIndex>([](C& c, A& in) {
                               const auto kind = in.i32();
                               check(in);
                               return c.service.GetUserIndex(kind);
                           }),
    handler<kGetUserIndexFile>([](C& c, A& in) {
                                   const auto kind = in.i32();
                                   check(in);
                                   return c.service.GetUserIndexFile(kind);
                               }),
    handler<kFetchKchartDataFromDB>([](C& c, A& in) {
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
    handler<kUpdateCloudSelectStock>([](C& c, A&) { return c.service.UpdateCloudSelectStock(); }),
};

}  // namespace

const CommandHandler* allHandlers(std::size_t& count) {
    count = std::size(kHandlers);
    return kHandlers;
}

const CommandHandler* findHandler(std::uint32_t id) {
    for (const auto& h : kHandlers)
        if (h.id == id) return &h;
    return nullptr;
}

}  // namespace feedhost
