// Scene lights: their file form and their extraction.
#include "K/KModules/KGL/SceneGraph/CSGLight.h"

#include <cstdlib>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/Main/CLightManager.h"
#include "K/KModules/KGL/SceneGraph/CLightComponent.h"
#include "SceneLib/src/LwFrame.h"

// Loads and saves the light's own record and, at each extraction, advances the components,
// refreshes the world box and passes the light to the global manager. Load builds the component
// array and fills the set list; PostLoad then hands the light's frame to the components, so it has
// to come after Load. The array and its count go together: the count is set only once the array is
// filled, and DestroyLightParameters clears both.
K_REGISTER_CLASS(CSGLight, 11, 32, 1);

void CSGLight::Destroy()
{
    CSGLeaf::Destroy();
    DestroyLightParameters();
}

void CSGLight::DestroyLightParameters()
{
    // Only the array of pointers is freed. Clearing both fields lets Destroy, Load and the
    // destructor each call this, in turn or twice.
    std::free(m_vpComponents);
    m_vpComponents = nullptr;
    m_ui32NbComponents = 0;
}

unsigned CSGLight::GetLightSetCount() const
{
    unsigned u = 0;
    // The bound is tested before the entry, so a full list ends at 16 without a read past it. With
    // entries 0, 1 and 3 set, the answer is 2.
    while (u < c_uMaxLightSets && m_apLightSets[u])
    {
        ++u;
    }
    return u;
}

int CSGLight::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        for (uint32_t i = 0; i < m_ui32NbComponents; ++i)
        {
            // Load accepts null references, so an entry may be null.
            if (m_vpComponents[i])
            {
                m_vpComponents[i]->RecursiveRegistration(eSerializationLevel);
            }
        }
    }
    return 1;
}

int CSGLight::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The order has to match Load's, and && stops at the first short write. The leaf's part is not
    // written here.
    bool bOk = a_pFile->Write(&m_eLightBoxType, 4) == 4 && a_pFile->Write(&m_ui32NbComponents, 4) == 4 &&
               KWriteReferences(a_pFile, reinterpret_cast<IKSerializable**>(m_vpComponents), m_ui32NbComponents) &&
               a_pFile->Write(&m_oLocalBox, 24) == 24;
    for (unsigned i = 0; bOk && i < c_uMaxLightSets; ++i)
    {
        bOk = KWriteReference(a_pFile, reinterpret_cast<IKSerializable*>(m_apLightSets[i]));
    }
    return bOk && a_pFile->Write(&m_i32OcclusionLevel, 4) == 4 ? 1 : 0;
}

int CSGLight::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    DestroyLightParameters();
    if (!CSGLeaf::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint32_t u32Count = 0;
    // The count stays in a local, checked before it sizes any allocation.
    if (!KFileReadExact(a_pFile, &m_eLightBoxType, 4) || !KFileReadExact(a_pFile, &u32Count, 4) ||
        !KReferencesFit(a_pFile, u32Count))
    {
        return 0;
    }
    if (u32Count)
    {
        m_vpComponents = static_cast<CLightComponent**>(std::calloc(u32Count, sizeof(CLightComponent*)));
        IKSerializable** ppRead = static_cast<IKSerializable**>(std::calloc(u32Count, sizeof(IKSerializable*)));
        bool bRead = m_vpComponents && ppRead && KReadReferences(a_pFile, ppRead, u32Count);
        for (uint32_t i = 0; bRead && i < u32Count; ++i)
        {
            m_vpComponents[i] = KReferenceOfKind<CLightComponent>(ppRead[i], CLightComponent::c_uIdent);
            // A null result fails the load only when the stored reference was not null itself.
            bRead = m_vpComponents[i] || !ppRead[i];
        }
        std::free(ppRead);
        if (!bRead)
        {
            DestroyLightParameters();
            return 0;
        }
        m_ui32NbComponents = u32Count;
    }
    bool bOk = KFileReadExact(a_pFile, &m_oLocalBox, 24);
    for (unsigned i = 0; bOk && i < c_uMaxLightSets; ++i)
    {
        bOk = KReadTypedReference(a_pFile, m_apLightSets[i], CLightSet::c_uIdent);
    }
    if (!bOk || !KFileReadExact(a_pFile, &m_i32OcclusionLevel, 4))
    {
        DestroyLightParameters();
        return 0;
    }
    return 1;
}

int CSGLight::PostLoad(ESerializationType a_eType)
{
    int const iResult = CSGLeaf::PostLoad(a_eType);
    if (a_eType == eSerializationLevel)
    {
        for (uint32_t i = 0; i < m_ui32NbComponents; ++i)
        {
            if (m_vpComponents[i])
            {
                m_vpComponents[i]->m_pFrame = m_pFrame;
            }
        }
    }
    return iResult;
}

void CSGLight::UpdateAndExtract(IAccumulator**, IKTime* a_pTime)
{
    if (m_pFrame)
    {
        // Done before the hidden test, so a hidden light's flag is cleared too.
        m_pFrame->object.internalFlags &= uint8_t(~frameSubtreeObjectsDirty);
    }
    for (uint32_t i = 0; i < m_ui32NbComponents; ++i)
    {
        if (m_vpComponents[i])
        {
            m_vpComponents[i]->AutoUpdateBehavior(a_pTime);
        }
    }
    if (IsHidden())
    {
        return;
    }
    // A stamp of 0 means not yet extracted while shown, so a static light gets its box once. Only
    // the position is added, not rotation or scale: local max x 1 at x 10 gives 11.
    if ((m_ui32Flags & c_u32FlagMoving) || m_ui16LastRenderFrame == 0)
    {
        CVector3 const vPosition(m_pFrame ? WorldMatrix().pos : LwV3d{0.0f, 0.0f, 0.0f});
        m_oWorldBox.m_vMax = CVector3(m_oLocalBox.m_vMax.x + vPosition.x, m_oLocalBox.m_vMax.y + vPosition.y,
                                      m_oLocalBox.m_vMax.z + vPosition.z);
        m_oWorldBox.m_vMin = CVector3(m_oLocalBox.m_vMin.x + vPosition.x, m_oLocalBox.m_vMin.y + vPosition.y,
                                      m_oLocalBox.m_vMin.z + vPosition.z);
    }
    // Stamped after the box test, which needs the old value.
    m_ui16LastRenderFrame = g_ui16ThisRenderFrame;
    if (g_pLightManager)
    {
        g_pLightManager->AccumulateLight(this);
    }
}
