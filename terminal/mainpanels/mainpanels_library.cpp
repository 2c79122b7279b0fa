// QvMainPanels is loaded by the main program at start-up; what it offers is
// reached through its exported creation function and the contents it
// registers by class name when it loads (see the family folders).
