// The platform profile selector and the current platform profile.
#include "Common/Game/qPlatformProfileSelector.h"

#include "Common/Serialization/qSerializer.h"

// Handles a mask stored per object and one current profile shared by the whole process, which
// starts as PcMedium. Loading also accepts the old class id, which is tried only after the base
// has declined the change.
qIMPLEMENT_CLASS(qCPlatformProfileSelector);

namespace
{
qSPlatformProfile::EType g_eCurrentPCProfile = qSPlatformProfile::PcMedium;
}

void qCPlatformProfileSelector::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Platform profile selector"_qs);
}

void qCPlatformProfileSelector::SetCurrentPCProfile(qSPlatformProfile::EType a_eProfile)
{
    if (a_eProfile == g_eCurrentPCProfile)
        return;
    // Stored before the announcement, so a listener that asks for the current profile gets the new
    // one, and setting that same profile again from there returns at once.
    g_eCurrentPCProfile = a_eProfile;
    qPlatform::OnPlatformProfileChange(a_eProfile);
}

qSPlatformProfile::EType qCPlatformProfileSelector::GetCurrentPCProfile() { return g_eCurrentPCProfile; }

void qCPlatformProfileSelector::Ui_GetLabel(unsigned int a_uBit, qCTString<char>& a_rsOut)
{
    // A bit at or past the count leaves a_rsOut as it was.
    if (a_uBit < qSPlatformProfile::GetValuesCount())
        a_rsOut = qSPlatformProfile::GetLabel(a_uBit);
}

bool qCPlatformProfileSelector::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_uProfileMask, "");
}

bool qCPlatformProfileSelector::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    if (qISerializable::OnLoadingChangedClassHierarchy(a_roInfo))
        return true;
    return a_roInfo.HandleClassIdChange(c_uOldClassId, c_uClassId);
}
