// The game's entity scene context: the one the game scene holds, through
// which every entity of the game is made.
#pragma once

#include "Common/GameEntity/qEntitySceneContext.h"

class qCZ4EntitySceneContext : public qCEntitySceneContext
{
    qDECLARE_CLASS(qCZ4EntitySceneContext, qCEntitySceneContext, 244666451)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // A qCZ4Entity mirroring nothing, whoever asks: the mirror entities and
    // the entity spawners' entities alike.
    qCEntity* CreateNewEntity(qCEntitySettings const& a_roSettings) const override;
};
