/*
 * Decodes request arguments from one ByteReader, in_, which the calls consume in turn, so they
 * have to be made in the order the client wrote them. Failed reads give empty or default results,
 * so the caller has to check ok() before using them.
 */
#include "request_args.h"

#include "feedgate/api/record_codec.h"
#include "pipe_message.h"
#include "text/text.h"

namespace feedhost {

std::optional<std::wstring> ArgReader::wideText() {
    std::string gbk;
    const std::uint8_t flag = in_.u8();
    // A null text and a truncated request both give nullopt; ok() tells them apart.
    if (!in_.ok() || flag == 0) return std::nullopt;
    if (!feedport::readBareText(in_, gbk)) return std::nullopt;
    return plat::text::fromGbk(gbk);
}

std::string ArgReader::narrowText() {
    std::string text;
    feedport::readFlagged(in_, text);
    return text;
}

std::vector<std::uint32_t> ArgReader::u32List() {
    std::uint32_t count = 0;
    std::vector<std::uint32_t> out;
    // The 4 is the size of one element on the wire, so that the count can be checked against the
    // bytes received before resize() allocates for it.
    if (!feedport::readCount(in_, 4, count)) return out;
    out.resize(count);
    for (auto& v : out) v = in_.u32();
    return out;
}

std::vector<std::uint8_t> ArgReader::u8List() {
    std::uint32_t count = 0;
    std::vector<std::uint8_t> out;
    if (!feedport::readCount(in_, 1, count)) return out;
    out.resize(count);
    for (auto& v : out) v = in_.u8();
    return out;
}

std::vector<eTitleID_T> ArgReader::titleIdList() {
    std::vector<eTitleID_T> out;
    for (std::uint32_t v : u32List()) out.push_back(static_cast<eTitleID_T>(v));
    return out;
}

std::vector<stTitleDesc> ArgReader::titleDescList() {
    std::uint32_t count = 0;
    std::vector<stTitleDesc> out;
    if (!feedport::readCount(in_, feedgate::RecordSize<stTitleDesc>, count)) return out;
    feedgate::DecodeList<stTitleDesc>(in_, count, out);
    return out;
}

stDividedInfo_T ArgReader::dividedInfo() {
    stDividedInfo_T r{};
    feedgate::Decode(in_, r);
    return r;
}

stUserInfo ArgReader::userInfo() {
    stUserInfo r{};
    feedgate::Decode(in_, r);
    return r;
}

}  // namespace feedhost
