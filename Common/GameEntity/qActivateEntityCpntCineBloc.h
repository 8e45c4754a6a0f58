// A timeline bloc that switches a component of the entity playing the
// timeline: on when the play head enters it, off when it leaves (or only on).
// Both switches go through the scene's messenger, so none happens inside
// the timeline's update. The entity is found among the timeline context's
// users, where animatic nodes register their settings and themselves.
#pragma once

#include "Common/Cinematic/qCineBloc.h"
#include "Common/Engine/qMessenger.h"
#include "Common/GameEntity/qEntityCpntPicker.h"

class qIEntityCpnt;

class qCActivateEntityCpntCineBloc : public qICineBloc
{
    qDECLARE_CLASS(qCActivateEntityCpntCineBloc, qICineBloc, 264606764)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCActivateEntityCpntCineBloc() = default;

    bool Serialize(qISerializer& a_roSerializer) override;             // base, activate-only, duration, picker
    void BuildShortName(qCTString<char>& a_rsOut) const override;      // the picked id's name when there is one
    bool CanSetDuration() const override { return !m_bActivateOnly; }
    void SetDuration(float a_fDuration) override { m_fDuration = a_fDuration; }
    float GetDuration() const override { return m_bActivateOnly ? 0.0f : m_fDuration; }
    void LoadData() override;                       // resolves the component
    void UnloadData() override;                     // cancels the messages still queued
    void Entering(qSTime const& a_roTime) override;
    void Exiting(qSTime const& a_roTime) override;

    void OnCpntActivate(qCNativeUnion const& a_roMessage);
    void OnCpntDeactivate(qCNativeUnion const& a_roMessage);

    bool m_bActivateOnly = false;
    float m_fDuration = 1.0f;                       // seconds, unless activate-only
    qCEntityCpntPicker m_oCpnt;

    qIEntityCpnt* m_pCpnt = nullptr;                // resolved by LoadData; not owned
    qCMessageRelay m_oActivateRelay;
    qCMessageRelay m_oDeactivateRelay;

private:
    qCMessenger* _GetMessenger() const;             // the context's scene's, or null
    void _Post(qCMessageRelay& a_roRelay) const;
    void _Cancel();
};
