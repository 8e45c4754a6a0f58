// The background manager (13, 26): one background record per sector number
// (a sky or distant scenery subtree), re-placed and re-scaled each frame so
// that every loaded sector's background follows the camera at the far clip;
// and the renderer's fog switches for the background and 3D passes.
#pragma once

#include <cstdint>

#include "K/KModules/KGL/Main/IRendableObject.h"

class CSGMovable;

struct CBackgroundData
{
    CSGMovable* m_pRootNode = nullptr;
    float m_fParallax = 1.0f;  // 1: fixed in the world at reference scale; 0: moves with the camera
    float m_fReferenceDistance = 10000.0f;  // the far clip at which the scale is 1
    uint32_t m_ui32RenderType = 0;          // 1: no fog
    float m_afFogQuad[2] = {0.33f, 0.0f};   // only the fog quad's drawing reads them

    int Load(IKFile* a_pFile, ESerializationType a_eType);  // 0 when short or the root is not a node
    int Save(IKFile* a_pFile, ESerializationType a_eType) const;
};

// Draws backgrounds at all; false hides them every frame.
extern bool g_bEnableDrawBackground;

class CBackgroundManager : public IRendableObject
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(13, 26);

    CBackgroundManager() = default;
    ~CBackgroundManager() override { FreeRecords(); }
    CBackgroundManager(CBackgroundManager const&) = delete;
    CBackgroundManager& operator=(CBackgroundManager const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IRendableObject::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the base's, then every record; current index 0
    unsigned GetClassID() const override { return 26; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // itself, for level data only; 1
    int Save(IKFile*, ESerializationType) override { return 1; }
    // The renderable part; type 0: u8 count, the records, the two fog bytes.
    // A failure keeps the records there were.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    unsigned GetSerializationFlags() const override { return 0; }
    void PreUpdate(IKTime* a_pTime) override { UpdateBackgroundPosition(a_pTime); }
    bool CanBeUpdated() override;  // not while the renderer's 3D pass is suspended
    void Render(IKTime*) override {}

    virtual void InitializeManager();
    virtual void HideAllRootNode();
    virtual bool GetUseFogForRender() const;  // false without a current record or for render type 1

    void UpdateBackgroundPosition(IKTime* a_pTime);  // loaded sectors, last loaded first
    void UpdateBackgroundRootNode(CBackgroundData* a_pData, bool a_bVisible);
    CBackgroundData* GetRootData(unsigned a_uIndex) const
    {
        return a_uIndex < m_u8NbRecords && m_ppRecords ? m_ppRecords[a_uIndex] : nullptr;
    }
    CBackgroundData* GetCurrentRootData() const { return GetRootData(m_u8CurrentIndex); }
    CBackgroundData* GetCommunRootData() const { return GetRootData(0); }
    CSGMovable* GetRootNode(unsigned a_uIndex) const
    {
        CBackgroundData* p = GetRootData(a_uIndex);
        return p ? p->m_pRootNode : nullptr;
    }
    CSGMovable* GetCurrentRootNode() const { return m_u8CurrentIndex ? GetRootNode(m_u8CurrentIndex) : nullptr; }
    CBackgroundData** GetBackgroundArray(unsigned& a_ruCount) const
    {
        a_ruCount = m_u8NbRecords;
        return m_ppRecords;
    }
    uint32_t GetRenderType() const
    {
        CBackgroundData* p = GetCurrentRootData();
        return p ? p->m_ui32RenderType : 0;
    }
    float GetCurrentScale() const;  // far clip / reference distance; -1 without a current record

    CBackgroundData** m_ppRecords = nullptr;  // malloc'd, by sector number
    uint8_t m_u8NbRecords = 0;
    uint8_t m_u8CurrentIndex = 0;
    uint8_t m_u8FogInBackgroundPass = 1;
    uint8_t m_u8FogIn3DPass = 0;  // the renderer's fog flag in the 3D pass

private:
    void FreeRecords();
};
