// The background manager (13, 26) as the renderer sees it: made and started
// with the renderer, asked for its fog switches each frame, and told to hide
// every background after a level load. Its backgrounds come later; the class
// is not registered yet, so the renderer has no background manager.
#pragma once

#include <cstdint>

#include "K/KModules/KGL/Main/IRendableObject.h"

class CBackgroundManager : public IRendableObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 26);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IRendableObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 26; }
    unsigned GetSerializationFlags() const override { return 0; }
    void Render(IKTime*) override {}

    virtual void InitializeManager() {}
    virtual void HideAllRootNode() {}
    virtual bool GetUseFogForRender() const { return m_u8FogInBackgroundPass != 0; }

    uint8_t m_u8FogInBackgroundPass = 1;
    uint8_t m_u8FogIn3DPass = 0;  // the renderer's fog flag in the 3D pass
};
