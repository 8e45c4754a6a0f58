// The prefab: one object that loads a level resource into a level of its own,
// places the loaded objects (its children) by its own position and rotation,
// and adds that level to the scene or takes it out again. Its saved state says
// whether the level is in the scene and holds each named child's own state.
// Main thread only.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoStateBuffer.h"

class qCMultiGameObjectState : public qIGoState
{
    qDECLARE_CLASS(qCMultiGameObjectState, qIGoState, 137627945)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCMultiGameObjectState() = default;
    // A copy owns clones of the states: each record deletes only its own.
    qCMultiGameObjectState(qCMultiGameObjectState const& a_roOther);
    qCMultiGameObjectState& operator=(qCMultiGameObjectState const&) = delete;
    ~qCMultiGameObjectState() override { ClearStates(); }

    // Base, flag (minor 0 keeps the previous one), states (null allowed), names.
    bool Serialize(qISerializer& a_roSerializer) override;
    void ClearStates();                             // deletes the states, empties both vectors

    bool m_bAddedToScene = false;
    qCTVector<qCTString<char>> m_vNames;            // entry i names the child of m_vpStates[i]
    qCTVector<qIGoState*> m_vpStates;               // owned
};

class qCMultiGameObject : public qCGameObject
{
    qDECLARE_CLASS(qCMultiGameObject, qCGameObject, 5720)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    // A child's initial transform as its level stored it.
    struct SGoParams
    {
        qCQuaternion m_qRot = qCQuaternion::Identity;
        qCVec3 m_vPos;
    };

    qCMultiGameObject();
    qCMultiGameObject(qCMultiGameObject const&) = delete;
    // Leaves the stream's signal and takes a level still in a scene out of it first.
    ~qCMultiGameObject() override;

    bool Serialize(qISerializer& a_roSerializer) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // the level's name when referenced
    void OnGameRegister() override;
    void OnPostGameRegister() override { qCGameObject::OnPostGameRegister(); }
    void OnGameUnregister() override;
    void SetVisible(bool a_b) override;
    void GetWorldOBox(qCOBox3& a_roBox) const override;
    void OffsetEnginePos(qCVec3 const& a_vOffset, bool a_bChildren) override;
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    void LoadGoState(qIGoState const& a_roState) override;
    qCVec3 GetInitialPos() const override { return m_vInitialPos; }
    void SetInitialPos(qCVec3 const& a_v) override;
    qCQuaternion GetInitialRot() const override { return m_qInitialRot; }
    void SetInitialRot(qCQuaternion const& a_q) override;

    // A reference already being loaded further up the call chain (a level
    // holding a prefab of itself) is not loaded again: that prefab stays empty.
    void LoadLevel();
    void UnloadLevel(bool a_bUnsubscribe);
    void ReloadLevel();
    bool LoadGameStream();                          // whether a request was made
    void AddLevelToScene();                         // nothing outside a scene
    void RemoveLevelFromScene();
    void SetInScene(bool a_bInScene);
    void SetAddToLevelOnStart(bool a_b);
    bool GetAddToLevelOnStart() const { return m_bAddToLevelOnStart; }
    bool GetLoadOnRegister() const { return m_bLoadOnRegister; }
    void SetLoadOnRegister(bool a_b) { m_bLoadOnRegister = a_b; }
    // Exact compare of the initial values with the applied ones (NaN: changed).
    void MoveGO(qCVec3 const& a_vPos, qCQuaternion const& a_qRot, bool a_bForce);
    void MoveGOToCurrentPos(bool a_bForce) { MoveGO(m_vInitialPos, m_qInitialRot, a_bForce); }
    void ForceInitialPos(qCVec3 const& a_v);
    void CallPostGameRegisterOnAllChildren();
    void OnGameStreamChanged(qCRscEvent& a_roEvent);

    qCTResourceRef<qCGameStream>& GrabLevelRef() { return m_oLevelRef; }
    qCTResourceRef<qCGameStream> const& GetLevelRef() const { return m_oLevelRef; }
    qCGameStream* GetLevelStream() const { return m_pLevelStream.Get(); }
    qCGameLevel& GrabLevel() { return m_oLevel; }
    qCGameLevel const& GetLevel() const { return m_oLevel; }
    qCTVector<SGoParams> const& GetGoParams() const { return m_vGoParams; }
    bool IsLevelLoaded() const { return m_bLevelLoaded; }
    bool IsInScene() const { return m_bInScene; }
    bool IsSubscribed() const { return m_pSubscribedStream != nullptr; }

    qCTypedPtr Sc_FindGo(qCTString<char> a_sName) const { return m_oLevel.Sc_FindGo(a_sName); }
    void Sc_AddToScene();
    void Sc_RemoveFromScene();

    bool m_bIgnoreMerge = false;                    // a cooking hint; the game does not read it

private:
    void _BuildGoParams();
    void _Subscribe(bool a_bSubscribe);

    bool m_bLoadOnRegister = true;
    bool m_bAddToLevelOnStart = true;
    qCVec3 m_vInitialPos;
    qCQuaternion m_qInitialRot = qCQuaternion::Identity;
    qCVec3 m_vAppliedPos;
    qCQuaternion m_qAppliedRot = qCQuaternion::Identity;
    qCTVector<SGoParams> m_vGoParams;
    qCTResourceRef<qCGameStream> m_oLevelRef;
    qCTResourcePtr<qCGameStream> m_pLevelStream;
    qCGameStream* m_pSubscribedStream = nullptr;    // whose signal holds our handler
    qCGameLevel m_oLevel;
    bool m_bLevelLoaded = false;
    bool m_bInScene = false;
};
