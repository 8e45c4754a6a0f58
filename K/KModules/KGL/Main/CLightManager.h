// The light manager (13, 36) and light sets (13, 37) as the renderer sees
// them: made, started and ended with the renderer, listed among its
// renderable objects. Their lights come with the scene lights; the classes
// are not registered yet, so the renderer has no light manager.
#pragma once

#include "K/KModules/KGL/Main/IRendableObject.h"

class CLightSet : public IKSerializable
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 37);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 13; }
    unsigned GetClassID() const override { return 37; }
};

class CLightManager : public IRendableObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 36);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IRendableObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 36; }
    unsigned GetSerializationFlags() const override { return 0; }
    void Render(IKTime*) override {}

    virtual void InitializeManager() {}
    virtual void DestroyManager() {}
};
