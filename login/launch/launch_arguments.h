#pragma once
// The main program started ahead of the sign-in. The launcher starts it
// with kAwaitLaunchOption alone and its input on a stream; the program
// loads its libraries and makes its application object beside the
// launcher's windows, then waits for the arguments it would otherwise have
// been started with. They come one a line, an empty line after the last.
// An input that ends first (the launcher ended it, or ended itself) or a
// stop signal ends the program before it has done anything of its own.

#include <optional>
#include <string>
#include <vector>

namespace login {

inline constexpr char kAwaitLaunchOption[] = "--await-launch";

// The text that hands `arguments` (the program's path excluded) over; none
// may hold a line break.
std::string LaunchArgumentsText(const std::vector<std::string>& arguments);

// Reads the arguments from `input` (blocking) until the empty line; nullopt
// when the input ends first, fails, or `stop` (a descriptor that turns
// readable on a stop signal; none when negative) turns readable.
std::optional<std::vector<std::string>> AwaitLaunchArguments(int input, int stop);

}  // namespace login
