// A holder of a sprite-animation map as its owners store it (embedded in an
// object of the file), shared by the render data fuzz target and its seed
// writer. Each program registers it once with
// qIMPLEMENT_CLASS(qCSpriteMapTestHolder).
#pragma once

#include "Common/Render/qSpriteSheet.h"

class qCSpriteMapTestHolder : public qISerializable
{
    qDECLARE_CLASS(qCSpriteMapTestHolder, qISerializable, 910996)
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& s) override { return qISerializable::Serialize(s) && m_oMap.Serialize(s); }

    qCTMapStorage<qCTString<char>, qCSpriteAnimDef> m_oMap;
};
