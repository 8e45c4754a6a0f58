/*
 * Keeps a list of profile records in one binary object file and a pointer to the record in use.
 * One chain of calls serves both loading and saving a record, with later fields tied to the stored
 * minor version. Saving writes the manager itself as the root object under the class id it
 * inherits from qCLocalGameInfo, so loading can fill a plain qCLocalGameInfo and copy its list
 * over. The current pointer aims into the list's own storage, so code that grows or replaces the
 * list must set it again.
 */
#include "Common/Engine/qUserProfile.h"

#include "Common/Kernel/qFile.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qBinarySaver.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCUserProfile);
qIMPLEMENT_CLASS(qCLocalGameInfo);

namespace
{
qCLocalGameInfoManager s_oLocalGameInfoManager;
constexpr unsigned int c_uProfileMinor = 4;
} // namespace

void qCUserProfile::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uProfileMinor));
}

// Stops at the first field that fails. Minor 2 data, for example, fills the five texts and skips
// both numbers, which stay 100 and 50 in a fresh profile.
bool qCUserProfile::Serialize(qISerializer& a_roSerializer)
{
    unsigned int uMinor = c_uProfileMinor;
    if (!a_roSerializer.IsSaving())
    {
        uMinor = a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
        if (uMinor > c_uProfileMinor)
            return false;
    }
    // Stored out of member order, as the file has always had them.
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_sText1, "")
        && a_roSerializer.Serialize(m_sText2, "") && (uMinor < 1 || a_roSerializer.Serialize(m_sText3, ""))
        && (uMinor < 2 || (a_roSerializer.Serialize(m_sText4, "") && a_roSerializer.Serialize(m_sText5, "")))
        && (uMinor < 3 || a_roSerializer.Serialize(m_uValue1, "")) && (uMinor < 4 || a_roSerializer.Serialize(m_uValue2, ""));
}

bool qCLocalGameInfo::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer)
        && qSTSerialize<qCTVector<qCUserProfile>>::Serialize(a_roSerializer, m_vProfiles, "");
}

qCTString<char> qCLocalGameInfoManager::GetFilePath()
{
    qCTString<char> sPath = qGetCurrentUserDirectory();
    sPath += "qProject/UserProfiles.ob";
    return sPath;
}

bool qCLocalGameInfoManager::LoadFromDisk()
{
    qCLocalGameInfo oLoaded;
    qCBinaryLoader oLoader;
    if (!oLoader.Open(GetFilePath()) || !oLoader.ProcessObjectAndPointers(oLoaded, ""))
        return false;
    m_vProfiles = oLoaded.m_vProfiles;
    // Taken after the copy, because oLoaded's own elements die on return. The length is tested
    // first since 0 - 1 would wrap; three profiles give index 2.
    m_pCurrentProfile = m_vProfiles.GetLength() ? &m_vProfiles[m_vProfiles.GetLength() - 1] : nullptr;
    return true;
}

bool qCLocalGameInfoManager::SaveToDisk()
{
    qCTString<char> sFolder = qGetCurrentUserDirectory();
    sFolder += "qProject/";
    if (!qCreateDirectory(sFolder, qSDirectoryCreate::ExistingIsSuccess, true))
        return false;
    qCBinarySaver oSaver;
    bool const bOk = oSaver.Open(GetFilePath().m_sz) && oSaver.ProcessObjectAndPointers(*this, "");
    // Close puts the finished file in place of the previous one, or fails to.
    bool const bReplaced = oSaver.Close();
    // Close runs even after a failed open or write, so success needs both results.
    return bOk && bReplaced;
}

qCUserProfile& qCLocalGameInfoManager::CreateDefaultProfile()
{
    // Growing the vector may move the profiles: the current one is taken afterwards.
    qCUserProfile& roProfile = m_vProfiles.Add();
    m_pCurrentProfile = &roProfile;
    return roProfile;
}
