// The geometry (10, 2) and the skinned geometry (10, 3): one scene-library
// atomic with a shared material, a colour and the name of the model it was
// exported from, by which the host finds the converted model it draws
// instead. Nodes chain geometries through their own link. Every load and
// destruction is announced to the host.
#pragma once

#include <cstdint>
#include <string>

#include "Common/Resource/qResourceRef.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KNode.h"
#include "K/KModules/KGL/KInlineName.h"
#include "K/KModules/KGL/Main/IRendableObject.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "SceneLib/src/plcore/LwColor.h"

class CNode;
struct LpAtomic;
struct LpGeometry;
struct LpHAnimHierarchy;
struct LwSphere;

class CGeometry : public IRendableObject, public CSBaseNode<CGeometry*>
{
public:
    static constexpr unsigned c_uClassType = 10;
    static constexpr unsigned c_uClassID = 2;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr int c_iNameSize = 1024;  // a name and its terminator
    static constexpr uint32_t c_u32AlphaBit = 1u << 10;  // the colour's alpha is below 255 (one of the force bits)

    // Rendering-flag bits a geometry reads or writes (beside the accumulator index).
    enum ERenderingFlag : uint32_t
    {
        eFlagAccumulatorFixed = 1u << 5,
        eFlagBlendShift = 7,
        eFlagBlendMask = 3u << 7,
        eFlagTranslucent8 = 1u << 8,
        eFlagForceBlending = 3u << 10,
        eFlagSecondPair = 1u << 12,
        eFlagNoAtomic = 1u << 13,  // the file holds no atomic for this geometry
        eFlagConversionShift = 15,
        eFlagConversionMask = 3u << 15,
        eFlagAlternative = 1u << 17,
        eFlagWorldSphere = 1u << 18,  // the atomic's sphere is in world space already
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IRendableObject::IsKindOfClass(a_uIdent);
    }
    // The light set cleared, the host told, the atomic destroyed, the material forgotten.
    void Destroy() override;
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0 reads the geometry (0 on bad data); every type announces it.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType a_eType) override { return IRendableObject::PostLoad(a_eType); }
    unsigned GetSerializationFlags() const override { return 2; }

    // The material's per-frame update (once a render frame), the colour, the atomic.
    void Render(IKTime* a_pTime) override;
    // Blend mode and accumulator from the flags and the material's bits.
    void UpdateProperties() override;
    virtual void GetRenderingProperties(bool& a_rbTranslucent, unsigned char& a_rucAlpha, bool& a_rbAlphaTest,
                                        CMaterial::EBlendMode& a_reBlendMode);
    // Squared distance from the screen camera's frame to the world sphere's
    // centre, times the renderer's factor.
    void ComputeSortingCoef(ESortingOrder a_eOrder) override;
    // The atomic's world sphere brought up to date for the node; null without an atomic.
    virtual LwSphere const* GetWorldUpdatedBoundingSphere(CNode const* a_pNode);
    virtual void ComputeLocalBoundingSphere(CNode const* a_pNode);
    virtual LpGeometry* FindLpGeometry();

    bool UnlockGeometry();
    void SetBlendMode(CMaterial::EBlendMode a_eMode);  // UpdateProperties only when the mode changes
    // The colour's alpha; bit 0x400 of the flags says it is not opaque, and
    // the properties follow only when that bit changes.
    void SetAlpha(uint8_t a_u8Alpha);
    CMaterial::EBlendMode GetBlendMode() const { return CMaterial::EBlendMode((m_ui32RenderingFlags & eFlagBlendMask) >> eFlagBlendShift); }

    LpAtomic* m_pAtomic = nullptr;  // owned
    LwRGBA m_Color = {0, 0, 0, 0};
    CMaterial* m_pMaterial = nullptr;
    // Not in 1 KB buffers: a level makes its geometries in one array, and two
    // such buffers each made that array 2.3 KB a geometry to allocate and zero.
    // The name, nearly always a short path, stays in place; the second name,
    // nearly always empty, is a plain string.
    KInlineName m_sName;  // at most c_iNameSize - 1 characters
    int16_t m_i16NameLength = 0;
    std::string m_sSecondName;
    int16_t m_i16SecondNameLength = 0;
    int32_t m_i32Index = -1;
    CMatrix34 m_Matrix;
    uint32_t m_ui32NameId = 0;  // of the lower-cased name; 0 for an empty one
    qCResourceRef m_ModelRef;   // the converted model, filled by the host at load

protected:
    int LoadGeometry(IKFile* a_pFile);
    bool LoadAtomic(IKFile* a_pFile);
};

class CSkinGeometry : public CGeometry
{
public:
    static constexpr unsigned c_uClassID = 3;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CGeometry::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }

    // The hierarchy drives the atomic's skin; false without an atomic.
    bool AttachHierarchyToSkin(LpHAnimHierarchy* a_pHierarchy);
};
