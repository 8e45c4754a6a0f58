// Light sets: their file form and the per-frame sum of the scene lights that
// reach their box, occlusion level by occlusion level.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KModules/KGL/Main/CLightManager.h"
#include "K/KModules/KGL/Main/CScreen.h"
#include "K/KModules/KGL/SceneGraph/CLightComponent.h"
#include "K/KModules/KGL/SceneGraph/CSGLight.h"

K_REGISTER_CLASS(CLightSet, 13, 37, 1);

namespace lightset
{
// Occlusion levels beyond this are not accumulated: the level comes from data
// and each level costs two lists.
constexpr uint32_t c_u32MaxLevels = 256;

// Resizes both lists of a level and leaves its count alone. The capacity is raised only after both
// calls have succeeded, so after a failure it still describes a size that both lists have. An
// entry of all zeros works too, since realloc on null allocates.
bool GrowLevel(CLightSet::SLevel& a_rLevel, uint32_t a_u32Capacity)
{
    float* pRatios = static_cast<float*>(std::realloc(a_rLevel.m_pRatios, a_u32Capacity * sizeof(float)));
    if (!pRatios)
    {
        return false;
    }
    // Stored at once, before the second list is tried: realloc may have moved the block, and the
    // old pointer is no longer valid.
    a_rLevel.m_pRatios = pRatios;
    auto** ppLights =
        static_cast<CSGLight const**>(std::realloc(a_rLevel.m_ppLights, a_u32Capacity * sizeof(CSGLight const*)));
    if (!ppLights)
    {
        return false;
    }
    a_rLevel.m_ppLights = ppLights;
    a_rLevel.m_u32Capacity = a_u32Capacity;
    return true;
}

// Resetting the entry leaves null pointers and zero capacity, so it can be freed again or grown
// from scratch.
void FreeLevel(CLightSet::SLevel& a_rLevel)
{
    std::free(a_rLevel.m_pRatios);
    std::free(a_rLevel.m_ppLights);
    a_rLevel = {};
}

// Keeps the size and drops the position: 1 to 3 on an axis becomes -1 to 1. MoveBox can then put
// the box around whatever it follows.
void Recentre(CBBox& a_rBox)
{
    CVector3 const vHalf((a_rBox.m_vMax.x - a_rBox.m_vMin.x) * 0.5f, (a_rBox.m_vMax.y - a_rBox.m_vMin.y) * 0.5f,
                         (a_rBox.m_vMax.z - a_rBox.m_vMin.z) * 0.5f);
    a_rBox.m_vMax = vHalf;
    a_rBox.m_vMin = CVector3(-vHalf.x, -vHalf.y, -vHalf.z);
}

// Only shifts the corners. Rotation and scale of the followed object are not applied, so the box
// stays axis-aligned and keeps its size.
void MoveBox(CBBox& a_rOut, CBBox const& a_Local, LwV3d const& a_vBy)
{
    a_rOut.m_vMax = CVector3(a_Local.m_vMax.x + a_vBy.x, a_Local.m_vMax.y + a_vBy.y, a_Local.m_vMax.z + a_vBy.z);
    a_rOut.m_vMin = CVector3(a_Local.m_vMin.x + a_vBy.x, a_Local.m_vMin.y + a_vBy.y, a_Local.m_vMin.z + a_vBy.z);
}

// Takes the length spanned by both intervals and subtracts what sticks out at either end. For 0 to
// 2 and 1 to 3 that is 3 - 1 - 1 = 1. Intervals that lie apart give a negative value (0 to 1 and 2
// to 3: 3 - 2 - 2 = -1), and two negative axes would multiply to a positive product, so the caller
// must test for overlap first.
float AxisOverlap(float a_fMaxA, float a_fMinA, float a_fMaxB, float a_fMinB)
{
    return (std::fmax(a_fMaxA, a_fMaxB) - std::fmin(a_fMinA, a_fMinB)) - std::fabs(a_fMinA - a_fMinB) -
           std::fabs(a_fMaxA - a_fMaxB);
}

// Directions go to zero rather than to a default because Update adds on top of them. Empty
// component slots are skipped.
void Blacken(CLightComponent* const* a_ppComponents)
{
    for (uint32_t i = 0; i < CLightSet::c_u32Components; ++i)
    {
        if (CLightComponent* p = a_ppComponents[i])
        {
            p->m_Color = g_opacBlack;
            p->m_vDirection = CVector3(0.0f, 0.0f, 0.0f);
        }
    }
}
}  // namespace lightset

// Only the level lists belong to the set; the components and the followed leaf are left alone.
CLightSet::~CLightSet()
{
    FreeLevels();
}

void CLightSet::FreeLevels()
{
    for (uint32_t i = 0; i < m_u32NbLevels; ++i)
    {
        lightset::FreeLevel(m_pLevels[i]);
    }
    std::free(m_pLevels);
    m_pLevels = nullptr;
    m_u32NbLevels = 0;
}

// Clears the counts and keeps the memory, so the lists need not be allocated again every frame.
// The number asked for may exceed the levels there are.
void CLightSet::EmptyLevels(uint32_t a_u32Levels)
{
    for (uint32_t i = 0; i < a_u32Levels && i < m_u32NbLevels; ++i)
    {
        m_pLevels[i].m_u32Count = 0;
    }
}

// Registers the set and then its components, for level data only. The followed leaf is not
// registered from here.
int CLightSet::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    for (CLightComponent* p : m_apComponents)
    {
        if (p)
        {
            p->RecursiveRegistration(eSerializationLevel);
        }
    }
    return 1;
}

int CLightSet::Save(IKFile* a_pFile, ESerializationType)
{
    // Each pointer is converted on its own, since an array of component pointers cannot be passed
    // as an array of IKSerializable pointers.
    IKSerializable* apComponents[c_u32Components];
    for (uint32_t i = 0; i < c_u32Components; ++i)
    {
        apComponents[i] = m_apComponents[i];
    }
    // Load reads in this same order, so the two must change together. The world box, its volume
    // and the levels are worked out at run time and are not written.
    return a_pFile->Write(&m_ui32Mode, 4) == 4 && a_pFile->Write(&m_oLocalBox, 24) == 24 &&
                   KWriteReference(a_pFile, m_pFollowedLeaf) &&
                   KWriteReferences(a_pFile, apComponents, c_u32Components)
               ? 1
               : 0;
}

int CLightSet::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    IKSerializable* apRead[c_u32Components] = {};
    // Fields are read straight into the set, so a failed load can leave some of them already
    // overwritten.
    if (!KFileReadExact(a_pFile, &m_ui32Mode, 4) || !KFileReadExact(a_pFile, &m_oLocalBox, 24) ||
        !KReadTypedReference(a_pFile, m_pFollowedLeaf, CSGLeaf::c_uIdent) ||
        !KReadReferences(a_pFile, apRead, c_u32Components))
    {
        return 0;
    }
    for (uint32_t i = 0; i < c_u32Components; ++i)
    {
        m_apComponents[i] = KReferenceOfKind<CLightComponent>(apRead[i], CLightComponent::c_uIdent);
        // A null reference is accepted as an empty slot, but one that names an object of another
        // kind fails the load.
        if (apRead[i] && !m_apComponents[i])
        {
            return 0;
        }
    }
    if (a_eType == eSerializationLevel)
    {
        if (!InitializeData())
        {
            return 0;
        }
        lightset::Blacken(m_apComponents);
        EmptyLevels(c_u32InitialLevels);
    }
    return 1;
}

// Brings the set to exactly the starting number of levels, each empty and with room in its lists,
// whether it had fewer, more or none before. Returns false when memory runs out.
bool CLightSet::InitializeData()
{
    m_ai32HighestLevel[0] = m_ai32HighestLevel[1] = -1;
    // Deeper levels give up their lists first, because shrinking the array below would lose the
    // only pointers to them.
    for (uint32_t i = c_u32InitialLevels; i < m_u32NbLevels; ++i)
    {
        lightset::FreeLevel(m_pLevels[i]);
    }
    if (m_u32NbLevels != c_u32InitialLevels)
    {
        uint32_t const u32Before = m_u32NbLevels < c_u32InitialLevels ? m_u32NbLevels : c_u32InitialLevels;
        auto* pLevels = static_cast<SLevel*>(std::realloc(m_pLevels, c_u32InitialLevels * sizeof(SLevel)));
        if (!pLevels)
        {
            // The old array is still valid, but the entries past this count have been freed or
            // never existed.
            m_u32NbLevels = u32Before;
            return false;
        }
        for (uint32_t i = u32Before; i < c_u32InitialLevels; ++i)
        {
            // Memory added by realloc is not initialised, and GrowLevel would hand its contents to
            // realloc as pointers.
            pLevels[i] = {};
        }
        m_pLevels = pLevels;
        m_u32NbLevels = c_u32InitialLevels;
    }
    for (uint32_t i = 0; i < m_u32NbLevels; ++i)
    {
        m_pLevels[i].m_u32Count = 0;
        if (m_pLevels[i].m_u32Capacity < c_u32ListGrowth && !lightset::GrowLevel(m_pLevels[i], c_u32ListGrowth))
        {
            return false;
        }
    }
    return true;
}

// Makes sure a_uLevel can be used as an index, growing the array to a_uLevel + 1 entries if
// needed. Levels in between get empty lists too, since the recursion passes through them on its
// way down.
bool CLightSet::ResizeOcclusionLevelVectors(unsigned a_uLevel)
{
    if (a_uLevel < m_u32NbLevels)
    {
        return true;
    }
    if (a_uLevel >= lightset::c_u32MaxLevels)
    {
        return false;
    }
    uint32_t const u32Wanted = a_uLevel + 1;
    auto* pLevels = static_cast<SLevel*>(std::realloc(m_pLevels, u32Wanted * sizeof(SLevel)));
    if (!pLevels)
    {
        return false;
    }
    m_pLevels = pLevels;
    for (uint32_t i = m_u32NbLevels; i < u32Wanted; ++i)
    {
        m_pLevels[i] = {};
    }
    uint32_t const u32Before = m_u32NbLevels;
    // The count is raised only once the new entries are zeroed, so FreeLevels can handle them even
    // if a list below cannot be allocated.
    m_u32NbLevels = u32Wanted;
    for (uint32_t i = u32Before; i < u32Wanted; ++i)
    {
        if (!lightset::GrowLevel(m_pLevels[i], c_u32ListGrowth))
        {
            return false;
        }
    }
    return true;
}

// Places the world box for this frame. If the camera or the leaf to follow is missing, or the leaf
// has no frame to read a matrix from, the local box is used as it is.
void CLightSet::UpdateLightSetWorldPosition()
{
    uint32_t const u32Mode = GetMode();
    if (u32Mode == eModeFollowCamera && g_spCameraMovable)
    {
        lightset::MoveBox(m_oWorldBox, m_oLocalBox, g_spCameraMovable->LocalMatrix().pos);
    }
    else if (u32Mode == eModeFollowLeaf && m_pFollowedLeaf && m_pFollowedLeaf->m_pFrame)
    {
        lightset::MoveBox(m_oWorldBox, m_oLocalBox, m_pFollowedLeaf->WorldMatrix().pos);
    }
    else
    {
        m_oWorldBox = m_oLocalBox;
    }
}

void CLightSet::PreUpdate(IKTime*)
{
    // Comes first because the volume is taken from the world box, and the ratios of this frame are
    // divided by that volume.
    UpdateLightSetWorldPosition();
    m_fWorldBoxVolume = (m_oWorldBox.m_vMax.x - m_oWorldBox.m_vMin.x) * (m_oWorldBox.m_vMax.y - m_oWorldBox.m_vMin.y) *
                        (m_oWorldBox.m_vMax.z - m_oWorldBox.m_vMin.z);
    // Every level, not the first ten only: a deeper level's entries would
    // stay from frame to frame, growing and naming lights that may be gone.
    EmptyLevels(m_u32NbLevels);
}

// Gives the share of the set's box that the light's box covers. Containment is tested before the
// volume, so a flat box wholly inside the light's still counts as fully covered. Expects boxes
// that overlap and a PreUpdate earlier in the frame.
float CLightSet::ComputeIntersectionRatio(CBBox const& a_Box) const
{
    if (m_oWorldBox.IsInside(a_Box))
    {
        return 1.0f;
    }
    if (m_fWorldBoxVolume == 0.0f)
    {
        return 0.0f;  // a flat box not inside the light's: 0 / 0 otherwise
    }
    CBBox const& w = m_oWorldBox;
    float const fProduct = lightset::AxisOverlap(w.m_vMax.x, w.m_vMin.x, a_Box.m_vMax.x, a_Box.m_vMin.x) *
                           lightset::AxisOverlap(w.m_vMax.y, w.m_vMin.y, a_Box.m_vMax.y, a_Box.m_vMin.y) *
                           lightset::AxisOverlap(w.m_vMax.z, w.m_vMin.z, a_Box.m_vMax.z, a_Box.m_vMin.z);
    return fProduct / m_fWorldBoxVolume;
}

// Lists a light at its occlusion level with its ratio; nothing is summed until Update. The light
// is not copied, so it must outlive that call.
void CLightSet::AccumulateLight(CSGLight const* a_pLight)
{
    // The box type indexes the two highest-level entries further down, so larger values are turned
    // away here.
    if (!a_pLight || a_pLight->m_eLightBoxType > CSGLight::eLightBoxType1)
    {
        return;
    }
    float fRatio = 1.0f;
    if (GetMode() != eModeEverything)
    {
        CBBox const& l = a_pLight->m_oWorldBox;
        CBBox const& s = m_oWorldBox;
        // Boxes that merely touch pass this test, with a ratio of 0. The condition is written as a
        // negated whole so that a coordinate that is no number also rejects the light.
        if (!(l.m_vMax.x >= s.m_vMin.x && s.m_vMax.x >= l.m_vMin.x && l.m_vMax.y >= s.m_vMin.y &&
              s.m_vMax.y >= l.m_vMin.y && l.m_vMax.z >= s.m_vMin.z && s.m_vMax.z >= l.m_vMin.z))
        {
            return;
        }
        fRatio = ComputeIntersectionRatio(l);
        // Boxes reaching infinity overlap by infinity minus infinity: such a
        // light is left out, its share would turn every sum into no number.
        if (std::isnan(fRatio))
        {
            return;
        }
    }
    // A negative level, or one whose lists cannot be made, is left out: it
    // would index outside the levels.
    int32_t const i32Level = a_pLight->m_i32OcclusionLevel;
    if (i32Level < 0 || !ResizeOcclusionLevelVectors(unsigned(i32Level)))
    {
        return;
    }
    SLevel& rLevel = m_pLevels[i32Level];
    if (rLevel.m_u32Count == rLevel.m_u32Capacity &&
        !lightset::GrowLevel(rLevel, rLevel.m_u32Capacity + c_u32ListGrowth))
    {
        return;
    }
    // Updated only once there is room for the entry, so a light that was refused cannot raise the
    // level Update starts from.
    int32_t& rHighest = m_ai32HighestLevel[a_pLight->m_eLightBoxType];
    rHighest = i32Level > rHighest ? i32Level : rHighest;
    rLevel.m_pRatios[rLevel.m_u32Count] = fRatio;
    rLevel.m_ppLights[rLevel.m_u32Count] = a_pLight;
    ++rLevel.m_u32Count;
}

// Blends one level over the result of the levels below it, for one box type. The level's share is
// the largest ratio among its lights: at 0.25 the lower levels keep 0.75 of their value. The
// components must have been blackened before the first call.
void CLightSet::RecursiveComputeLighSetParams(unsigned a_uLevel, uint32_t a_eBoxType)
{
    if (a_uLevel >= m_u32NbLevels)
    {
        return;
    }
    // Box type 0 feeds components 0-2 and type 1 feeds 3-4, so the two passes never touch each
    // other's results.
    uint32_t const u32First = a_eBoxType == CSGLight::eLightBoxType0 ? 0 : 3;
    uint32_t const u32Fed = a_eBoxType == CSGLight::eLightBoxType0 ? 3 : 2;
    SLevel const& rLevel = m_pLevels[a_uLevel];

    float fA = 0.0f;
    for (uint32_t i = 0; i < rLevel.m_u32Count; ++i)
    {
        if (rLevel.m_ppLights[i]->m_eLightBoxType == a_eBoxType && rLevel.m_pRatios[i] > fA)
        {
            fA = rLevel.m_pRatios[i];
        }
    }
    // The lower levels must be finished before they are scaled down below. A full ratio of 1 hides
    // them, so they are not computed at all.
    if (a_uLevel > 0 && fA != 1.0f)
    {
        RecursiveComputeLighSetParams(a_uLevel - 1, a_eBoxType);
    }
    if (fA != 1.0f)
    {
        for (uint32_t s = 0; s < u32Fed; ++s)
        {
            if (CLightComponent* p = m_apComponents[u32First + s])
            {
                p->m_Color.Scale(1.0f - fA);
                p->m_vDirection = CVector3(p->m_vDirection.x * (1.0f - fA), p->m_vDirection.y * (1.0f - fA),
                                           p->m_vDirection.z * (1.0f - fA));
            }
        }
    }

    float afWeight[3] = {}, afColor[3][3] = {}, afDir[3][3] = {};
    for (uint32_t i = 0; i < rLevel.m_u32Count; ++i)
    {
        CSGLight const* pLight = rLevel.m_ppLights[i];
        if (pLight->m_eLightBoxType != a_eBoxType)
        {
            continue;
        }
        float const fR = rLevel.m_pRatios[i];
        // Components beyond what the light's box type feeds have no slot.
        uint32_t const u32Count = pLight->m_ui32NbComponents < u32Fed ? pLight->m_ui32NbComponents : u32Fed;
        for (uint32_t j = 0; j < u32Count; ++j)
        {
            CLightComponent const* pComponent = pLight->m_vpComponents[j];
            if (!pComponent)
            {
                continue;
            }
            // Lights of one level are averaged by ratio, not added up. Red 200 at ratio 1 and red
            // 50 at ratio 0.5, both opaque, give (200 + 25) / 1.5 = 150.
            afWeight[j] += fR;
            if (pComponent->m_ui32Flags & CLightComponent::c_u32FlagContributes)
            {
                float const fScale = pComponent->m_Color.a * fR / 255.0f;
                afColor[j][0] += pComponent->m_Color.r * fScale;
                afColor[j][1] += pComponent->m_Color.g * fScale;
                afColor[j][2] += pComponent->m_Color.b * fScale;
            }
            afDir[j][0] += pComponent->m_vDirection.x * fR;
            afDir[j][1] += pComponent->m_vDirection.y * fR;
            afDir[j][2] += pComponent->m_vDirection.z * fR;
        }
    }
    for (uint32_t s = 0; s < u32Fed; ++s)
    {
        CLightComponent* p = m_apComponents[u32First + s];
        if (!p)
        {
            continue;
        }
        // Lights that only touch the box have a ratio of 0 and can leave the weight at 0, as can a
        // slot no light feeds.
        float const fInverse = afWeight[s] != 0.0f ? 1.0f / afWeight[s] : 0.0f;
        CColor const slot{uint8_t(afColor[s][0] * fInverse), uint8_t(afColor[s][1] * fInverse),
                          uint8_t(afColor[s][2] * fInverse), 255};
        p->m_Color.IncrementScaled(slot, fA);
        p->m_vDirection = CVector3(p->m_vDirection.x + afDir[s][0] * fInverse * fA,
                                   p->m_vDirection.y + afDir[s][1] * fInverse * fA,
                                   p->m_vDirection.z + afDir[s][2] * fInverse * fA);
    }
}

void CLightSet::Update(IKTime*)
{
    // Everything below adds to the components, so last frame's values have to go first.
    lightset::Blacken(m_apComponents);
    for (uint32_t u = 0; u < 2; ++u)
    {
        if (m_ai32HighestLevel[u] != -1)
        {
            RecursiveComputeLighSetParams(unsigned(m_ai32HighestLevel[u]), u);
        }
    }
    for (CLightComponent* p : m_apComponents)
    {
        if (!p)
        {
            continue;
        }
        CVector3& v = p->m_vDirection;
        float const fLength = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // Directions that cancel out, or were never added, have no length to divide by and become
        // straight up.
        v = fLength == 0.0f ? CVector3(0.0f, 1.0f, 0.0f) : CVector3(v.x / fLength, v.y / fLength, v.z / fLength);
    }
    // Makes the next frame start with no level to compute. The lists themselves stay filled until
    // PreUpdate.
    m_ai32HighestLevel[0] = m_ai32HighestLevel[1] = -1;
}

// The leaf is kept as a plain pointer and must live as long as it is followed. Re-centring turns
// the local box into an extent around the leaf, so its former position is lost.
void CLightSet::SetFollowedLeaf(CSGLeaf const* a_pLeaf)
{
    m_pFollowedLeaf = const_cast<CSGLeaf*>(a_pLeaf);
    lightset::Recentre(m_oLocalBox);
}

void CLightSet::SetFollowCamera()
{
    // MoveBox adds the camera's position to both corners, so a box left at 1 to 3 would sit beside
    // the camera instead of around it.
    lightset::Recentre(m_oLocalBox);
}
