// Grid algorithms of the node areas: line and band tests, path smoothing,
// free points and dynamic obstacles.
#include "K/KServices/KServicePathFinding/PFGrid/CPFSector.h"
