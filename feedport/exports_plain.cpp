// UpdateStaticData and UpdateStaticDataEx under their plain names, for
// programs that look them up by name. Kept apart from the data API's
// declarations, whose C++ names these same functions also carry.

#include <string>

#define FEEDPORT_PLAIN __attribute__((visibility("default")))

int feedportUpdateStaticData(std::string path, bool reload);
int feedportUpdateStaticDataEx(std::string path, bool reload, int form);

extern "C" {
FEEDPORT_PLAIN int UpdateStaticData(std::string path, bool reload) {
    return feedportUpdateStaticData(std::move(path), reload);
}
FEEDPORT_PLAIN int UpdateStaticDataEx(std::string path, bool reload, int form) {
    return feedportUpdateStaticDataEx(std::move(path), reload, form);
}
}
