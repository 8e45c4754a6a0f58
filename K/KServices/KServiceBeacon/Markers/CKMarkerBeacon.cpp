// The marker beacon's reading and registration.
#include "K/KServices/KServiceBeacon/Markers/CKMarkerBeacon.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"

// Reads a beacon's position and orientation as seven consecutive floats, and in the level pass
// hands the object itself to the saving interface.
K_REGISTER_CLASS(CKMarkerBeacon, CKMarkerBeacon::c_uClassType, CKMarkerBeacon::c_uClassID, 1);

int CKMarkerBeacon::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        // With no yellow pages or no saving interface the step is skipped, and registration still
        // reports success.
        if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
        {
            pSaving->RegisterSerializableObject(this, nullptr);
        }
    }
    return 1;
}

int CKMarkerBeacon::Load(IKFile* a_pFile, ESerializationType)
{
    float afData[7];  // position, then the orientation's four floats
    if (!KFileReadExact(a_pFile, afData, sizeof afData))
    {
        return 0;
    }
    // Both members are set only after the whole read succeeds, so a short file changes neither.
    m_vPosition = CVector3(afData[0], afData[1], afData[2]);
    m_qOrientation = CQuaternion(afData[3], afData[4], afData[5], afData[6]);
    return 1;
}
