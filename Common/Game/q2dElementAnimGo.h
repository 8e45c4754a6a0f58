// The 2D element animation object: a level object that publishes one element
// animation under its own name while it is registered, so UI-description
// levels carry the animations their windows play by name. It never copies.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Ui/q2dElementAnim.h"

class qC2dElementAnimGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qC2dElementAnimGo, qIImmaterialGo, 263907419)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    qC2dElementAnimGo() = default;
    qC2dElementAnimGo(qC2dElementAnimGo const&) = delete;
    qC2dElementAnimGo& operator=(qC2dElementAnimGo const&) = delete;
    ~qC2dElementAnimGo() override;                          // a published animation leaves the manager
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;  // the game object, then the animation embedded
    void OnGameRegister() override;                         // named after the object, then published
    void OnGameUnregister() override;
    // With the second emphasis and a positive duration: the animation's
    // rectangle at the system clock's whole seconds, as four 2D lines.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;

    // The preview's millisecond clock; tests only: null restores the system's.
    using tSystemTimePf = long long (*)();
    static void _InstallPreviewClock(tSystemTimePf a_pf);

    qC2dElementAnim m_oAnim;

private:
    bool m_bPublished = false;
};
