// A message handler that answers numbers instead of their names: each is
// reported; the name and a number outside the id space are not.
plat::LResult FixtureWindow::handleMessage(plat::Message& m) {
    switch (m.id) {
        case UM_FIXTURE: return 0;
        case 45997: return 1;
        case 20: return 2;
        default: break;
    }
    if (m.id >= 45995 && m.id <= UM_FIXTURE) return 3;
    handlers_[45994] = [] { return 4; };
    plat::post(owner_, plat::WM_APP + 0x31, 0, 0);
    return 0;
}
