// The material (12, 175): one scene-library material taken from a geometry,
// with a flags word for blending and effects, and texture-coordinate
// animation (scroll, rotate, sprite sheet) run at most once a render frame
// however many geometries share it. Every scene-library material carries a
// back pointer to its material through the plug-in attached at start-up.
// The material keeps the transform matrices it made (or was given) and
// installs them in the scene-library effect; the file never names them.
#pragma once

#include <cstdint>

#include "K/KBasic/CMatrix34.h"
#include "K/KCore/IKBaseClass.h"
#include "SceneLib/src/plcore/LwTypes.h"

class CGeometry;
class CTexture;
class IKTime;
struct LpMaterial;
struct LwFrame;

class CMaterial : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 175;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);
    static constexpr LwUInt32 c_uPluginId = 0x10000;

    enum EBlendMode : int
    {
        eBlendOpaque = 0,
        eBlendAlpha = 1,
        eBlendAdditive = 2,
        eBlendSubstractive = 3,
    };
    // The scene library's blend functions (1 zero ... 11 source alpha saturated).
    enum EBlendFunction : int
    {
        eFuncZero = 1,
        eFuncOne = 2,
        eFuncSrcColor = 3,
        eFuncInvSrcColor = 4,
        eFuncSrcAlpha = 5,
        eFuncInvSrcAlpha = 6,
    };
    enum EMaterialFxType : int
    {
        eFxNone = 0,
        eFxBumpMap = 1,
        eFxEnvMap = 2,
        eFxBumpEnvMap = 3,
        eFxDualPass = 4,
        eFxUVTransform = 5,
        eFxDualUVTransform = 6,
        eFxRefraction = 7,
        eFxRefractionReflection = 8,
    };
    enum EFlag : uint32_t
    {
        eFlagBlending = 1u << 0,
        eFlagTranslucent = 1u << 1,
        eFlagForeignMatrices = 1u << 2,  // Load makes no transform matrix and Destroy frees none
        eFlagFxShift = 3,
        eFlagFxMask = 0xFu << 3,
        eFlagPerFrameUpdate = 1u << 8,
    };
    // Per pass: the kind (2 bits) then animate-U and animate-V.
    static constexpr unsigned c_auPassShift[2] = {9, 13};
    enum ETransformKind : uint32_t
    {
        eKindScroll = 0,
        eKindRotate = 1,
        eKindSpriteSheet = 2,
        eKindNone = 3,
    };

    // One pass's texture-coordinate animation (28 bytes).
    struct STransformRecord
    {
        float m_fSpeedU;  // units (or degrees for rotation) per second
        float m_fSpeedV;
        uint16_t m_u16Columns;
        uint16_t m_u16Rows;
        float m_fPeriod;  // seconds per sheet
        float m_fScale;
        float m_fDriftU;
        float m_fDriftV;
    };
    struct SRefraction
    {
        float m_fCoefficient;
        float m_fShininess;
        CTexture* m_pEnvironmentTexture;  // one reference held
    };
    union UFxProperties
    {
        STransformRecord m_aTransform[2];  // pass 0 first
        SRefraction m_Refraction;
        uint8_t m_au8Bytes[56];
    };
    static_assert(sizeof(STransformRecord) == 28, "a transform record is 28 bytes");
    static_assert(sizeof(UFxProperties) == 56, "the effect properties are 56 bytes");

    using TUpdateFunc = void (CMaterial::*)(IKTime*);
    static TUpdateFunc const m_sapFnMaterialUpdateFuncs[16];  // by effect type
    static int const m_saeSrcBlendFunction[4];
    static int const m_saeDstBlendFunction[4];
    static LwUInt32 m_sui32RpToKMaterialPlugingOffset;  // 0xFFFFFFFF until attached

    CMaterial() { ClearKMaterialFxPropeties(); }

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the effect's holdings, then the scene-library material
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;  // type 0; 0 on bad data
    unsigned GetSerializationFlags() const override { return 2; }

    void DestroyFx();
    static LpMaterial* FindLpMaterial(CGeometry* a_pGeometry);  // its first material, or null
    // The back-pointer plug-in (8 bytes, id 0x10000); true once registered.
    static LwBool LpMaterialToKMaterialPluginAttach();
    static CMaterial* GetKMaterial(LpMaterial const* a_pMaterial);  // null before the plug-in or for none

    uint32_t GetFxType() const { return (m_ui32Flags & eFlagFxMask) >> eFlagFxShift; }

    // The scene-library material's texture and surface; nothing without one.
    void SetBaseTexture(CTexture* a_pTexture);
    CTexture* GetBaseTexture() const;
    float GetAmbientCoef() const;
    void SetAmbientCoef(float a_f);
    float GetSpecularCoef() const;
    void SetSpecularCoef(float a_f);
    float GetDiffuseCoef() const;
    void SetDiffuseCoef(float a_f);

    // Spherical environment map: the scene-library effect for types 2 and 3,
    // the refraction block for types 7 and 8 (one texture reference held
    // there); nothing for the other types, whose effect bytes are not it.
    CTexture* GetSphericalEnvironmentMapTexture() const;
    // Nothing when the texture is the current one.
    void SetupSphericalEnvironmentMap(CTexture* a_pTexture, LwFrame* a_pViewFrame, bool a_bUseFrameBufferAlpha,
                                      float a_fShininess);
    void SetSphericalEnvironmentMapTexture(CTexture* a_pTexture);  // unchanged: nothing
    void SetSphericalEnvironmentMapViewFrame(LwFrame* a_pFrame);   // types 2 and 3 only
    LwFrame* GetSphericalEnvironmentMapViewFrame() const;          // null outside types 2 and 3
    void SetSphericalEnvironmentMapUseFrameBufferAlpha(bool a_bOn);
    bool GetSphericalEnvironmentMapUseFrameBufferAlpha() const;  // false outside types 2 and 3
    void SetSphericalEnvironmentMapShininess(float a_f);
    float GetSphericalEnvironmentMapShininess() const;
    void SetRefractionCoefficient(float a_f) { m_Fx.m_Refraction.m_fCoefficient = a_f; }
    float GetRefractionCoefficient() const { return m_Fx.m_Refraction.m_fCoefficient; }
    void ClearKMaterialFxPropeties();

    // Bump map: the scene-library effect (texture getter: types 1 and 3 only).
    CTexture* GetBumpMapTexture() const;
    void SetupBumpMap(CTexture* a_pTexture, LwFrame* a_pLightFrame, float a_fBumpiness);  // same texture: nothing
    void SetBumpMapTexture(CTexture* a_pTexture);                                          // same texture: nothing
    void SetBumpMapLightFrame(LwFrame* a_pFrame);
    LwFrame* GetBumpMapLightFrame() const;
    void SetBumpMapBumpiness(float a_f);
    float GetBumpMapBumpiness() const;

    // Second pass: the dual texture for types 4 and 6, the environment
    // texture for types 2, 3 and 8, none otherwise.
    CTexture* GetSecondPassTexture() const;
    void SetSecondPassTexture(CTexture* a_pTexture);
    void SetDualPassBlendMode(EBlendMode a_eMode);  // 2: (source alpha, one); else (source alpha, 1 - source alpha)
    EBlendMode GetDualPassBlendMode() const;        // 1, 2, or 0 for any other pair

    // The transform matrices this material uses, installed in the
    // scene-library effect whenever it has a texture-coordinate slot.
    CMatrix34* GetFirstPassTransformMatrix() const { return m_apTransformMatrices[0]; }
    CMatrix34* GetSecondPassTransformMatrix() const { return m_apTransformMatrices[1]; }
    CMatrix34* GetTransformMatrix(unsigned a_uIndex) const { return a_uIndex ? m_apTransformMatrices[1] : m_apTransformMatrices[0]; }
    void GetDuallPassTransformMatrices(CMatrix34*& a_rpFirst, CMatrix34*& a_rpSecond) const;
    void SetFirstPassTransformMatrix(CMatrix34* a_pMatrix);  // the second kept for type 6 only
    void SetInternalFirstPassTransformMatrix(CMatrix34* a_pMatrix) { SetFirstPassTransformMatrix(a_pMatrix); }
    void SetSecondPassTransformMatrix(CMatrix34* a_pMatrix);  // the first kept
    void SetInternalSecondPassTransformMatrix(CMatrix34* a_pMatrix) { SetSecondPassTransformMatrix(a_pMatrix); }
    void SetDuallPassTransformMatrices(CMatrix34* a_pFirst, CMatrix34* a_pSecond);
    void SetInternalDuallPassTransformMatrices(CMatrix34* a_pFirst, CMatrix34* a_pSecond)
    {
        SetDuallPassTransformMatrices(a_pFirst, a_pSecond);
    }
    void ResetTransform(unsigned a_uPass);  // that pass's matrix to the identity
    // The pass's kind bits; kinds 0-2 reset the record's animation (see the .cpp).
    void SetAutoTransformType(unsigned a_uPass, uint32_t a_u32Kind);
    uint32_t GetAutoTransformType(unsigned a_uPass) const { return (m_ui32Flags >> c_auPassShift[a_uPass & 1]) & 3; }

    static char const* GetBlendModeName(int a_iMode);          // "Indisponible" outside 0-3
    static char const* GetBlendFonctionName(int a_iFunction);  // "Indisponible" outside 1-11
    static bool DoesMaterialFxNeedsNormals(int a_iType) { return a_iType == 2 || a_iType == 3 || a_iType == 7 || a_iType == 8; }
    static bool DoesMaterialFxNeedsTwoTextureSets(int) { return false; }

    // Types 5 and 6: each pass's matrix follows its record; nothing while the time does not run.
    void TransformUVUpdate(IKTime* a_pTime);

    LpMaterial* m_pLpMaterial = nullptr;  // one reference held
    uint32_t m_ui32Flags = 0;
    uint16_t m_ui16LastUpdatedFrame = 0;
    UFxProperties m_Fx;
    CMatrix34* m_apTransformMatrices[2] = {nullptr, nullptr};  // passes 0 and 1

private:
    void InstallTransformMatrices();  // into the scene-library effect, when it has the slot
    bool LoadRecord(IKFile* a_pFile, unsigned a_uPass);
    void UpdatePass(unsigned a_uPass, float a_fDelta, float a_fTotal);
};
