// The menus of the front end: background and main menu, pause, options and
// their four element kinds, difficulty, progression with its elements and
// viewer scenes, shop, skills, skins and fast travel.
#include "tools/qContentMake/qContentScreens.h"

namespace qContentScreens
{
std::vector<SScreen> MenuScreens()
{
    return {};
}
} // namespace qContentScreens
