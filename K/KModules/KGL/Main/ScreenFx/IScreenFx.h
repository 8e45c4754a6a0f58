// The base of the screen effects (13, 43): renderable objects the level lists
// whose update stops while the renderer's 3D pass is suspended. Abstract.
#pragma once

#include "K/KModules/KGL/Main/IRendableObject.h"

class IScreenFx : public IRendableObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 43);
    static constexpr uint32_t c_u32Active = 0x80;  // rendering-flags bit 7

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IRendableObject::IsKindOfClass(a_uIdent);
    }
    bool CanBeUpdated() override;  // not while the renderer's 3D pass is suspended
    virtual void Clear() {}

    bool IsActive() const { return (m_ui32RenderingFlags & c_u32Active) != 0; }
    void SetActive(bool a_bOn)
    {
        m_ui32RenderingFlags = a_bOn ? (m_ui32RenderingFlags | c_u32Active) : (m_ui32RenderingFlags & ~c_u32Active);
    }
};
