// A game save: a snapshot of a running scene (its master level and the states
// of its state stores), written as a binary object file and applied back to
// the scene, which then reloads that master level and restores the states.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Engine/qStateSave.h"
#include "Common/Resource/qResourceRef.h"

class qCGameLevel;
class qCGameReport;
class qCGameScene;
class qCGameStreamer;
class qIReadBinaryStream;

class qCGameSave : public qISerializable
{
    qDECLARE_CLASS(qCGameSave, qISerializable, 199100135)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);     // the label "Game save"
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uOldClassId = 112423385;
    static constexpr qCTStr<char> c_sBinaryEnding = ".ob"_qs;
    static constexpr qCTStr<char> c_sFileFilter = "All files/*.*/Binary game-saves/*.ob"_qs;

    qCGameSave() = default;
    qCGameSave(qCGameSave const&) = delete;
    qCGameSave& operator=(qCGameSave const&) = delete;

    // The base, the state save embedded, then the master references; each unnamed.
    bool Serialize(qISerializer& a_roSerializer) override;
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;

    void SetScene(qCGameScene* a_pScene);
    // The streamer's last master only; none when the scene has no master level.
    void SynchroCurrentSaveFromScene();
    // Written in memory first, then put in place of the file in one step, so
    // a failed or interrupted save keeps the previous one whole.
    bool WriteSaveGameToFile(qCTStr<char> const& a_rsPath, bool a_bSynchronise);
    // Binary when the path ends ".ob" in any case, else text; cleared first.
    bool LoadGameSaveFromFile(qCTStr<char> const& a_rsPath);
    bool LoadGameSaveFromStream(qIReadBinaryStream& a_roStream);
    // False when the stored master levels could not be loaded: the scene is
    // then left stopped with its masters removed and no state applied.
    bool ApplyToScene();
    void ApplyCurrentSaveToLevel(qCGameLevel& a_roLevel, qCTStr<char> const& a_rsContext);
    void ApplyCurrentLevelToSave(qCGameLevel& a_roLevel, qCTStr<char> const& a_rsContext);
    void GameCheck(qCGameReport& a_roReport) const { m_oStateSave.GameCheck(a_roReport); }
    void Clear();
    void UiLoad() {}

    qCStateSave m_oStateSave;
    qCTVector<qCResourceRef> m_vMasterLevels;
    qCGameStreamer* m_pStreamer = nullptr;      // not owned, not stored
    qCGameScene* m_pScene = nullptr;
};
