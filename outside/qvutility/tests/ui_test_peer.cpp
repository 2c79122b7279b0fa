// The other program of the message tests: sends one typed text to a window
// of the test process and ends. Arguments: target handle, type, my, context
// (UTF-8), reserve (UTF-8). Exit code 0 when sendmsg reported success.
#include <cstdlib>
#include <string>

#include "process_msg.h"
#include "text/text.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    plat::Application app(argc, argv, plat::Application::Options{false});
    CSendProcessMsg msg(std::atoi(argv[2]), static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)),
                        plat::text::fromUtf8(argv[4]), plat::text::fromUtf8(argv[5]));
    return msg.sendmsg(plat::handleFromString(argv[1])) ? 0 : 1;
}
