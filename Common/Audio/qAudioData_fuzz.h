// The audio library's object-file fuzz target, its seed writer and its tests
// share this: an object storing fades as sound objects store them.
#pragma once

#include "Common/Audio/qSoundInstance.h"

class qCAudioDataFades : public qISerializable
{
    qDECLARE_CLASS(qCAudioDataFades, qISerializable, 920501)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override
    {
        return qSTSerialize<qCSoundFade>::Serialize(a_roSerializer, m_oFirst, "")
            && qSTSerialize<qCSoundFade>::Serialize(a_roSerializer, m_oSecond, "");
    }

    qCSoundFade m_oFirst;
    qCSoundFade m_oSecond;
};
