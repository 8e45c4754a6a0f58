// Game-object readers: one reflected value of another game object, either the
// result of a method without arguments or a field (attribute or property),
// named by its member id on a target named like any game-object pointer. The
// read-only sibling of the delegate; nothing is written to the target.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGoPtr.h"
#include "Common/Reflection/qVariant.h"

class qIMetaMember;

class qCGoReader : public qCGoPtrOwnerRelay
{
    qDECLARE_VIRTUAL_CLASS(qCGoReader, qCNullClass, 8339)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCGoReader();
    qCGoReader(qCGoReader const&) = delete;
    qCGoReader& operator=(qCGoReader const&) = delete;
    ~qCGoReader() override;

    // The holder's life cycle, as for delegates.
    void Initialize(qIGoPtrOwner& a_roOwner, qIMetaType const& a_roValueType);   // keeps the target name
    void Terminate();
    void Resolve();
    void SceneChanged();
    void Unresolve();

    // The method of that id on the pointer's best class, else its field, else null.
    static qIMetaMember const* FindMember(qCTGoPtr<qCGameObject> const& a_roTarget, unsigned int a_uId);
    static qIMetaMember const* FindMember(qIMetaClass const& a_roClass, unsigned int a_uId);   // method, else field

    // Members declared by a class derived from qCGameObject are looked up
    // again on the next resolution when the target is renamed.
    void GoPtrUnresolving(qSGoPtrResolvingChangeReason::EType a_eReason, qIGoPtr const& a_roPtr) override;

    bool HasValidMemberId() const { return m_uMemberId != 0; }
    // The target is resolved and the member was found; a method that takes
    // arguments cannot be read.
    bool CanRead() const;
    void Read(qCVariant& a_roOut) const;            // CanRead holds
    bool TryRead(qCVariant& a_roOut) const;

    void BuildLabel(qCTString<char>& a_rsOut) const;
    // The target name, '.', then "<None>", "<not found>" or the member's clean name.
    void FormatTo(qCTString<char>& a_rsOut) const;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom,
                   qCTStr<char> const& a_rsPrefix) const;

    // A format word (0, ignored), the value type's full id, the member id, the target.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    qIMetaType const* GetValueType() const { return m_pValueType; }
    qIMetaMember const* GetMember() const { return m_pMember; }

    unsigned int m_uMemberId = 0;
    qIMetaMember const* m_pMember = nullptr;
    qIMetaType const* m_pValueType = nullptr;
    qCTGoPtr<qCGameObject> m_oTarget;
    bool m_bResolved = false;

private:
    void _FindMember();
    qCTStr<char> _GetMemberCleanName() const;
};
