// The Flash manager (13, 28) as the renderer and the graphics module see it:
// made, started and ended with the renderer and stopped with the module. Its
// interfaces come later; the class is not registered yet.
#pragma once

#include "K/KCore/IKBaseClass.h"

class CKUErrorReporting;
class IKTime;

class CKFlashManager : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 28);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 13; }
    unsigned GetClassID() const override { return 28; }

    virtual void InitializeManager() {}
    virtual void DestroyManager() {}
    virtual void Stop() {}
    // What the 2D manager hands on each frame and on screen or language changes.
    virtual void PreUpdate(IKTime*) {}
    virtual void Update(IKTime*) {}
    virtual void Render(IKTime*) {}
    virtual void RefreshSize() {}
    virtual void RefreshAllTexts() {}
    virtual void UpdateLocalizedData(bool, CKUErrorReporting*) {}
};
