// The shared library's own translation unit: everything it exports comes
// from the static libraries it is made of, pulled in whole below.
