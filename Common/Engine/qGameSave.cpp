// Game saves: stored form, writing and reading, applying to the scene.
#include "Common/Engine/qGameSave.h"

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Kernel/qFile.h"
#include "Common/Kernel/qStream.h"
#include "Common/Serialization/qBinaryLoader.h"
#include "Common/Serialization/qBinarySaver.h"
#include "Common/Serialization/qTextLoader.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCGameSave);

void qCGameSave::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetLabel("Game save"_qs); }

bool qCGameSave::Serialize(qISerializer& a_roSerializer)
{
    // The order of these calls is the stored format, since the empty names do not tell the fields
    // apart. The first failure ends the chain.
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_oStateSave, "") &&
           qSTSerialize<qCTVector<qCResourceRef>>::Serialize(a_roSerializer, m_vMasterLevels, "");
}

bool qCGameSave::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    // Files written under the old class id are read as the current class; other changes go to the
    // base.
    return a_roInfo.HandleClassIdChange(c_uOldClassId, c_uClassId) ||
           qISerializable::OnLoadingChangedClassHierarchy(a_roInfo);
}

void qCGameSave::SetScene(qCGameScene* a_pScene)
{
    m_pScene = a_pScene;
    // The streamer is kept beside its scene, so both pointers and the state save change together;
    // a null scene detaches all three.
    m_pStreamer = a_pScene ? &a_pScene->GrabStreamer() : nullptr;
    m_oStateSave.SetScene(a_pScene);
}

void qCGameSave::SynchroCurrentSaveFromScene()
{
    m_vMasterLevels.Clear();
    if (m_pStreamer && m_pStreamer->GetMasterLevels().GetLength())
        m_vMasterLevels.AddParam(m_pStreamer->GetMasterLevels()[m_pStreamer->GetMasterLevels().GetLength() - 1]);
    // The entries are brought in line with the scene first, because the values are then read into
    // them.
    m_oStateSave.SynchroEntriesWithScene();
    m_oStateSave.SynchroValuesFromScene(qCTStr<char>());
}

bool qCGameSave::WriteSaveGameToFile(qCTStr<char> const& a_rsPath, bool a_bSynchronise)
{
    if (a_bSynchronise)
        SynchroCurrentSaveFromScene();
    qCMemoryBinaryStream oMemory;
    {
        // The saver is closed and gone before its bytes are used. A failure in here returns before
        // the file on disk is touched.
        qCBinarySaver oSaver;
        if (!oSaver.Open(oMemory) || !oSaver.ProcessObjectAndPointers(*this, "Object") || !oSaver.Close())
            return false;
    }
    return qReplaceFileContent(a_rsPath, oMemory.m_vContent.GetData(), oMemory.m_vContent.GetLength());
}

namespace
{
bool GameSaveIsBinaryPath(qCTStr<char> const& a_rsPath)
{
    if (a_rsPath.GetLength() < 3)
        return false;
    // Looks at the last three characters, so "SAVE.OB" is binary and "save.txt" is not. The length
    // test above keeps the pointer inside the text.
    char const* const sz = a_rsPath.m_sz + a_rsPath.GetLength() - 3;
    return sz[0] == '.' && (sz[1] == 'o' || sz[1] == 'O') && (sz[2] == 'b' || sz[2] == 'B');
}
} // namespace

bool qCGameSave::LoadGameSaveFromFile(qCTStr<char> const& a_rsPath)
{
    Clear();
    bool bOk;
    if (GameSaveIsBinaryPath(a_rsPath))
    {
        qCBinaryLoader oLoader;
        bOk = oLoader.Open(a_rsPath) && oLoader.ProcessObjectAndPointers(*this, "Object");
    }
    else
    {
        qCTextLoader oLoader;
        // Open takes a plain character pointer, while a qCTStr may be a view into a longer text;
        // hence the copy.
        qCTString<char> const sPath(a_rsPath);
        bOk = oLoader.Open(sPath.m_sz) && oLoader.ProcessObjectAndPointers(*this, "Object");
    }
    // A load that fails midway may have filled some fields; clearing them leaves a save that is
    // either whole or empty.
    if (!bOk)
        Clear();
    return bOk;
}

bool qCGameSave::LoadGameSaveFromStream(qIReadBinaryStream& a_roStream)
{
    Clear();
    qCBinaryLoader oLoader;
    bool const bOk = a_roStream.SeekToBeginning() && oLoader.Open(a_roStream) &&
                     oLoader.ProcessObjectAndPointers(*this, "Object");
    if (!bOk)
        Clear();
    return bOk;
}

bool qCGameSave::ApplyToScene()
{
    if (!m_pScene)
        return false;
    bool const bStarted = m_pScene->IsStarted();
    // The scene is stopped before its levels go, and started again further down only if it was
    // running on entry.
    if (bStarted)
        m_pScene->GameStop();
    // A save holding no master changes no master.
    if (m_vMasterLevels.GetLength())
        m_pScene->_CallAsyncMasterLevelChangingSignal(m_vMasterLevels[0]);
    qCGameStreamer& roStreamer = m_pScene->GrabStreamer();
    // Removing every master first makes a level shared by the old and new masters reload too,
    // instead of staying as it was.
    roStreamer.RemoveAllMasterLevels();
    if (!roStreamer.ReplaceMasterLevels(m_vMasterLevels))
        return false;
    if (bStarted)
        m_pScene->GameStart();
    // States go in after GameStart, which calls GameReinit on the objects and could reset what was
    // restored earlier.
    m_oStateSave.ApplyToScene(qCTStr<char>());
    m_pScene->SaveLoaded();
    m_pScene->GrabSceneGraph().ForceUpdateAllNodes();
    return true;
}

void qCGameSave::ApplyCurrentSaveToLevel(qCGameLevel&, qCTStr<char> const& a_rsContext)
{
    // The context name selects the states; the level itself is not consulted.
    if (a_rsContext.GetLength())
        m_oStateSave.ApplyToScene(a_rsContext);
}

void qCGameSave::ApplyCurrentLevelToSave(qCGameLevel& a_roLevel, qCTStr<char> const& a_rsContext)
{
    if (a_roLevel.GetGameObjects().GetLength() && a_rsContext.GetLength())
    {
        m_oStateSave.SynchroEntriesWithScene();
        m_oStateSave.SynchroValuesFromScene(a_rsContext);
    }
}

void qCGameSave::Clear()
{
    // The scene and streamer pointers stay, so a cleared save can be filled again without another
    // SetScene.
    m_oStateSave.Clear();
    m_vMasterLevels.Clear();
}
