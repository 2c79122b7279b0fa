/*
 * Matches an address against a fixed table of path fragments and gives the resource number and
 * type of the first row that fits.
 */
#include "core/room_resources.h"

#include <array>

namespace browserhost {

namespace {
// The leading slash keeps the two folders apart: "/TopicChatBoxes/css.css" does not contain
// "/ChatBoxes/css.css", so it gets 112 and not 105. Keep the array size equal to the number of
// rows: a row left over would have an empty fragment, which occurs in every address.
constexpr std::array<RoomResource, 14> kRows{{
    {"/ChatBoxes/user.html", 103, "text/html"},
    {"/ChatBoxes/expert.html", 104, "text/html"},
    {"/ChatBoxes/css.css", 105, "text/css"},
    {"/ChatBoxes/expert_user.css", 106, "text/css"},
    {"/ChatBoxes/js/jquery-1.7.1.min.js", 107, "text/javascript"},
    {"/ChatBoxes/js/contextMenu.js", 108, "text/javascript"},
    {"/ChatBoxes/js/DataBase.js", 109, "text/javascript"},
    {"/TopicChatBoxes/topic.html", 110, "text/html"},
    {"/TopicChatBoxes/bookBar.html", 111, "text/html"},
    {"/TopicChatBoxes/css.css", 112, "text/css"},
    {"/TopicChatBoxes/bookbar.css", 113, "text/css"},
    {"/TopicChatBoxes/js/contextMenu.js", 114, "text/javascript"},
    {"/TopicChatBoxes/js/DataBase.js", 115, "text/javascript"},
    {"/TopicChatBoxes/js/jquery-1.7.1.min.js", 116, "text/javascript"},
}};
}  // namespace

std::optional<RoomResource> roomResourceFor(std::string_view url) {
    for (const RoomResource& row : kRows)
        if (url.find(row.fragment) != std::string_view::npos) return row;
    return std::nullopt;
}

}  // namespace browserhost
