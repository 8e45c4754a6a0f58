// Says on which platform profiles its owner applies: one bit per profile.
// The class also keeps the process-wide current profile, which the options
// code sets and whose changes it announces. Main thread only.
#pragma once

#include "Common/Kernel/qPlatform.h"
#include "Common/Serialization/qSerializable.h"

class qCPlatformProfileSelector : public qISerializable
{
    qDECLARE_CLASS(qCPlatformProfileSelector, qISerializable, 270037719)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uOldClassId = 250675239;

    // The bit of the current profile; a profile past the 16 bits answers false.
    bool IsUsedByCurrentPlatformProfile() const { return IsUsedByPlatformProfile(GetCurrentPCProfile()); }
    bool IsUsedByPlatformProfile(unsigned int a_uProfile) const
    {
        return a_uProfile < 16 && ((m_uProfileMask >> a_uProfile) & 1u) != 0;
    }
    // A new profile is stored and announced to every listener; the current one again does nothing.
    static void SetCurrentPCProfile(qSPlatformProfile::EType a_eProfile);
    static qSPlatformProfile::EType GetCurrentPCProfile();
    // The editor's label of the edited bit: the profile it stands for (" - " past the named ones).
    static void Ui_GetLabel(unsigned int a_uBit, qCTString<char>& a_rsOut);

    // The base, then the mask as an unnamed 32-bit value (its low 16 bits kept on reading).
    bool Serialize(qISerializer& a_roSerializer) override;
    // The base's rule, then data stored under the old class id.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;

    unsigned short m_uProfileMask = 0xFFFF;
};
