// talvor-seed: writes a demo install folder from the synthetic market.
//   talvor-seed <folder> [--small] [--url http://127.0.0.1:<port>] [--user <name>]

#include <cstdio>
#include <cstring>
#include <string>

#include "testkit/seed/seed.h"

// Builds the synthetic market and writes an install folder from it: the flags first settle the
// world's size and the seed options, then the world is constructed once and handed to
// writeInstall. Exit code 2 means wrong usage, 1 a failed write and 0 success.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: talvor-seed <folder> [--small] [--url <base url>] [--user <name>]\n");
        return 2;
    }
    testkit::world::WorldConfig config = testkit::world::WorldConfig::full();
    testkit::seed::SeedOptions options;
    // Starts at 2 because argv[1] is the folder; a later flag overrides an earlier one.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) config = testkit::world::WorldConfig::small();
        else if (std::strcmp(argv[i], "--url") == 0 && i + 1 < argc) options.serviceBaseUrl = argv[++i];
        else if (std::strcmp(argv[i], "--user") == 0 && i + 1 < argc) options.user = argv[++i];
    }
    const testkit::world::World world(config);
    if (!testkit::seed::writeInstall(world, argv[1], options)) {
        std::fprintf(stderr, "talvor-seed: could not write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %zu commodities, %zu blocks\n", argv[1], world.commodities().size(), world.blocks().size());
    return 0;
}
