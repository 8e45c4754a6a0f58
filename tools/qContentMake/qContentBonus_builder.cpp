// The sample bonuses: the gem model the level's bonus pools show, cooked
// into KModels after the world's models (it shares the world's model writer).
#include "tools/qContentMake/qContentBonus.h"

#include <string>
#include <vector>

#include "tools/qContentMake/qContentMake.h"
#include "tools/qContentMake/qContentWorld.h"

namespace
{
// A gem of crossed boxes: a tall core, a wide band and a point off to one
// side, so that a turning gem is seen to turn.
std::vector<qContentWorld::SModelBox> _qBonusGem()
{
    return {
        {{0.0f, 0.0f, 0.0f}, {0.08f, 0.2f, 0.08f}},
        {{0.0f, 0.0f, 0.0f}, {0.18f, 0.06f, 0.05f}},
        {{0.24f, 0.0f, 0.0f}, {0.06f, 0.04f, 0.04f}},
    };
}

bool _qContentBuildBonus(qSContentContext& a_rContext)
{
    if (!qContentWorld::WriteBoxModel(qContentBonus::c_szGemModel, _qBonusGem()))
    {
        a_rContext.m_sError = std::string("cannot write KModels/") + qContentBonus::c_szGemModel;
        return false;
    }
    return true;
}

qCContentBuilderRegistrar const s_oBonusBuilder("Bonus", 250, &_qContentBuildBonus, {"KModels"});
}  // namespace
