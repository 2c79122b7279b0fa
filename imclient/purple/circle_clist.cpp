#include "purple/circle_services.h"

int CountOwnedCircles() { return 0; }
