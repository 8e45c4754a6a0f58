// The spawn manager (13, 46) as the graphics module sees it: made, started
// and ended with the renderer, and told of starts, stops and sector changes.
// Its pools come later; the class is not registered yet.
#pragma once

#include "K/KModules/KGL/Main/IRendableObject.h"

class CSpawnManager : public IRendableObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 46);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IRendableObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 46; }
    unsigned GetSerializationFlags() const override { return 0; }
    void Render(IKTime*) override {}

    virtual void InitializeManager() {}
    virtual void DestroyManager() {}
    virtual void Start() {}
    virtual void Stop() {}
    virtual void PreSectorLoaded(int) {}
    virtual void PostSectorUnload(int) {}
};
