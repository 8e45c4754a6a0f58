// A persistent holder of one virtual stick, shared by the stick's stored-form
// tests, its fuzz target and its seed writer. Each program registers it once
// with qIMPLEMENT_CLASS(qCInputTestStickHolder).
#pragma once

#include "Common/Input/qInputPad.h"
#include "Common/Serialization/qSerializer.h"

class qCInputTestStickHolder : public qISerializable
{
    qDECLARE_CLASS(qCInputTestStickHolder, qISerializable, 910100)
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override { return m_oStick.Serialize(a_roSerializer, "Stick"); }

    qCInputVirtualStickState m_oStick;
};
