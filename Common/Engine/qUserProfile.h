// Local user profiles: a list of small records kept in one binary object file
// in the user's data folder, with the last one loaded as the current profile.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qString.h"
#include "Common/Serialization/qSerializable.h"

// Five texts and two numbers whose meaning the game decides.
class qCUserProfile : public qISerializable
{
    qDECLARE_CLASS(qCUserProfile, qISerializable, 5782)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    unsigned int GetClassId() const override { return c_uClassId; }
    // Fields missing from older data keep their defaults; data newer than 1.4 is refused.
    bool Serialize(qISerializer& a_roSerializer) override;

    qCTString<char> m_sText1;
    qCTString<char> m_sText2;
    qCTString<char> m_sText3;
    unsigned int m_uValue1 = 100;
    unsigned int m_uValue2 = 50;
    qCTString<char> m_sText4;
    qCTString<char> m_sText5;
};

class qCLocalGameInfo : public qISerializable
{
    qDECLARE_CLASS(qCLocalGameInfo, qISerializable, 5785)
    static void StaticConstructor(qCMetaClass&) {}

    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;

    qCTVector<qCUserProfile> m_vProfiles;
};

// The process-wide list; a static instance is the singleton from before main.
class qCLocalGameInfoManager : public qCLocalGameInfo, public qCTSingleton<qCLocalGameInfoManager>
{
public:
    qCLocalGameInfoManager() : qCTSingleton<qCLocalGameInfoManager>(this) {}
    static qCLocalGameInfoManager* Get() { return *_GrabPointer(); }

    // The file is read into a separate list first: a failed load changes
    // neither the list nor the current profile. On success the current
    // profile is the last one (none for an empty list).
    bool LoadFromDisk();
    // Creates "qProject/" when missing; the file is replaced only by a whole save.
    bool SaveToDisk();
    unsigned int GetProfilesCount() const { return m_vProfiles.GetLength(); }
    qCUserProfile& CreateDefaultProfile();   // appended and current
    qCUserProfile* GetCurrentProfile() const { return m_pCurrentProfile; }

    static qCTString<char> GetFilePath();    // the user's data folder + "qProject/UserProfiles.ob"

private:
    qCUserProfile* m_pCurrentProfile = nullptr;
};
