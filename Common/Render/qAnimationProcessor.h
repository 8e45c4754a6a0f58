// The animation processor interface: an abstract reflected class for tools
// that rework an animation's tracks. The engine ships no kind.
#pragma once

#include "Common/Reflection/qRegisterClass.h"

class qCAnimation;

class qIAnimationProcessor
{
    qDECLARE_VIRTUAL_CLASS(qIAnimationProcessor, qCNullClass, 214316472)
    static void StaticConstructor(qCMetaClass&) {}
    virtual unsigned int GetClassId() const { return c_uClassId; }

public:
    virtual ~qIAnimationProcessor() = default;
    // False when the animation was left as it was.
    virtual bool Process(qCAnimation& a_roAnimation) = 0;
};
