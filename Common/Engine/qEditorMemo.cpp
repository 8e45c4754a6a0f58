// The editor memos' stored forms and their older minor versions.
#include "Common/Engine/qEditorMemo.h"

#include "Common/Serialization/qSerializer.h"

// Saves and loads two editor memos by one versioned scheme. Each class registers as version 1.1,
// and its Serialize runs the base first, then picks the layout from the minor version found in the
// data. Saving takes the newest layout.
qIMPLEMENT_CLASS(qCEditorMemoTreeViewStatus);
qIMPLEMENT_CLASS(qCEditorMemoCamera);

void qCEditorMemoTreeViewStatus::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

bool qCEditorMemoTreeViewStatus::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    // IsSaving is tested first, so the loaded version is asked for only on a load.
    if (!a_roSerializer.IsSaving() && a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor < 1)
    {
        // A reused object would otherwise keep its entries from before the load.
        m_oFirst.m_oPairs.Clear();
        m_oSecond.m_oPairs.Clear();
        qCTMapStorage<unsigned int, bool> oOld;
        return a_roSerializer.Serialize(static_cast<qISerializable&>(oOld), "");
    }
    return a_roSerializer.Serialize(static_cast<qISerializable&>(m_oFirst), "") &&
           a_roSerializer.Serialize(static_cast<qISerializable&>(m_oSecond), "");
}

void qCEditorMemoCamera::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

bool qCEditorMemoCamera::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    bool const bAll = a_roSerializer.IsSaving() || a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor >= 1;
    // With minor 0 the loop reads slots 0 and 1 and leaves 2 to 7 untouched.
    unsigned int const uCount = bAll ? 8 : 2;
    for (unsigned int u = 0; u < uCount; ++u)
        if (!m_avPlacements[u].Serialize(a_roSerializer, ""))
            return false;
    return true;
}
