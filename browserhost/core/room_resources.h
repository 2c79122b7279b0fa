#pragma once
// The room pages served from the live-room resource library instead of the
// network: which addresses, which resource numbers, which types; and the
// C lookup the library exports.
//
// Threads: any; no state.

#include <optional>
#include <string_view>

extern "C" {
// Exported by libQvIMLive.so: the bytes of the resource `id` of `type`
// ("IMLIVE"); 1 and the bytes (owned by the library, valid while it is
// loaded) when found, else 0.
int QvIMLiveFindResource(const char* type, int id, const unsigned char** bytes, unsigned* size);
}

namespace browserhost {

inline constexpr char kLiveResourceType[] = "IMLIVE";
inline constexpr char kLiveLookupName[] = "QvIMLiveFindResource";
using LiveLookup = int (*)(const char*, int, const unsigned char**, unsigned*);

struct RoomResource {
    std::string_view fragment;
    int id;
    std::string_view mime;
};

// The first row whose fragment occurs anywhere in `url` (compared byte for
// byte), or nothing.
std::optional<RoomResource> roomResourceFor(std::string_view url);

}  // namespace browserhost
