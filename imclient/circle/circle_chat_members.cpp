/*
 * Turns a member list into the rows a circle chat window shows and builds the heading above them.
 * The ordering splits the members into owners, online and offline, sorts the last two groups by
 * name and joins everything again; the heading counts the online members among the rows it is
 * given.
 */
#include "circle/circle_chat_members.h"

#include <algorithm>
#include <cstdio>

std::vector<CircleChatMember> OrderCircleChatMembers(std::vector<CircleChatMember> members) {
    // Cut before grouping, so an owner at position 202 or later is dropped like anyone else.
    if (members.size() > kCircleChatMaxMembers) members.resize(kCircleChatMaxMembers);
    std::vector<CircleChatMember> owners, online, offline;
    for (CircleChatMember& m : members) {
        if (m.owner) owners.push_back(std::move(m));
        else if (m.Online()) online.push_back(std::move(m));
        else offline.push_back(std::move(m));
    }
    const auto byName = [](const CircleChatMember& a, const CircleChatMember& b) { return a.nameUtf8 < b.nameUtf8; };
    std::stable_sort(online.begin(), online.end(), byName);
    std::stable_sort(offline.begin(), offline.end(), byName);
    std::vector<CircleChatMember> rows;
    rows.reserve(owners.size() + online.size() + offline.size());
    for (const CircleChatMember& o : owners)
        if (o.Online()) rows.push_back(o);
    rows.insert(rows.end(), online.begin(), online.end());
    for (const CircleChatMember& o : owners)
        if (!o.Online()) rows.push_back(o);
    rows.insert(rows.end(), offline.begin(), offline.end());
    return rows;
}

std::wstring CircleChatMemberHeading(bool received, const std::vector<CircleChatMember>& rows) {
    if (!received) return L"正在获取成员列表...";
    const auto online = std::count_if(rows.begin(), rows.end(), [](const CircleChatMember& m) { return m.Online(); });
    wchar_t text[64];
    // The size counts wide characters, not bytes. Three of five rows online gives "圈子成员[3/5]".
    std::swprintf(text, sizeof text / sizeof text[0], L"圈子成员[%d/%d]", static_cast<int>(online),
                  static_cast<int>(rows.size()));
    return text;
}
