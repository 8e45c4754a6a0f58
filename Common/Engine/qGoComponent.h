// Game-object components: named atoms attached to one game object, driven by
// it through the whole game cycle, answering game-object-pointer requests on
// its behalf. qITransformedGoCpt follows its object's transform changes.
#pragma once

#include "Common/Engine/qGameAtom.h"
#include "Common/Engine/qGoPtr.h"

class qCGameObject;
class qCGameScene;
class qCImRenderer;
class qCDebugDrawInfo;
class qIGame;

class qCUIEvent;

class qCGoComponent : public qIGameAtom, public qIGoPtrOwner, public qCTTinyNode<qCGoComponent, 0>
{
    qDECLARE_CLASS(qCGoComponent, qIGameAtom, 3845428)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGoComponent() = default;
    qCGoComponent(qCGoComponent const&) = delete;
    ~qCGoComponent() override = default;

    // Minor 1 and 2 carry a settings reference, read and dropped.
    bool Serialize(qISerializer& a_roSerializer) override;
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // the name, else the class label

    // Forwarded to the owner object: its pointers resolve as the object's would.
    qCTBuffer<qCGameObject*> const& GetSelectableGoList(qCTStr<char> const& a_rsContext) const override;
    qCGameObject* ResolveGo(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsContext) const override;
    void GetAvaliableContexts(qIGoPtrOwnerContextLister& a_roLister) const override;
    virtual void DebugDraw(qCImRenderer const&, qCDebugDrawInfo const&) const {}
    virtual void OffsetEnginePos(qCVec3 const&) {}
    // Editor menu hooks: a paste copies no value itself; it re-registers the
    // owner when the owner is in a level and tells the level (change 1).
    void Ui_CopyToClipboard(qCUIEvent const&) {}
    void Ui_PasteFromClipboard(qCUIEvent const& a_roEvent);

    qCTString<char> const& GetComponentName() const { return m_sName; }
    qCGameObject* GetOwnerGo() const { return m_pOwner; }
    qIGame* GetGame() const { return m_pGame; }
    qCGameScene* GetScene() const { return m_pScene; }

    // Adds (true) or removes the two member functions on the owner's transform signals.
    void _RegisterGoTransformChangedCallbacks(void (qCGoComponent::*a_pfOnInit)(unsigned int),
                                              void (qCGoComponent::*a_pfOnCur)(unsigned int), bool a_bRegister);

    qCTString<char> m_sName;
    qIGame* m_pGame = nullptr;              // not owned
    qCGameScene* m_pScene = nullptr;        // not owned
    qCGameObject* m_pOwner = nullptr;       // not owned
};

class qITransformedGoCpt : public qCGoComponent
{
    qDECLARE_CLASS(qITransformedGoCpt, qCGoComponent, 194963452)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;   // then the follow flag (from minor 1)
    void OnGameRegister() override;
    void OnGameUnregister() override;
    virtual void GoTransformChanged(unsigned int, bool /*a_bInitial*/) {}

    // Takes effect at once while registered, else at the next registration.
    void SetFollowGoTransform(bool a_bFollow);
    bool GetFollowGoTransform() const { return m_bFollowGoTransform; }

private:
    void _RegisterTransformCallbacks(bool a_bRegister);
    void _GoInitTransformChanged(unsigned int a_uBits) { GoTransformChanged(a_uBits, true); }
    void _GoCurTransformChanged(unsigned int a_uBits) { GoTransformChanged(a_uBits, false); }

    bool m_bFollowGoTransform = false;
};
