// The 2D manager (13, 16) as the renderer and the graphics module see it:
// made, started and ended with the renderer, its screen brought up to date
// before the 2D pass, its camera changed with the display, and its nodes
// reached for text refreshes. Its scenes come later; not registered yet.
#pragma once

#include <cstdint>

#include "K/KModules/KGL/Main/IRendableObject.h"

class CKUErrorReporting;
struct LwCamera;

class CManager2d : public IRendableObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 16);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IRendableObject::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 16; }
    unsigned GetSerializationFlags() const override { return 0; }
    void Render(IKTime*) override {}

    virtual void InitializeManager() {}
    virtual void DestroyManager() {}
    virtual bool UpdateScreen() { return false; }
    virtual bool ChangeCam(LwCamera*) { return false; }
    virtual void RecursiveNodeReach(uint8_t, void*) {}
    virtual void UpdateLocalizedData(bool, CKUErrorReporting*) {}
    virtual void DestroyLocalizedData() {}
    virtual IKSerializable* GetMenuManager() const { return nullptr; }  // (13, 17)
};
