// The sample bonuses of level 0: names shared by the bonus builder and the
// tests that read what it wrote.
#pragma once

namespace qContentBonus
{
// The gem the bonus pools show, converted into KModels.
inline char const* const c_szGemModel = "Objets/Bonus/Bonus_Gem01.fbx";
}  // namespace qContentBonus
