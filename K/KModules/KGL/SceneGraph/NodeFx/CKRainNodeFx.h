// The rain (11, 31): a curtain mesh of four faces kept above the camera (or
// on a position game code gives), its texture scrolling down; game code
// switches it on and lets it fade out row by row through the alpha of the
// mesh's pre-light colours. It owns no mirror entity.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

class CTexture;
struct CMatrix34;
struct LpGeometry;

class CKRainNodeFx : public INodeFx
{
public:
    static constexpr unsigned c_uIdent = KMakeIdent(11, 31);
    static constexpr uint32_t c_u32RowCount = 6;
    static constexpr uint8_t c_u8FadeStep = 5;

    enum ERainFlag : uint32_t
    {
        eRainActive = 0x1,
        eRainFollow = 0x2,
        eRainDisappearing = 0x8,
    };
    enum EFace : uint32_t
    {
        eFace0,
        eFace1,
        eFace2,
        eFace3,
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || INodeFx::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 31; }
    void Destroy() override { CNode::Destroy(); }
    int RecursiveRegistration(ESerializationType a_eType) override { return CNode::RecursiveRegistration(a_eType); }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;  // type 0 only
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // type 0 only: nothing read otherwise
    // The node's, then the first-pass texture matrix of the first geometry's material.
    int PostLoad(ESerializationType a_eType) override;
    void UpdateAndExtract(IAccumulator** a_ppAccumulators, IKTime* a_pTime) override;

    // One fading step; false once the last face is transparent (the rain is
    // then off and its alphas restored).
    bool UpdateDisappear();
    void RestoreAlpha();
    void SetFaceOn(EFace a_eFace);
    void SetFaceOff(EFace a_eFace);

    CTexture* m_pTexture = nullptr;
    float m_fUOffset = 0.0f;
    float m_fVOffset = 0.0f;
    float m_fScrollSpeed = 0.0f;
    CVector3 m_vSavedPosition;
    CMatrix34* m_pTextureMatrix = nullptr;  // the material's
    uint32_t m_ui32StateWord = 0;
    uint32_t m_ui32RainFlags = 0;
    float m_fHeight = 0.0f;
    CVector3 const* m_pFollowPosition = nullptr;
    uint8_t m_au8RowAlphas[c_u32RowCount] = {255, 255, 255, 255, 255, 255};
    int8_t m_i8LastRow = 0;
    uint8_t m_ui8LastColumn = 0;

private:
    // The alpha bytes of face a_uFace's vertices from a_uStart, row a_uRow,
    // clipped to the mesh; null without pre-light colours.
    uint8_t* RowAlpha(LpGeometry* a_pGeometry, uint32_t a_uStart, uint32_t a_uRow, uint32_t& a_ruCount) const;
    LpGeometry* LockedColors();  // the first geometry locked for its pre-light colours
    void SetFaceAlpha(uint32_t a_uStart, uint8_t a_u8Alpha);
};
