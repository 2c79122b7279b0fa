#pragma once
// The member list of a circle chat window, apart from the window: the
// order of the rows and the heading above them.
//
// Threads: any (plain values).
#include <cstddef>
#include <string>
#include <vector>

// One member of a circle as the window shows it.
struct CircleChatMember {
    std::string nameUtf8;       // the member's user id
    bool myself = false;        // the signed-on user
    bool owner = false;         // the circle's owner
    bool present = false;       // its presence is online
    const void* node = nullptr; // the circle layer's member node
    // Oneself counts as online whatever the presence says.
    bool Online() const { return myself || present; }
};

// The most members a window walks; the rest are not shown.
inline constexpr std::size_t kCircleChatMaxMembers = 201;

// The rows in their order: the owner when online, the online members, the
// owner when offline, the offline members; the members other than the
// owner sorted by name in each part. Only the first 201 members count.
std::vector<CircleChatMember> OrderCircleChatMembers(std::vector<CircleChatMember> members);

// "圈子成员[online/total]" once the member list arrived, else
// "正在获取成员列表...".
std::wstring CircleChatMemberHeading(bool received, const std::vector<CircleChatMember>& rows);
