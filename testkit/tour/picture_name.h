#pragma once
// The file name of a tour picture. The number in front is the position of
// the step that writes it (00, 01, ...), so the pictures follow the steps
// without gaps whatever steps are added; a step names only what it shows.

#include <string>

namespace testkit::tour {

// "<position, two digits>-<name>.png". A number the caller put in front of
// the name ("18-live-room", "02b-board") is dropped: the position decides.
std::string pictureFileName(int position, const std::string& name);

}  // namespace testkit::tour
