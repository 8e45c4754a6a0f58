// The material's file form, its back-pointer plug-in, its accessors and its
// texture-coordinate animation.
#include "K/KModules/KGL/Material/CMaterial.h"

#include <cmath>
#include <cstring>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CTexture.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "SceneLib/plugin/matfx/LpMatFX.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/world/LpGeometry.h"
#include "SceneLib/world/LpMaterial.h"

// Binds a KGL material to the material of the underlying scene library and animates its texture
// coordinates. Load resolves a geometry from the file, takes that geometry's first library
// material, stores itself in a plug-in slot there and then reads the data that depends on the
// effect type. The accessors forward to the library material, except for the refraction types,
// whose values live in m_Fx. TransformUVUpdate runs once the matrices exist and rewrites them in
// place, so the library sees the change through the pointers installed earlier.
// LpMaterialToKMaterialPluginAttach has to succeed before a Load, or GetKMaterial has no way back
// from a library material.
K_REGISTER_CLASS(CMaterial, 12, 175, 1);

// Slots 5 and 6 hold the same function and the other fourteen are null, the nine unlisted ones
// included, so an entry must be tested before it is called.
CMaterial::TUpdateFunc const CMaterial::m_sapFnMaterialUpdateFuncs[16] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, &CMaterial::TransformUVUpdate, &CMaterial::TransformUVUpdate};
// Read together with m_saeDstBlendFunction under the same index: entry 1, for example, pairs
// eFuncSrcAlpha with eFuncInvSrcAlpha. The index order matches the names in GetBlendModeName, so
// the three tables must change together.
int const CMaterial::m_saeSrcBlendFunction[4] = {eFuncOne, eFuncSrcAlpha, eFuncSrcAlpha, eFuncZero};
int const CMaterial::m_saeDstBlendFunction[4] = {eFuncZero, eFuncInvSrcAlpha, eFuncOne, eFuncInvSrcColor};
// Byte offset of the back-pointer inside a library material. 0xFFFFFFFF means no slot, and readers
// and writers must rule it out before using it as an offset.
LwUInt32 CMaterial::m_sui32RpToKMaterialPlugingOffset = 0xFFFFFFFF;

namespace
{
constexpr LwUInt32 c_uMaterialIdentityFlags = 0x20003;

// Returns a reference, so the same helper reads and writes the slot. It checks nothing: the
// pointer must be non-null and the offset one that the registration returned.
CMaterial*& MaterialSlot(void* a_pMaterial, LwInt32 a_iOffset)
{
    return *reinterpret_cast<CMaterial**>(static_cast<uint8_t*>(a_pMaterial) + a_iOffset);
}

// Starts the slot at null, so GetKMaterial answers null for a library material that no CMaterial
// has claimed.
void* MaterialPluginConstruct(void* a_pMaterial, LwInt32 a_iOffset, LwInt32)
{
    MaterialSlot(a_pMaterial, a_iOffset) = nullptr;
    return a_pMaterial;
}

// Copies the pointer alone: the copied library material names the same CMaterial as its source,
// and no reference is counted.
void* MaterialPluginCopy(void* a_pDst, void const* a_pSrc, LwInt32 a_iOffset, LwInt32)
{
    MaterialSlot(a_pDst, a_iOffset) = MaterialSlot(const_cast<void*>(a_pSrc), a_iOffset);
    return a_pDst;
}

// Into [-1, 1]: one is added while below -1 and taken away while above 1,
// counted at once so that a huge value cannot keep the loop going. A value
// that is no number (an overflowed speed) starts again from 0: kept, it would
// stay in the matrix frame after frame.
float MaterialWrap(float a_f)
{
    if (!std::isfinite(a_f))
    {
        return 0.0f;
    }
    if (a_f > 1.0f)
    {
        // Takes away the smallest whole number that brings the value to 1 or below: 2.5 gives 2.5
        // - ceil(1.5) = 0.5, and 3.0 gives 3.0 - 2 = 1.0.
        return a_f - std::ceil(a_f - 1.0f);
    }
    if (a_f < -1.0f)
    {
        // The mirror case: -2.5 gives -2.5 + ceil(1.5) = -0.5.
        return a_f + std::ceil(-1.0f - a_f);
    }
    return a_f;
}

// These two types keep their environment map inside the library effect, while the refraction types
// keep it in m_Fx. The environment accessors branch on this difference.
bool MaterialIsEnvMap(uint32_t a_u32Type)
{
    return a_u32Type == CMaterial::eFxEnvMap || a_u32Type == CMaterial::eFxBumpEnvMap;
}

// Only the refraction types own the refraction block: in the others its
// bytes are the transform records, and nothing would release a texture there.
bool MaterialHasRefraction(uint32_t a_u32Type)
{
    return a_u32Type == CMaterial::eFxRefraction || a_u32Type == CMaterial::eFxRefractionReflection;
}

// The old reference is dropped before the new one is taken, so the two textures must differ: with
// the same one, its last reference could go before AddRef runs. Both callers return early on an
// equal texture. A null texture just empties the holder.
void MaterialHoldTexture(CTexture*& a_rpHeld, CTexture* a_pTexture)
{
    if (a_rpHeld)
    {
        LwTextureDestroy(a_rpHeld);
    }
    a_rpHeld = a_pTexture ? CTexture::AddRef(a_pTexture) : nullptr;
}
}  // namespace

LwBool CMaterial::LpMaterialToKMaterialPluginAttach()
{
    // The eight bytes asked for hold one pointer. MaterialPluginConstruct is passed twice because
    // both callbacks need nothing more than a null slot.
    LwInt32 iOffset = LpMaterialRegisterPlugin(8, c_uPluginId, MaterialPluginConstruct, MaterialPluginConstruct,
                                               MaterialPluginCopy);
    // A refused registration answers -1: no slot.
    m_sui32RpToKMaterialPlugingOffset = iOffset > 0 ? LwUInt32(iOffset) : 0xFFFFFFFF;
    return iOffset > 0;
}

// Answers null for a null material, before the plug-in is attached, and for a material whose slot
// was not filled by Load or was cleared by Destroy.
CMaterial* CMaterial::GetKMaterial(LpMaterial const* a_pMaterial)
{
    if (!a_pMaterial || m_sui32RpToKMaterialPlugingOffset == 0xFFFFFFFF)
    {
        return nullptr;
    }
    return MaterialSlot(const_cast<LpMaterial*>(a_pMaterial), LwInt32(m_sui32RpToKMaterialPlugingOffset));
}

// Looks at material 0 alone, so further materials of the same geometry are not reached from here.
LpMaterial* CMaterial::FindLpMaterial(CGeometry* a_pGeometry)
{
    LpGeometry* pGeometry = a_pGeometry ? a_pGeometry->FindLpGeometry() : nullptr;
    return pGeometry ? LpGeometryGetMaterial(pGeometry, 0) : nullptr;
}

// Returns 0 when a read fails and 1 otherwise, also for the serialization types it skips. The
// order of the reads is the file format: geometry reference, flags, refraction values, then the
// transform records. After a failure, what was already taken stays held until Destroy.
int CMaterial::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Must come before the flags are read: DestroyFx uses the old type and eFlagForeignMatrices to
    // decide what it has to free.
    Destroy();  // a slot loaded again holds nothing of its last load
    CGeometry* pGeometry = nullptr;
    if (!KReadTypedReference(a_pFile, pGeometry, CGeometry::c_uIdent) || !KFileReadExact(a_pFile, &m_ui32Flags, 4))
    {
        return 0;
    }
    // Comes after Destroy has released any held texture and before new values are read. Fields
    // absent from the file, such as the sprite-sheet drift, therefore start at zero.
    ClearKMaterialFxPropeties();
    // A geometry without atomic leaves the material without a scene-library one.
    if ((m_pLpMaterial = FindLpMaterial(pGeometry)) != nullptr)
    {
        if (m_sui32RpToKMaterialPlugingOffset != 0xFFFFFFFF)
        {
            // Materials that load the same library material share one slot and the last one wins,
            // which is why Destroy checks the slot before clearing it.
            MaterialSlot(m_pLpMaterial, LwInt32(m_sui32RpToKMaterialPlugingOffset)) = this;
        }
        // This reference is given back by LpMaterialDestroy in Destroy.
        LpMaterialAddRef(m_pLpMaterial);
    }
    uint32_t const u32Type = GetFxType();
    // With foreign matrices the owner supplies them through the setters, so none are created here
    // and DestroyFx frees none.
    if (!(m_ui32Flags & eFlagForeignMatrices))
    {
        if (u32Type == eFxUVTransform || u32Type == eFxDualUVTransform)
        {
            m_apTransformMatrices[0] = CMatrix34::CreateMatrix();
        }
        if (u32Type == eFxDualUVTransform)
        {
            m_apTransformMatrices[1] = CMatrix34::CreateMatrix();
        }
        // Runs for the other effect types too; InstallTransformMatrices does nothing when the
        // library material has no UV-transform slot.
        InstallTransformMatrices();
    }
    if (u32Type == eFxRefraction || u32Type == eFxRefractionReflection)
    {
        if (!KFileReadExact(a_pFile, &m_Fx.m_Refraction.m_fCoefficient, 4))
        {
            return 0;
        }
    }
    if (u32Type == eFxRefractionReflection)
    {
        CTexture* pTexture = nullptr;
        if (!KFileReadExact(a_pFile, &m_Fx.m_Refraction.m_fShininess, 4) || a_pFile->ReadTexture(pTexture, true) == 0)
        {
            return 0;
        }
        // Stored only after a successful read, so a failed load leaves null here and DestroyFx has
        // no texture to release.
        m_Fx.m_Refraction.m_pEnvironmentTexture = pTexture;
    }
    if ((m_ui32Flags & eFlagPerFrameUpdate) && (u32Type == eFxUVTransform || u32Type == eFxDualUVTransform))
    {
        // The file stores the second pass before the first; swapping the two reads would exchange
        // their records.
        if (u32Type == eFxDualUVTransform && !LoadRecord(a_pFile, 1))
        {
            return 0;
        }
        return LoadRecord(a_pFile, 0) ? 1 : 0;
    }
    return 1;
}

// Reads field by field, so padding in the record does not matter. Scroll and rotate take 8 bytes,
// a sprite sheet 4 + 4 + 2 + 2 + 4 + 4 = 20, and a pass without animation takes none and still
// succeeds.
bool CMaterial::LoadRecord(IKFile* a_pFile, unsigned a_uPass)
{
    STransformRecord& r = m_Fx.m_aTransform[a_uPass];
    switch (GetAutoTransformType(a_uPass))
    {
    case eKindScroll:
    case eKindRotate: return KFileReadExact(a_pFile, &r.m_fSpeedU, 4) && KFileReadExact(a_pFile, &r.m_fSpeedV, 4);
    case eKindSpriteSheet:
        return KFileReadExact(a_pFile, &r.m_fSpeedU, 4) && KFileReadExact(a_pFile, &r.m_fSpeedV, 4) &&
               KFileReadExact(a_pFile, &r.m_u16Columns, 2) && KFileReadExact(a_pFile, &r.m_u16Rows, 2) &&
               KFileReadExact(a_pFile, &r.m_fPeriod, 4) && KFileReadExact(a_pFile, &r.m_fScale, 4);
    default: return true;
    }
}

void CMaterial::Destroy()
{
    // Needs m_pLpMaterial to detach the matrices, so it runs before that reference is released.
    DestroyFx();
    if (m_pLpMaterial)
    {
        // Geometries may keep the scene-library material: it no longer names this one.
        if (GetKMaterial(m_pLpMaterial) == this)
        {
            MaterialSlot(m_pLpMaterial, LwInt32(m_sui32RpToKMaterialPlugingOffset)) = nullptr;
        }
        LpMaterialDestroy(m_pLpMaterial);
        m_pLpMaterial = nullptr;
    }
}

// Relies on the type and flags still being those under which the resources were taken. Released
// pointers are set to null, so a second call finds nothing to free.
void CMaterial::DestroyFx()
{
    uint32_t const u32Type = GetFxType();
    if (MaterialHasRefraction(u32Type) && m_Fx.m_Refraction.m_pEnvironmentTexture)
    {
        LwTextureDestroy(m_Fx.m_Refraction.m_pEnvironmentTexture);
        m_Fx.m_Refraction.m_pEnvironmentTexture = nullptr;
    }
    if ((u32Type == eFxUVTransform || u32Type == eFxDualUVTransform) && !(m_ui32Flags & eFlagForeignMatrices))
    {
        // Out of the scene-library effect first: it must not keep freed matrices.
        LwMatrix* pBase = nullptr;
        LwMatrix* pDual = nullptr;
        // The library may by now hold matrices installed by someone else. They are taken out only
        // if at least one of the two is ours.
        if (m_pLpMaterial && LpMatFXMaterialGetUVTransformMatrices(m_pLpMaterial, &pBase, &pDual) &&
            (pBase == m_apTransformMatrices[0] || pBase == m_apTransformMatrices[1] ||
             pDual == m_apTransformMatrices[0] || pDual == m_apTransformMatrices[1]))
        {
            LpMatFXMaterialSetUVTransformMatrices(m_pLpMaterial, nullptr, nullptr);
        }
        for (CMatrix34*& pMatrix : m_apTransformMatrices)
        {
            if (pMatrix)
            {
                CMatrix34::DestroyMatrix(pMatrix);
                pMatrix = nullptr;
            }
        }
    }
}

void CMaterial::SetBaseTexture(CTexture* a_pTexture)
{
    if (m_pLpMaterial && LpMaterialGetTexture(m_pLpMaterial) != a_pTexture)
    {
        LpMaterialSetTexture(m_pLpMaterial, a_pTexture);
    }
}

CTexture* CMaterial::GetBaseTexture() const
{
    return m_pLpMaterial ? CTexture::Of(LpMaterialGetTexture(m_pLpMaterial)) : nullptr;
}

// The surface coefficients have no copy in this class. Without a library material the three
// getters answer 0 and the three setters drop the value.
float CMaterial::GetAmbientCoef() const
{
    return m_pLpMaterial ? m_pLpMaterial->surfaceProperties.ambient : 0.0f;
}

void CMaterial::SetAmbientCoef(float a_f)
{
    if (m_pLpMaterial)
    {
        m_pLpMaterial->surfaceProperties.ambient = a_f;
    }
}

float CMaterial::GetSpecularCoef() const
{
    return m_pLpMaterial ? m_pLpMaterial->surfaceProperties.specular : 0.0f;
}

void CMaterial::SetSpecularCoef(float a_f)
{
    if (m_pLpMaterial)
    {
        m_pLpMaterial->surfaceProperties.specular = a_f;
    }
}

float CMaterial::GetDiffuseCoef() const
{
    return m_pLpMaterial ? m_pLpMaterial->surfaceProperties.diffuse : 0.0f;
}

void CMaterial::SetDiffuseCoef(float a_f)
{
    if (m_pLpMaterial)
    {
        m_pLpMaterial->surfaceProperties.diffuse = a_f;
    }
}


// The texture comes from the library effect for the environment-map types and from m_Fx for the
// refraction types; other types have none. The setters compare against this result to skip
// needless work.
CTexture* CMaterial::GetSphericalEnvironmentMapTexture() const
{
    if (MaterialIsEnvMap(GetFxType()))
    {
        return m_pLpMaterial ? CTexture::Of(LpMatFXMaterialGetEnvMapTexture(m_pLpMaterial)) : nullptr;
    }
    return MaterialHasRefraction(GetFxType()) ? m_Fx.m_Refraction.m_pEnvironmentTexture : nullptr;
}

// When the texture is already the current one, the other arguments are not applied either; the
// single setters change those on their own. For the refraction types only the texture and
// shininess are kept, as their block is given no frame or alpha switch.
void CMaterial::SetupSphericalEnvironmentMap(CTexture* a_pTexture, LwFrame* a_pViewFrame, bool a_bUseFrameBufferAlpha,
                                             float a_fShininess)
{
    if (a_pTexture == GetSphericalEnvironmentMapTexture())
    {
        return;
    }
    if (MaterialIsEnvMap(GetFxType()))
    {
        // The effect refuses a null texture and a material without its slot.
        if (m_pLpMaterial && LpMatFXMaterialSetEnvMapTexture(m_pLpMaterial, a_pTexture))
        {
            LpMatFXMaterialSetEnvMapFrame(m_pLpMaterial, a_pViewFrame);
            LpMatFXMaterialSetEnvMapFrameBufferAlpha(m_pLpMaterial, a_bUseFrameBufferAlpha ? 1 : 0);
            LpMatFXMaterialSetEnvMapCoefficient(m_pLpMaterial, a_fShininess);
        }
        return;
    }
    if (!MaterialHasRefraction(GetFxType()))
    {
        return;
    }
    m_Fx.m_Refraction.m_fShininess = a_fShininess;
    // The texture held before is released, not lost.
    MaterialHoldTexture(m_Fx.m_Refraction.m_pEnvironmentTexture, a_pTexture);
}

// For the refraction types a null texture releases the held one and leaves none.
void CMaterial::SetSphericalEnvironmentMapTexture(CTexture* a_pTexture)
{
    if (a_pTexture == GetSphericalEnvironmentMapTexture())
    {
        return;
    }
    if (MaterialIsEnvMap(GetFxType()))
    {
        if (m_pLpMaterial)
        {
            LpMatFXMaterialSetEnvMapTexture(m_pLpMaterial, a_pTexture);
        }
        return;
    }
    if (MaterialHasRefraction(GetFxType()))
    {
        MaterialHoldTexture(m_Fx.m_Refraction.m_pEnvironmentTexture, a_pTexture);
    }
}

void CMaterial::SetSphericalEnvironmentMapViewFrame(LwFrame* a_pFrame)
{
    if (m_pLpMaterial && MaterialIsEnvMap(GetFxType()))
    {
        LpMatFXMaterialSetEnvMapFrame(m_pLpMaterial, a_pFrame);
    }
}

LwFrame* CMaterial::GetSphericalEnvironmentMapViewFrame() const
{
    return m_pLpMaterial && MaterialIsEnvMap(GetFxType()) ? LpMatFXMaterialGetEnvMapFrame(m_pLpMaterial) : nullptr;
}

void CMaterial::SetSphericalEnvironmentMapUseFrameBufferAlpha(bool a_bOn)
{
    if (m_pLpMaterial && MaterialIsEnvMap(GetFxType()))
    {
        LpMatFXMaterialSetEnvMapFrameBufferAlpha(m_pLpMaterial, a_bOn ? 1 : 0);
    }
}

bool CMaterial::GetSphericalEnvironmentMapUseFrameBufferAlpha() const
{
    return m_pLpMaterial && MaterialIsEnvMap(GetFxType()) && LpMatFXMaterialGetEnvMapFrameBufferAlpha(m_pLpMaterial);
}

// The refraction types store the value in m_Fx, so it is kept even without a library material; the
// environment-map types need one.
void CMaterial::SetSphericalEnvironmentMapShininess(float a_f)
{
    if (MaterialHasRefraction(GetFxType()))
    {
        m_Fx.m_Refraction.m_fShininess = a_f;
    }
    else if (m_pLpMaterial && MaterialIsEnvMap(GetFxType()))
    {
        LpMatFXMaterialSetEnvMapCoefficient(m_pLpMaterial, a_f);
    }
}

float CMaterial::GetSphericalEnvironmentMapShininess() const
{
    if (MaterialHasRefraction(GetFxType()))
    {
        return m_Fx.m_Refraction.m_fShininess;
    }
    return m_pLpMaterial && MaterialIsEnvMap(GetFxType()) ? LpMatFXMaterialGetEnvMapCoefficient(m_pLpMaterial) : 0.0f;
}

// Answers null unless the type has a bump map, so the setters below see any non-null texture as
// new on other types.
CTexture* CMaterial::GetBumpMapTexture() const
{
    uint32_t const u32Type = GetFxType();
    return m_pLpMaterial && (u32Type == eFxBumpMap || u32Type == eFxBumpEnvMap)
               ? CTexture::Of(LpMatFXMaterialGetBumpMapTexture(m_pLpMaterial))
               : nullptr;
}

void CMaterial::SetupBumpMap(CTexture* a_pTexture, LwFrame* a_pLightFrame, float a_fBumpiness)
{
    if (m_pLpMaterial && a_pTexture != GetBumpMapTexture())
    {
        LpMatFXMaterialSetupBumpMap(m_pLpMaterial, a_pTexture, a_pLightFrame, a_fBumpiness);
    }
}

void CMaterial::SetBumpMapTexture(CTexture* a_pTexture)
{
    if (m_pLpMaterial && a_pTexture != GetBumpMapTexture())
    {
        LpMatFXMaterialSetBumpMapTexture(m_pLpMaterial, a_pTexture);
    }
}

// This and the three methods after it test only for a library material, not for the effect type.
void CMaterial::SetBumpMapLightFrame(LwFrame* a_pFrame)
{
    if (m_pLpMaterial)
    {
        LpMatFXMaterialSetBumpMapFrame(m_pLpMaterial, a_pFrame);
    }
}

LwFrame* CMaterial::GetBumpMapLightFrame() const
{
    return m_pLpMaterial ? LpMatFXMaterialGetBumpMapFrame(m_pLpMaterial) : nullptr;
}

void CMaterial::SetBumpMapBumpiness(float a_f)
{
    if (m_pLpMaterial)
    {
        LpMatFXMaterialSetBumpMapCoefficient(m_pLpMaterial, a_f);
    }
}

float CMaterial::GetBumpMapBumpiness() const
{
    return m_pLpMaterial ? LpMatFXMaterialGetBumpMapCoefficient(m_pLpMaterial) : 0.0f;
}

// The second pass is the dual texture or the environment map, depending on the type. Plain
// eFxRefraction counts as having none here, even though GetSphericalEnvironmentMapTexture can
// return one for it.
CTexture* CMaterial::GetSecondPassTexture() const
{
    switch (GetFxType())
    {
    case eFxDualPass:
    case eFxDualUVTransform:
        return m_pLpMaterial ? CTexture::Of(LpMatFXMaterialGetDualTexture(m_pLpMaterial)) : nullptr;
    case eFxEnvMap:
    case eFxBumpEnvMap:
    case eFxRefractionReflection: return GetSphericalEnvironmentMapTexture();
    default: return nullptr;
    }
}

void CMaterial::SetSecondPassTexture(CTexture* a_pTexture)
{
    switch (GetFxType())
    {
    case eFxDualPass:
    case eFxDualUVTransform:
        if (m_pLpMaterial && a_pTexture != GetSecondPassTexture())
        {
            LpMatFXMaterialSetDualTexture(m_pLpMaterial, a_pTexture);
        }
        break;
    case eFxEnvMap:
    case eFxBumpEnvMap:
    case eFxRefractionReflection: SetSphericalEnvironmentMapTexture(a_pTexture); break;
    default: break;
    }
}

// The source factor is always eFuncSrcAlpha; only the destination tells additive from the rest,
// which all get eFuncInvSrcAlpha.
void CMaterial::SetDualPassBlendMode(EBlendMode a_eMode)
{
    if (m_pLpMaterial)
    {
        LpMatFXMaterialSetDualBlendModes(m_pLpMaterial, eFuncSrcAlpha,
                                         a_eMode == eBlendAdditive ? eFuncOne : eFuncInvSrcAlpha);
    }
}

// Works back from the factors: source eFuncSrcAlpha with eFuncInvSrcAlpha is alpha, with eFuncOne
// additive. Any other pair, or a failed query, is reported as opaque.
CMaterial::EBlendMode CMaterial::GetDualPassBlendMode() const
{
    LwInt32 iSrc = 0, iDst = 0;
    if (!m_pLpMaterial || !LpMatFXMaterialGetDualBlendModes(m_pLpMaterial, &iSrc, &iDst) || iSrc != eFuncSrcAlpha)
    {
        return eBlendOpaque;
    }
    return iDst == eFuncInvSrcAlpha ? eBlendAlpha : iDst == eFuncOne ? eBlendAdditive : eBlendOpaque;
}

// Overwrites the environment texture pointer without releasing it, so DestroyFx must have run
// first.
void CMaterial::ClearKMaterialFxPropeties()
{
    std::memset(&m_Fx, 0, sizeof m_Fx);
}

void CMaterial::GetDuallPassTransformMatrices(CMatrix34*& a_rpFirst, CMatrix34*& a_rpSecond) const
{
    a_rpFirst = m_apTransformMatrices[0];
    a_rpSecond = m_apTransformMatrices[1];
}

void CMaterial::InstallTransformMatrices()
{
    // The slot is checked first, so the setters can be called for any effect type; the pointers
    // are then kept in this class only.
    if (m_pLpMaterial && _lpMatFXMaterialFindSlot(m_pLpMaterial, MatFXEffectUVTransform))
    {
        LpMatFXMaterialSetUVTransformMatrices(m_pLpMaterial, m_apTransformMatrices[0], m_apTransformMatrices[1]);
    }
}

// Stores the pointer and does not free the previous matrix. Unless eFlagForeignMatrices is set,
// DestroyFx will pass the new one to CMatrix34::DestroyMatrix, so it must then come from
// CreateMatrix.
void CMaterial::SetFirstPassTransformMatrix(CMatrix34* a_pMatrix)
{
    m_apTransformMatrices[0] = a_pMatrix;
    // Only the dual type has a second pass; clearing it here keeps an old second matrix from being
    // installed along with the new first one.
    if (GetFxType() != eFxDualUVTransform)
    {
        m_apTransformMatrices[1] = nullptr;
    }
    InstallTransformMatrices();
}

void CMaterial::SetSecondPassTransformMatrix(CMatrix34* a_pMatrix)
{
    m_apTransformMatrices[1] = a_pMatrix;
    InstallTransformMatrices();
}

void CMaterial::SetDuallPassTransformMatrices(CMatrix34* a_pFirst, CMatrix34* a_pSecond)
{
    m_apTransformMatrices[0] = a_pFirst;
    m_apTransformMatrices[1] = a_pSecond;
    InstallTransformMatrices();
}

void CMaterial::ResetTransform(unsigned a_uPass)
{
    if (CMatrix34* pMatrix = GetTransformMatrix(a_uPass))
    {
        LwMatrixSetIdentity(pMatrix);
        // Written after LwMatrixSetIdentity so that the flags end at this value whatever that call
        // left in them.
        pMatrix->flags = c_uMaterialIdentityFlags;
    }
}

// The transform records share their storage with the refraction block, so this is meant for the
// UV-transform types. Choosing no animation leaves the record and the matrix as they are.
void CMaterial::SetAutoTransformType(unsigned a_uPass, uint32_t a_u32Kind)
{
    // Any pass number other than 0 means the second pass, which keeps both array accesses in
    // range.
    unsigned const uPass = a_uPass ? 1 : 0;
    unsigned const uShift = c_auPassShift[uPass];
    // Only the low two bits count, so 5 becomes 1 and 4 becomes 0; a larger value cannot spill
    // into neighbouring flags.
    uint32_t const u32Kind = a_u32Kind & 3;
    m_ui32Flags = (m_ui32Flags & ~(3u << uShift)) | u32Kind << uShift;
    if (u32Kind == eKindNone)
    {
        return;
    }
    m_ui32Flags &= ~(3u << (uShift + 2));  // animate U and V
    STransformRecord& r = m_Fx.m_aTransform[uPass];
    r.m_fSpeedU = 0.0f;
    r.m_fSpeedV = 0.0f;
    if (u32Kind == eKindSpriteSheet)
    {
        // One column and one row make a sheet whose only frame is 0, at offset 0 and scale 1.
        // Zeros would make UpdatePass skip the sheet altogether.
        r = STransformRecord{0.0f, 0.0f, 1, 1, 1.0f, 1.0f, 0.0f, 0.0f};
    }
}

// The index starts at 0, and a value outside 0 to 3 gives the fallback text. The strings are
// static and must not be freed.
char const* CMaterial::GetBlendModeName(int a_iMode)
{
    static char const* const s_apNames[4] = {"Opaque", "Alpha Blending", "Additive Blending",
                                             "Substractive Blending (non PS2)"};
    return a_iMode >= 0 && a_iMode < 4 ? s_apNames[a_iMode] : "Indisponible";
}

char const* CMaterial::GetBlendFonctionName(int a_iFunction)
{
    static char const* const s_apNames[11] = {"Zero",
                                              "One",
                                              "Couleur Source",
                                              "Couleur (1 - Source)",
                                              "Alpha Source",
                                              "Alpha (1 - Source)",
                                              "Alpha Destination",
                                              "Alpha (1 - Destination)",
                                              "Couleur Destination",
                                              "Couleur (1 - Destination)",
                                              "Alpha (Min (Source, Destination))"};
    // Unlike the blend modes, the functions count from 1: 1 gives "Zero", 11 gives the last entry,
    // and 0 gives the fallback.
    return a_iFunction >= 1 && a_iFunction <= 11 ? s_apNames[a_iFunction - 1] : "Indisponible";
}

void CMaterial::TransformUVUpdate(IKTime* a_pTime)
{
    // While the clock is not running the matrices stay untouched, so the animation freezes in
    // place.
    if (!a_pTime || a_pTime->GetState() != IKTime::eRunning)
    {
        return;
    }
    unsigned const uPasses = GetFxType() == eFxDualUVTransform ? 2 : 1;
    for (unsigned uPass = 0; uPass < uPasses; ++uPass)
    {
        // Both passes get the same game-clock values. Scroll, rotate and the sheet's drift advance
        // by the delta, while the sheet's frame is worked out from the total.
        UpdatePass(uPass, a_pTime->GetDelta(IKTime::eGame), a_pTime->GetTotal(IKTime::eGame));
    }
}

void CMaterial::UpdatePass(unsigned a_uPass, float a_fDelta, float a_fTotal)
{
    // A foreign matrix may not have been supplied yet, in which case the pass is skipped.
    CMatrix34* pMatrix = m_apTransformMatrices[a_uPass];
    if (!pMatrix)
    {
        return;
    }
    unsigned const uShift = c_auPassShift[a_uPass];
    bool const bAnimateU = (m_ui32Flags >> (uShift + 2)) & 1;
    bool const bAnimateV = (m_ui32Flags >> (uShift + 3)) & 1;
    STransformRecord& r = m_Fx.m_aTransform[a_uPass];
    switch (GetAutoTransformType(a_uPass))
    {
    case eKindScroll:
    {
        // The matrix itself holds the scroll state, so a position set from outside is where the
        // scroll continues. From 0.9 with speed 0.5 and delta 0.4 the sum is 1.1, which wraps to
        // about 0.1.
        float fU = pMatrix->pos.x, fV = pMatrix->pos.y;
        fU = bAnimateU ? MaterialWrap(fU + r.m_fSpeedU * a_fDelta) : fU;
        fV = bAnimateV ? MaterialWrap(fV + r.m_fSpeedV * a_fDelta) : fV;
        pMatrix->pos = {fU, fV, 0.0f};
        // ResetTransform sets this bit among the identity flags, and a matrix that has been moved
        // is no longer an identity.
        pMatrix->flags &= ~LwUInt32(0x20000);
        break;
    }
    case eKindRotate:
        if (bAnimateU)
        {
            // Each step turns the matrix as the previous frame left it, so the angle builds up. U
            // turns about x before V turns about y; since rotations do not commute, changing the
            // order changes the result.
            pMatrix->Rotate(CVector3(1.0f, 0.0f, 0.0f), r.m_fSpeedU * a_fDelta);
        }
        if (bAnimateV)
        {
            pMatrix->Rotate(CVector3(0.0f, 1.0f, 0.0f), r.m_fSpeedV * a_fDelta);
        }
        break;
    case eKindSpriteSheet:
    {
        // Two 16-bit counts can multiply to 65535 * 65535 = 4294836225, too large for a signed
        // 32-bit integer.
        int64_t const i64Columns = r.m_u16Columns, i64Rows = r.m_u16Rows;
        // Guards the modulo and the divisions below; the matrix keeps its last state.
        if (i64Columns == 0 || i64Rows == 0)
        {
            break;
        }
        // A period or a time that gives no phase in [0, 1) shows the first frame.
        double const dPeriod = r.m_fPeriod;
        // The fraction of the current period: total 5 with period 2 gives (5 - 2 * 2) / 2 = 0.5. A
        // zero period makes this not a number and a negative time makes it negative; the next line
        // turns both into 0.
        double dPhase = (a_fTotal - std::trunc(a_fTotal / dPeriod) * dPeriod) / dPeriod;
        dPhase = std::isfinite(dPhase) && dPhase > 0.0 ? dPhase : 0.0;
        // With 4 columns, 2 rows and phase 0.5 this is trunc(8 * 0.5) = frame 4.
        int64_t i64Frame = int64_t(std::trunc(double(i64Columns * i64Rows) * dPhase));
        // Rounding could bring the product up to the frame count, so the index is held at the last
        // frame.
        i64Frame = i64Frame < i64Columns * i64Rows ? i64Frame : i64Columns * i64Rows - 1;
        // Frames run along a row before moving to the next: frame 5 of a 4 by 2 sheet is column 1,
        // row 1, which gives U 0.25 and V 0.5.
        float fU = float(i64Frame % i64Columns) / float(i64Columns);
        float fV = float(i64Frame / i64Columns) / float(i64Rows);
        if (bAnimateU)
        {
            // The cell offset is rebuilt from the total time each frame, so the drift needs its
            // own accumulator; kept in the matrix position it would be lost.
            r.m_fDriftU += r.m_fSpeedU * a_fDelta;
            fU = MaterialWrap(fU + r.m_fDriftU);
        }
        if (bAnimateV)
        {
            r.m_fDriftV += r.m_fSpeedV * a_fDelta;
            fV = MaterialWrap(fV + r.m_fDriftV);
        }
        // The whole matrix is rewritten, so an earlier rotation or scale does not carry over, and
        // the flags are assigned rather than adjusted.
        pMatrix->right = {r.m_fScale, 0.0f, 0.0f};
        pMatrix->up = {0.0f, r.m_fScale, 0.0f};
        pMatrix->at = {0.0f, 0.0f, 0.0f};
        pMatrix->pos = {fU, fV, 0.0f};
        pMatrix->flags = 2;
        break;
    }
    default: break;
    }
}
