#pragma once
// The missing-value marker under a short name, so the tests' tables of
// values stay readable.

#include "datahelpers/kernels.h"

inline constexpr double M = kMissing;
