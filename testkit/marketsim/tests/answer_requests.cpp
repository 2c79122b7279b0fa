/*
 * Builds a repeatable table of wire requests from a world and flattens answers into bytes, so that
 * two Answers objects can be compared by plain equality. boardRequests crosses blocks, columns,
 * directions and pages, then adds three quote lists; each entry carries a name that spells out its
 * parameters. answerBytes decodes one such frame, has it answered at the given instant and returns
 * the reply's head and body.
 */
#include "answer_requests.h"

namespace testkit::marketsim::testing {
namespace fw = feedgate::wire;

namespace {

// Null when no block has exactly this name; boardRequests then leaves that source out.
const world::Block* blockNamed(const world::World& w, const std::string& name) {
    for (const auto& b : w.blocks())
        if (b.name == name) return &b;
    return nullptr;
}

}  // namespace

std::vector<NamedRequest> boardRequests(const world::World& w) {
    std::vector<NamedRequest> out;
    // Blocks of shares (the board's), of another kind, and a missing one.
    std::vector<const world::Block*> blocks = {w.block(world::kAllSharesBlockRow), blockNamed(w, "上证A股"),
                                               &w.blocks().front(), &w.blocks()[w.blocks().size() / 2]};
    struct Source {
        std::string name;
        std::uint32_t block;  // block id
    };
    // The missing block is given by id alone, since it has no Block to take a name or row from.
    std::vector<Source> sources = {{"no such block", fw::kMarketBlockBase + 0xFFF0}};
    // Null picks are skipped. With five sources the loops below make 5 * 5 * 2 * (4 * 3 + 1) = 650
    // requests, so one more column or page adds many.
    for (const auto* b : blocks)
        if (b) sources.push_back({b->name, fw::kMarketBlockBase + b->row});
    // Columns: the default (last price), the change, the five-minute speed,
    // the amplitude and the volume ratio.
    const int titles[] = {0, 91, 92, 93, 97};
    struct Page {
        std::uint32_t start;
        std::int32_t rows;
    };
    // The second page overlaps the first in rows 25 to 29; the last two ask for very many rows and
    // for a start far down.
    const Page pages[] = {{0, 30}, {25, 40}, {0, 5000}, {100000, 10}};
    for (const auto& s : sources) {
        for (int title : titles) {
            for (int direction = 0; direction < 2; ++direction) {
                for (const auto& page : pages) {
                    fw::QsReq r;
                    r.block_id = fw::ToWireBlockId(s.block);
                    r.title_id = title;
                    r.direction = static_cast<std::uint32_t>(direction);
                    r.start_pos = page.start;
                    r.rows = page.rows;
                    const std::string name = s.name + " title " + std::to_string(title) + (direction ? " up" : " down") +
                                             " from " + std::to_string(page.start) + " rows " + std::to_string(page.rows);
                    out.push_back({"sort page " + name, fw::BuildRequestFrame(fw::kTypeQuoteSort, false, std::vector{r})});
                    out.push_back({"short sort page " + name, fw::BuildRequestFrame(fw::kTypeShortQuoteSort, false, std::vector{r})});
                    out.push_back({"subscribed sort page " + name, fw::BuildRequestFrame(fw::kTypeQuoteSort, true, std::vector{r})});
                }
                // A full sort of several columns at once, as the board's rankings ask.
                std::vector<fw::FsReq> sorts;
                for (int other : titles) {
                    fw::FsReq f;
                    f.block_id = fw::ToWireBlockId(s.block);
                    f.title_id = other;
                    f.direction = static_cast<std::uint32_t>(direction);
                    // The leading column is marked by its range, not by its place in the list: it
                    // asks for rows 3 to 7, the others for rows 0 to 7.
                    f.start_pos = other == title ? 3 : 0;
                    f.rows = other == title ? 5 : 8;
                    sorts.push_back(f);
                }
                out.push_back({"full sort " + s.name + " led by " + std::to_string(title) + (direction ? " up" : " down"),
                               fw::BuildRequestFrame(fw::kTypeFullSort, false, sorts)});
            }
        }
    }
    // Quote lists: the first commodities of each market, an unknown id and a
    // zero, asked plainly and as a push subscription.
    std::vector<fw::QlReq> list;
    // Takes every seventh commodity in the world's order, starting with the first.
    for (std::size_t i = 0; i < w.commodities().size(); i += 7) list.push_back({static_cast<std::int32_t>(w.commodities()[i].id), 0});
    list.push_back({0x7FFFFFF0, 0});
    list.push_back({0, 0});
    out.push_back({"quote list", fw::BuildRequestFrame(fw::kTypeQuoteList, false, list)});
    out.push_back({"quote list subscribed", fw::BuildRequestFrame(fw::kTypeQuoteList, true, list)});
    out.push_back({"quote list pushed", fw::BuildRequestFrame(fw::kTypePushQuoteList, false, list)});
    return out;
}

std::vector<std::uint8_t> answerBytes(const Answers& answers, const std::vector<std::uint8_t>& frame, std::uint64_t now) {
    fw::FrameView view;
    // A frame that does not decode gives "bad", which keeps it distinct from a request that was
    // refused.
    if (!fw::DecodeFrame(frame.data(), frame.size(), view)) return {'b', 'a', 'd'};
    Reply reply;
    if (!answers.answer(view, now, reply)) return {'r', 'e', 'f', 'u', 's', 'e', 'd'};
    // Five head bytes come before the body, the numbers low byte first: a type of 0x1234 becomes
    // 0x34, 0x12.
    std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(reply.type), static_cast<std::uint8_t>(reply.type >> 8),
                                     static_cast<std::uint8_t>(reply.record_number),
                                     static_cast<std::uint8_t>(reply.record_number >> 8), reply.return_code};
    out.insert(out.end(), reply.body.begin(), reply.body.end());
    return out;
}

}  // namespace testkit::marketsim::testing
