// The light manager: the level's light sets, their frame, and the five light
// objects a set is applied through.
#include "K/KModules/KGL/Main/CLightManager.h"

#include <cmath>
#include <cstdlib>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/SceneGraph/CLightComponent.h"
#include "K/KModules/KGL/SceneGraph/CSGLight.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpWorldMembership.h"

// Keeps a level's light sets and the one ambient and four directional light objects that carry a
// set's result into the world. Load fills the set array, while InitializeManager and
// DestroyManager bound the life of the light objects independently of it. In a frame, PreUpdate
// blackens the light objects and prepares the sets, AccumulateLight hands a scene light to the
// sets that light lists, and UpdateAndExtract updates the sets. None of these puts a set's colours
// on the light objects: that takes a call to ApplyLightSet with the set.
K_REGISTER_CLASS(CLightManager, 13, 36, 1);

CLightManager* g_pLightManager = nullptr;

namespace lightmanager
{
constexpr LwRGBAReal c_OpaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};
constexpr LwInt32 c_iLightsAtomics = 1;

// Null while there is no renderer, so callers test the result before adding a light.
LpWorld* World()
{
    return g_pRenderer ? g_pRenderer->m_pWorld : nullptr;
}

// The frame's at-axis along a_vAt (normalised), with right and up completing
// an orthonormal basis; the position is kept.
void FaceFrame(LwFrame* a_pFrame, CVector3 const& a_vAt)
{
    if (!a_pFrame)
    {
        return;
    }
    float const fLength = std::sqrt(a_vAt.x * a_vAt.x + a_vAt.y * a_vAt.y + a_vAt.z * a_vAt.z);
    // A zero vector has no direction to normalise, so it falls back to +y instead of dividing by
    // zero.
    LwV3d const at = fLength > 0.0f ? LwV3d{a_vAt.x / fLength, a_vAt.y / fLength, a_vAt.z / fLength}
                                    : LwV3d{0.0f, 1.0f, 0.0f};
    // Any axis not along at will do for the cross products.
    LwV3d const ref = std::fabs(at.z) < 0.9f ? LwV3d{0.0f, 0.0f, 1.0f} : LwV3d{1.0f, 0.0f, 0.0f};
    // This is ref x at. For at = (0, 1, 0), ref is (0, 0, 1), right comes out as (-1, 0, 0) and
    // up, as at x right, as (0, 0, 1).
    LwV3d right{ref.y * at.z - ref.z * at.y, ref.z * at.x - ref.x * at.z, ref.x * at.y - ref.y * at.x};
    // Cannot be zero: ref is chosen by the 0.9 test so that it is never parallel to at. The cross
    // product still shortens when the two are not perpendicular, hence the division.
    float const fRight = std::sqrt(right.x * right.x + right.y * right.y + right.z * right.z);
    right = {right.x / fRight, right.y / fRight, right.z / fRight};
    LwV3d const up{at.y * right.z - at.z * right.y, at.z * right.x - at.x * right.z, at.x * right.y - at.y * right.x};
    // Starting from a copy of the local matrix is what keeps the position, since the replace below
    // overwrites the whole matrix.
    LwMatrixTag m = a_pFrame->localMatrix;
    m.right = right;
    m.up = up;
    m.at = at;
    LwFrameTransform(a_pFrame, &m, lwCOMBINEREPLACE);
}

LwRGBAReal ToReal(CColor const& a_c)
{
    return {a_c.r / 255.0f, a_c.g / 255.0f, a_c.b / 255.0f, a_c.a / 255.0f};
}
}  // namespace lightmanager

CLightManager::CLightManager()
{
    g_pLightManager = this;
}

CLightManager::~CLightManager()
{
    // Releases the light objects if they still exist; after an earlier DestroyManager the pointers
    // are null and this does nothing more to them.
    CLightManager::DestroyManager();
    std::free(m_ppLightSets);
    if (g_pLightManager == this)
    {
        g_pLightManager = nullptr;
    }
}

void CLightManager::Destroy()
{
    IRendableObject::Destroy();
    std::free(m_ppLightSets);
    // Nulling the pointer lets the destructor free it again harmlessly, and the zero count stops
    // the loops over the sets. The light objects are left to DestroyManager.
    m_ppLightSets = nullptr;
    m_u32NbLightSets = 0;
}

bool CLightManager::CanBeUpdated()
{
    return !g_pRenderer || !(g_pRenderer->m_ui32Flags & CRenderer::eFlag3DSuspended);
}

// Only the level type registers anything; for other types even the base is skipped.
int CLightManager::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    IRendableObject::RecursiveRegistration(a_eType);
    for (uint32_t i = 0; i < m_u32NbLightSets; ++i)
    {
        if (m_ppLightSets[i])
        {
            m_ppLightSets[i]->RecursiveRegistration(eSerializationLevel);
        }
    }
    return 1;
}

int CLightManager::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IRendableObject::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4))
    {
        return 0;
    }
    if (u32Count == 0)
    {
        return 1;
    }
    if (!KReferencesFit(a_pFile, u32Count))
    {
        return 0;
    }
    // Read into a separate array, so a failure below leaves the current sets and count untouched.
    auto** ppRead = static_cast<IKSerializable**>(std::calloc(u32Count, sizeof(IKSerializable*)));
    bool bRead = ppRead && KReadReferences(a_pFile, ppRead, u32Count);
    for (uint32_t i = 0; bRead && i < u32Count; ++i)
    {
        CLightSet* pSet = KReferenceOfKind<CLightSet>(ppRead[i], CLightSet::c_uIdent);
        // A null reference is accepted and stays as an empty slot, which is why the loops over the
        // sets test each entry. A non-null object of another kind fails the load.
        bRead = pSet || !ppRead[i];
        ppRead[i] = pSet;
    }
    if (!bRead)
    {
        std::free(ppRead);
        return 0;
    }
    std::free(m_ppLightSets);
    m_ppLightSets = reinterpret_cast<CLightSet**>(ppRead);  // same object, single base
    m_u32NbLightSets = m_u32LightSetsCapacity = u32Count;
    return 1;
}

void CLightManager::InitializeManager()
{
    if (m_pAmbientLight)
    {
        return;  // started already: its lights stay the ones lent out
    }
    LpWorld* pWorld = lightmanager::World();
    m_pAmbientLight = LpLightCreate(2);
    if (m_pAmbientLight)
    {
        LpLightSetFlags(m_pAmbientLight, lightmanager::c_iLightsAtomics);
        LpLightSetColor(m_pAmbientLight, &lightmanager::c_OpaqueBlack);
        if (pWorld)
        {
            LpWorldAddLight(pWorld, m_pAmbientLight);
        }
    }
    for (LpLight*& rpLight : m_apDirectionalLights)
    {
        rpLight = LpLightCreate(1);
        if (!rpLight)
        {
            continue;
        }
        LpLightSetFlags(rpLight, lightmanager::c_iLightsAtomics);
        LpLightSetColor(rpLight, &lightmanager::c_OpaqueBlack);
        if (LwFrame* pFrame = LwFrameCreate())
        {
            LpLightSetFrame(rpLight, pFrame);
        }
        if (pWorld)
        {
            LpWorldAddLight(pWorld, rpLight);
        }
    }
}

void CLightManager::DestroyManager()
{
    if (m_pAmbientLight)
    {
        // The light is asked for its own world rather than the renderer's, so removal works even
        // when the renderer has gone.
        if (LpWorld* pWorld = LpLightGetWorld(m_pAmbientLight))
        {
            LpWorldRemoveLight(pWorld, m_pAmbientLight);
        }
        LpLightDestroy(m_pAmbientLight);
        m_pAmbientLight = nullptr;
    }
    for (LpLight*& rpLight : m_apDirectionalLights)
    {
        if (!rpLight)
        {
            continue;
        }
        if (LpWorld* pWorld = LpLightGetWorld(rpLight))
        {
            LpWorldRemoveLight(pWorld, rpLight);
        }
        if (LwFrame* pFrame = LpLightGetFrame(rpLight))
        {
            // The frame is detached before it is destroyed, so the light never points at a dead
            // frame.
            LpLightSetFrame(rpLight, nullptr);
            LwFrameDestroy(pFrame);
        }
        LpLightDestroy(rpLight);
        rpLight = nullptr;
    }
    m_pAppliedLightSet = nullptr;
}

// The two results differ in depth: the first is the ambient light itself, the second the address
// of the member array, whose entries are null until the lights are created.
void CLightManager::GetPersistentLights(void** a_ppLights, void** a_ppAux)
{
    if (a_ppLights)
    {
        *a_ppLights = m_pAmbientLight;
    }
    if (a_ppAux)
    {
        *a_ppAux = m_apDirectionalLights;
    }
}

// A null set, or a null component in a set, counts as black. The set is only remembered, not
// owned.
void CLightManager::ApplyLightSet(CLightSet const* a_pSet)
{
    LpWorld* pWorld = lightmanager::World();
    if (m_pAmbientLight)
    {
        LwRGBAReal const ambient = a_pSet && a_pSet->m_apComponents[0]
                                       ? lightmanager::ToReal(a_pSet->m_apComponents[0]->m_Color)
                                       : lightmanager::c_OpaqueBlack;
        LpLightSetColor(m_pAmbientLight, &ambient);
    }
    for (unsigned i = 0; i < c_uDirectionalLights; ++i)
    {
        LpLight* pLight = m_apDirectionalLights[i];
        if (!pLight)
        {
            continue;
        }
        // Component 0 is the ambient one, so directional light i takes component i + 1: light 0
        // reads component 1, light 3 reads component 4.
        CLightComponent const* pComponent = a_pSet ? a_pSet->m_apComponents[i + 1] : nullptr;
        CColor const color = pComponent ? pComponent->m_Color : g_opacBlack;
        LwRGBAReal const real = lightmanager::ToReal(color);
        LpLightSetColor(pLight, &real);
        lightmanager::FaceFrame(LpLightGetFrame(pLight), pComponent ? pComponent->m_vDirection : CVector3(0.0f, 1.0f, 0.0f));
        LpWorld* pIn = LpLightGetWorld(pLight);
        bool const bLit = !(color == g_opacBlack);
        // A black directional light leaves the world and returns once it has a colour. Testing its
        // present world first avoids adding or removing it twice.
        if (!bLit && pIn)
        {
            LpWorldRemoveLight(pIn, pLight);
        }
        else if (bLit && !pIn && pWorld)
        {
            LpWorldAddLight(pWorld, pLight);
        }
    }
    m_pAppliedLightSet = a_pSet;
}

void CLightManager::PreUpdate(IKTime* a_pTime)
{
    // Clears the previous frame's set from the light objects and drops the pointer to it before
    // the sets start afresh.
    ApplyLightSet(nullptr);
    for (uint32_t i = 0; i < m_u32NbLightSets; ++i)
    {
        if (m_ppLightSets[i])
        {
            m_ppLightSets[i]->PreUpdate(a_pTime);
        }
    }
}

void CLightManager::UpdateAndExtract(IAccumulator**, IKTime* a_pTime)
{
    for (uint32_t i = 0; i < m_u32NbLightSets; ++i)
    {
        if (m_ppLightSets[i])
        {
            m_ppLightSets[i]->Update(a_pTime);
        }
    }
}

void CLightManager::AccumulateLight(CSGLight const* a_pLight)
{
    if (!a_pLight)
    {
        return;
    }
    // The light's list ends at its first null or at the maximum: with A, null, B only A receives
    // the light.
    for (unsigned i = 0; i < CSGLight::c_uMaxLightSets && a_pLight->m_apLightSets[i]; ++i)
    {
        a_pLight->m_apLightSets[i]->AccumulateLight(a_pLight);
    }
}
