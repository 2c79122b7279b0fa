#pragma once
// Tests of other modules tell their program that the focus moved to another
// program and back, as the window system tells it (an offscreen program
// has no other program to lose the focus to).

namespace plat::test {

void tellApplicationState(bool active);

}  // namespace plat::test
