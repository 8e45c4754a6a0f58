// Test objects for editing and storing lines and ramps in a level: a placed
// object with a world-space line, and two immaterial objects each with a
// ramp reached both as an attribute and through a property. They do nothing
// in play.
#pragma once

#include "Common/Game/qPositionedGo.h"
#include "Common/Math/qLine3d.h"
#include "Common/Math/qRamp.h"

class qCLine3dTestGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCLine3dTestGo, qCPosRotGo, 952)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCLine3dTestGo();                               // a circle of radius 1 through 10 points, open
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;     // the placed part, then the line

    qCLine3d m_oWorldLine;
};

// The ramp kinds' shared shape: the object part, then the ramp.
template <class R>
class qCTRampTestGo : public qIImmaterialGo
{
public:
    R const& GetRamp() const { return m_oRamp; }
    void SetRamp(R const& a_roRamp) { m_oRamp = a_roRamp; }     // settings and keys
    bool Serialize(qISerializer& a_roSerializer) override
    {
        return qCGameObject::Serialize(a_roSerializer) && m_oRamp.Serialize(a_roSerializer, "");
    }

    R m_oRamp;
};

class qCColorRampTestGo : public qCTRampTestGo<qCColorRamp>
{
    qDECLARE_CLASS(qCColorRampTestGo, qIImmaterialGo, 954)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCColorRampTestGo();                            // dark blue at 0, orange at 1
    unsigned int GetClassId() const override { return c_uClassId; }
};

class qCFloatRampTestGo : public qCTRampTestGo<qCFloatRamp>
{
    qDECLARE_CLASS(qCFloatRampTestGo, qIImmaterialGo, 957)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qCFloatRampTestGo();                            // 0.2 at 0, 0.9 at 1
    unsigned int GetClassId() const override { return c_uClassId; }
};
