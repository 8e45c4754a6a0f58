// Game objects: composite atoms placed in levels, with a name, components,
// visibility and picking, a flags word, a synchronization parent named by a
// game-object pointer, transform hooks and their checks. qIImmaterialGo is the
// base of objects without visual presence. Objects are never copied.
#pragma once

#include "Common/Engine/qGoComponent.h"
#include "Common/Engine/qMessenger.h"
#include "Common/Kernel/qHash.h"
#include "Common/Math/qOBox3.h"
#include "Common/Reflection/qTypedPtr.h"

class qCGameLevel;
class qIGoState;
class qIGoStateStore;
// A named event: its name (with the id computed from it) and a payload.
class qCGameNamedEvent
{
public:
    explicit qCGameNamedEvent(qCTStr<char> const& a_rsName, qCNativeUnion const& a_roPayload = qCNativeUnion::Void)
        : m_oName(a_rsName, 0), m_oPayload(a_roPayload)
    {
    }

    qCHashId m_oName;
    qCNativeUnion m_oPayload;
};
class qCGameFlagsMgr;
class qCGameObjectEdition;
class qCGameObjectMetaClassCategory;

class qIGameNamedEventReceiver
{
public:
    virtual ~qIGameNamedEventReceiver() = default;
    virtual void OnGameNamedEvent(qCGameNamedEvent const&) {}
};

class qIGameObject : public qIGameComposite, public qIGoPtrOwner, public qIGameNamedEventReceiver
{
    qDECLARE_CLASS(qIGameObject, qIGameComposite, 6033)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qIGameObject(qIGameObject const&) = delete;

    // A stored parent "qIGameAtom": the composite was inserted since (one class added).
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;

    virtual void SetVisible(bool a_bVisible) = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetPickAllowed(bool a_bAllowed) = 0;
    virtual bool IsPickAllowed() const = 0;
    virtual void SetImRVisible(bool a_bVisible) = 0;
    virtual bool IsImRVisible() const = 0;
    virtual bool IsImRVisibleWhenHidden() const { return false; }
    virtual void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const = 0;
    virtual void Draw3dAdapter(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const = 0;
    virtual void GetWorldOBox(qCOBox3& a_roBox) const = 0;

    // Category and edition of a kind of qIGameObject, its own or its nearest ancestor's.
    static qCGameObjectMetaClassCategory const& GetMetaClassCategory(qIMetaClass const& a_roClass);
    static void SetMetaClassCategory(qCMetaClass& a_roClass, qCGameObjectMetaClassCategory const& a_roCategory);
    static qCGameObjectEdition const& GetMetaClassEdition(qIMetaClass const& a_roClass);
    static void SetMetaClassEdition(qCMetaClass& a_roClass, qCGameObjectEdition const& a_roEdition);
    // Abstract, then obsolete, then the edition's text; the reason only when asked for.
    static bool CanMetaClassBeCreated(qIMetaClass const& a_roClass, qCTString<char>* a_psReason);
    static void IterateCreatableClasses(qCTCall1<qIMetaClass const&, qIteration::EType> const& a_roCall);

    qIGame* GetGame() const { return m_pGame; }
    qCGameScene* GetScene() const { return m_pScene; }
    qCGameLevel* GetLevel() const { return m_pLevel; }
    void SetGame(qIGame* a_pGame) { m_pGame = a_pGame; }
    void SetScene(qCGameScene* a_pScene) { m_pScene = a_pScene; }
    void SetLevel(qCGameLevel* a_pLevel) { m_pLevel = a_pLevel; }

protected:
    qIGameObject() = default;

    qIGame* m_pGame = nullptr;              // links, not owned
    qCGameScene* m_pScene = nullptr;
    qCGameLevel* m_pLevel = nullptr;
};

class qCGameObject : public qIGameObject
{
    qDECLARE_CLASS(qCGameObject, qIGameObject, 6034)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr qCTStr<char> mc_sMoveFieldCategory = "Transform"_qs;
    static constexpr qCTStr<char> mc_sSoundFieldCategory = "Sound"_qs;
    static constexpr qCTStr<char> mc_sAnimFieldCategory = "Animation"_qs;
    static constexpr qCTStr<char> mc_sScriptFieldCategory = "Scripting"_qs;
    static constexpr qCTStr<char> mc_sDebugFieldCategory = "Debug"_qs;
    static constexpr qCTStr<char> c_sVec3TargetScriptArg = "Can be a qCGameObject or a qCVec3"_qs;
    static qCTBuffer<qCGameObject*> const c_vpEmptyGameObjectBuffer;

    qCGameObject();
    qCGameObject(qCGameObject const&) = delete;
    // Destroys the owned components; unregisters nothing (the scene let go before).
    ~qCGameObject() override;

    bool Serialize(qISerializer& a_roSerializer) override;
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    // The level's name as the scene's streamer knows it, then ':'; out is left
    // alone outside a scene or a level, or when the streamer has no such level.
    void BuildLevelName(qCTString<char>& a_rsOut) const;

    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;
    void GameStart() override;
    void GameStop() override;
    void GameReinit() override;
    void GameUpdate(qSTime const& a_rTime) override;
    bool IsGameUpdatable() const override { return m_bGameUpdatable; }
    void SetGameUpdatable(bool a_b) { m_bGameUpdatable = a_b; }

    void SetVisible(bool a_b) override { m_bVisible = a_b; }
    bool IsVisible() const override { return m_bVisible; }
    void SetPickAllowed(bool a_b) override { m_bPickAllowed = a_b; }
    bool IsPickAllowed() const override { return m_bPickAllowed; }
    void SetImRVisible(bool a_b) override { m_bImRVisible = a_b; }
    bool IsImRVisible() const override { return m_bImRVisible; }
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    void Draw3dAdapter(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    // The extent only: the cube of half-size 0.5 around the initial position.
    void GetWorldOBox(qCOBox3& a_roBox) const override;

    virtual void SetVisibleOnStart(bool a_b) { m_bVisibleOnStart = a_b; }
    virtual void SetVisibleInEdition(bool a_b) { m_bVisibleInEdition = a_b; }
    // In a scene only: the initial transform set again and announced, so a
    // kind that keeps its own transform re-applies it.
    virtual void UiResetObjectToInitState();
    virtual qCAxisFreedom GetPosFreedom() const { return qCAxisFreedom::All; }
    virtual qCAxisFreedom GetRotFreedom() const { return qCAxisFreedom::All; }
    virtual void InitTransformChanged(unsigned int a_uBits) { m_oInitialTransformChanged.Call(a_uBits); }
    virtual void CurTransformChanged(unsigned int a_uBits) { m_oCurrentTransformChanged.Call(a_uBits); }
    virtual void OffsetEnginePos(qCVec3 const& a_vOffset, bool a_bUnused);
    // The owner side of pointers; an object outside a scene resolves nothing.
    qCTBuffer<qCGameObject*> const& GetSelectableGoList(qCTStr<char> const& a_rsContext) const override;
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsContext) const override;
    void GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const override;
    virtual qIMetaClass const* GetGoStateType() const;  // void: nothing to save
    // A state of exactly the class GetGoStateType answers.
    virtual void SaveGoState(qIGoState&) const {}
    virtual void LoadGoState(qIGoState const&) {}
    // Sub-objects a kind exposes by integer id (delegates reach their methods); none in the base.
    virtual void GetSubOjectsIds(qCTVector<int>&) const {}
    virtual qISerializable* GetSubOjectFromId(int) const { return nullptr; }
    virtual bool GetSubObjectName(int, qCTString<char>&) const { return false; }
    // The most recently registered mono store of the scene listing this
    // object; null outside a scene or when none lists it.
    qIGoStateStore* TryGetStateStore() const;
    virtual bool UiIsRegisteredForSave() const { return TryGetStateStore() != nullptr; }
    virtual qCVec3 GetInitialPos() const { return qCVec3::Null; }
    virtual void SetInitialPos(qCVec3 const&) {}
    virtual qCQuaternion GetInitialRot() const { return qCQuaternion::Identity; }
    virtual void SetInitialRot(qCQuaternion const&) {}
    virtual qCVec3 GetPos() const { return GetInitialPos(); }
    virtual void SetPos(qCVec3 const&) {}
    virtual qCQuaternion GetRot() const { return GetInitialRot(); }
    virtual void SetRot(qCQuaternion const&) {}

    void SetCurPos(qCVec3 const& a_v) { SetPos(a_v), CurTransformChanged(qSGameTransformBits::Position); }
    void SetCurRot(qCQuaternion const& a_q) { SetRot(a_q), CurTransformChanged(qSGameTransformBits::Rotation); }
    void SetInitPos(qCVec3 const& a_v) { SetInitialPos(a_v), InitTransformChanged(qSGameTransformBits::Position); }
    void SetInitRot(qCQuaternion const& a_q) { SetInitialRot(a_q), InitTransformChanged(qSGameTransformBits::Rotation); }
    void RegisterTransformChangedCallbacks(qCTCall1<unsigned int> const& a_roOnInit,
                                           qCTCall1<unsigned int> const& a_roOnCur, bool a_bRegister);

    qCTString<char> const& GetGoName() const { return m_sName; }
    void SetGoName(qCTStr<char> const& a_rsName);      // the scene's name index follows
    void ClearGoName();
    qCTString<char> const& GetTvFolderName() const { return m_sTvFolderName; }
    void SetTvFolderName(qCTStr<char> const& a_rsName) { m_sTvFolderName = a_rsName; }
    bool IsExcludedFromPrefab() const { return m_bExcludedFromPrefab; }
    void SetExcludedFromPrefab(bool a_b) { m_bExcludedFromPrefab = a_b; }
    // Set by code, never stored: a prefab neither moves such a child nor counts it in its box.
    bool GetStayInPlace() const { return m_bStayInPlace; }
    void SetStayInPlace(bool a_b) { m_bStayInPlace = a_b; }
    bool IsVisibleOnStart() const { return m_bVisibleOnStart; }
    bool IsVisibleInEdition() const { return m_bVisibleInEdition; }
    bool GetVisibleInEditionVisible() const;
    unsigned int GetGameFlags() const { return m_uGameFlags; }
    void SetGameFlags(unsigned int a_u) { m_uGameFlags = a_u; }
    static qCGameFlagsMgr* GetFlagsMgr();

    qCGoComponent* TryFindFirstComponentOfClass(unsigned int a_uClassId, qCTStr<char> const& a_rsName) const;
    // Named and owned by this object; registered at once when the object is.
    void AddExistingComponent(qCGoComponent& a_roComponent, qCTStr<char> const& a_rsName);
    // Unregisters a registered one first; an owned one is destroyed.
    void RemoveComponent(qCGoComponent& a_roComponent);
    // Heap components a derived kind made through their meta-class
    // (CreateObject, as a loader does): destroyed with the object.
    void AddOwnedComponent(qCGoComponent& a_roComponent, qCTStr<char> const& a_rsName);
    // A heap component in a derived kind's stored form; a read one becomes owned.
    bool SerializeOwnedComponent(qISerializer& a_roSerializer, qCGoComponent*& a_rpComponent,
                                 qCTStr<char> const& a_rsName);
    qCTVector<qCGoComponent*> const& GetComponents() const { return m_vpComponents; }
    qCTTinyNodeList<qCGoComponent, 0> const& GetUpdatableComponents() const { return m_oUpdatableComponents; }

    // A component strictly inside this object (a member, not a heap one).
    bool GetSyncComponentPossible(qCGoComponent const& a_roComponent) const;
    void SetSyncEnabled(bool a_bEnabled);
    bool IsSyncEnabled() const { return m_bSyncEnabled; }
    void SyncParentGoResolved();
    void SyncParentGoUnresolved();
    qCTGoPtr<qCGameObject>& GrabSyncParentPtr() { return m_oSyncParent; }

    // Entry points of the scene.
    void _GameRegister() { OnGameRegister(); }
    void _PostGameRegister() { OnPostGameRegister(); }
    void _GameUnregister() { OnGameUnregister(); }
    void _GameStart() { GameStart(); }
    void _GameStop() { GameStop(); }

    // Script methods.
    qCTString<char> Sc_GetGoName() const { return m_sName; }
    bool Sc_IsVisible() const { return IsVisible(); }
    void Sc_SetVisible(bool a_b) { SetVisible(a_b); }
    void Sc_ToggleVisibility() { SetVisible(!IsVisible()); }
    void Sc_Hide() { SetVisible(false); }
    void Sc_Show() { SetVisible(true); }
    qCVec3 Sc_GetPos() const { return GetPos(); }
    // A target is a qCVec3 or a game object; without a position: -1, false, nothing.
    float Sc_GetDistanceTo(qCTypedPtr a_oTarget) const;
    bool Sc_GetProximity(qCTypedPtr a_oTarget, float a_fDistance) const;
    void Sc_LookTowards(qCTypedPtr a_oTarget);
    void Sc_ForcePosition(qCTypedPtr a_oTarget);
    // Both move by the scene's last frame delta; outside a scene they do nothing.
    void Sc_MoveTowards(qCTypedPtr a_oTarget, float a_fSpeed);      // never past the target
    void Sc_TranslatePosition(qCVec3 a_vDirection, float a_fSpeed);
    void Sc_SetOrientation(qCVec3 a_vDirection);
    qCTypedPtr Sc_GetLevel() const;                     // the level, or the null typed pointer
    // A qCVec3 or a game object's current position; false for anything else.
    static bool FindScriptPosFromParameter(qCTypedPtr const& a_roTarget, qCVec3& a_rvOut);
    // A position with the identity rotation, or an object's current position
    // and rotation; false (outputs untouched) for anything else.
    static bool FindScriptPosRotFromParameter(qCTypedPtr const& a_roTarget, qCVec3& a_rvPos, qCQuaternion& a_rqRot);

protected:
    bool _WantedVisibility(bool a_bVisible) const;
    static void _DestroyOwnedComponent(qCGoComponent& a_roComponent);
    void _LinkComponentSyncParents(qCGameObject& a_roParent);
    void _AppendComponent(qCGoComponent& a_roComponent);
    void _RemoveFromComponents(qCGoComponent& a_roComponent);

    qCTGoPtr<qCGameObject> m_oSyncParent;
    qCTVector<qCGoComponent*> m_vpComponents;
    qCTVector<qCGoComponent*> m_vpOwnedComponents;
    qCTTinyNodeList<qCGoComponent, 0> m_oUpdatableComponents;
    // The next component a running GameUpdate visits; a component unlinked
    // meanwhile (itself, or the next one) moves it on.
    qCGoComponent* m_pNextUpdated = nullptr;
    qCTString<char> m_sName;
    qCTString<char> m_sTvFolderName;
    bool m_bGameUpdatable = false;
    bool m_bExcludedFromPrefab = false;
    bool m_bStayInPlace = false;
    bool m_bVisible = true;
    bool m_bVisibleOnStart = true;
    bool m_bVisibleInEdition = true;
    bool m_bVisibleInEditionAtStart = true;
    bool m_bPickAllowed = true;
    bool m_bImRVisible = true;
    bool m_bSyncEnabled = false;
    unsigned int m_uGameFlags = 0;

public:
    qCTCallSignal1<unsigned int> m_oInitialTransformChanged;
    qCTCallSignal1<unsigned int> m_oCurrentTransformChanged;

private:
    // Most kinds have one component: the components vector views this slot
    // (length 1, capacity 0, so it never frees it) until a second one comes,
    // and the object costs no block of its own for its list.
    qCGoComponent* m_pFirstComponent = nullptr;
};

class qIImmaterialGo : public qCGameObject
{
    qDECLARE_CLASS(qIImmaterialGo, qCGameObject, 5488623)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qIImmaterialGo();
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    void GetWorldOBox(qCOBox3& a_roBox) const override;     // the empty box
    qCAxisFreedom GetPosFreedom() const override { return qCAxisFreedom::None; }
    qCAxisFreedom GetRotFreedom() const override { return qCAxisFreedom::None; }
};
