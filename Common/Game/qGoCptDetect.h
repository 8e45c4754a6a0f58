// The detect component: whether a target game object stands inside a placed
// volume. The volume's transform is the component's own data, not its
// owner's; the target resolves only between start and stop.
#pragma once

#include "Common/Engine/qGoComponent.h"
#include "Common/Engine/qGoPtr.h"
#include "Common/Math/qExtentUnion.h"
#include "Common/Math/qMatrix4.h"

class qCOBox3;

class qCGoCptDetect : public qCGoComponent
{
    qDECLARE_CLASS(qCGoCptDetect, qCGoComponent, 18320)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCGoCptDetect();

    bool Serialize(qISerializer& a_roSerializer) override;   // the component's part, target, extent, transform
    // Pre-start only: an empty or unknown target, a transform whose axis rows
    // are not orthonormal.
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;
    void GameStart() override;                          // then the target tries to resolve
    void GameStop() override;                           // the target unresolved first
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    bool Detect() const;                                // false while the target is unresolved or gone
    void SetTargetPtrName(qCTStr<char> const& a_rsName) { m_pTarget.SetTargetName(a_rsName); }
    void Scale(qCVec3 const& a_v) { m_oExtent.Scale(a_v); }
    void GetWorldOBox(qCOBox3& a_roBox) const;          // grows what the caller gave by the extent

    qCTGoPtr<qCGameObject> m_pTarget;
    qCExtentUnion m_oExtent;
    qCMatrix4 m_m4Transform;                            // where the volume stands in the world
};
