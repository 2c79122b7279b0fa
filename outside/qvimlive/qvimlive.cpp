// libQvIMLive.so: the room pages that the browser host serves in place of
// the network, looked up by type and number.

#include <cstddef>
#include <cstring>

namespace qvimlive {
struct Resource {
    int id;
    const unsigned char* bytes;
    std::size_t size;
};
extern const Resource kResources[];
}  // namespace qvimlive

extern "C" __attribute__((visibility("default"))) int QvIMLiveFindResource(const char* type, int id,
                                                                           const unsigned char** bytes, unsigned* size) {
    if (!type || std::strcmp(type, "IMLIVE") != 0 || !bytes || !size) return 0;
    for (const qvimlive::Resource* r = qvimlive::kResources; r->bytes; ++r) {
        if (r->id != id) continue;
        *bytes = r->bytes;
        *size = static_cast<unsigned>(r->size);
        return 1;
    }
    return 0;
}
