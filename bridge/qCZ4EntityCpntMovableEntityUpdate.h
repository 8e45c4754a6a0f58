// Keeps an entity on a scene-graph movable of the game engine: every update
// the movable's world position and orientation. Inert on any other entity.
#pragma once

#include "bridge/qCZ4EntityCpnt.h"
#include "bridge/qCZ4EntityCpntMovableEntityUpdateSettings.h"

class CSGMovable;

class qCZ4EntityCpntMovableEntityUpdate : public qCZ4EntityCpnt
{
    qDECLARE_CLASS(qCZ4EntityCpntMovableEntityUpdate, qIEntityCpnt, 263987999)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // made only by its settings
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCZ4EntityCpntMovableEntityUpdate(qCZ4EntityCpntMovableEntityUpdateSettings const& a_roSettings);

    // Translation, then the orientation looking along the at row with the up
    // row up (kept while either row is too short to give a direction).
    void PostUpdate(qSTime const& a_roTime) override;

    CSGMovable* GetMovable() const;   // null on an entity of another kind
};
