// The animatic-node base: a playable anim-node component that carries a
// timeline running in step with its animation. Activating it is a one-shot
// command: it sets its start time and asks its animatic player to cross-fade
// to it, then it is inactive again while it keeps playing in the player. The
// timeline's named events go to the owning entity; a float ramp bloc named
// "MOVE_ANIM" moves the model forward. Concrete nodes own the animation.
#pragma once

#include "Common/Cinematic/qCinematic.h"
#include "Common/Engine/qGameObject.h"
#include "Common/GameEntity/qEntityCpntAnimNode.h"

class qCBasicFloatRampCineBloc;
class qCEntityCpnt3dGraphicObject;
class qCEntityCpntAnimaticPlayer;

class qIEntityCpntAnimaticNodeSettings : public qIEntityCpntAnimNodeSettings
{
    qDECLARE_CLASS(qIEntityCpntAnimaticNodeSettings, qIEntityCpntAnimNodeSettings, 264351039)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr char const* c_szMoveAnimBloc = "MOVE_ANIM";

    qIEntityCpntAnimaticNodeSettings();

    // Base, graphic object, player, start reference (minor >= 1), blend
    // duration, timeline; false at the first failing item.
    bool Serialize(qISerializer& a_roSerializer) override;
    // The settings become a user of the timeline's context; the blocs' data
    // stay loaded while registered.
    void OnGameRegister(qCEntitySettings& a_roSettings) override;
    void OnGameUnregister(qCEntitySettings& a_roSettings) override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qCEntitySettings const& a_roSettings) const override;

    qCEntityCpntPicker m_oGraphicObject;            // first found when empty
    qCEntityCpntPicker m_oAnimaticPlayer;           // first found when empty
    qCEntityCpntPicker m_oAnimaticStartTimeRef;     // none when empty
    float m_fBlendDuration = 0.2f;                  // seconds
    qCCinematic m_oCinematic;
};

class qIEntityCpntAnimaticNode : public qIEntityCpntAnimNode, public qIGameNamedEventReceiver
{
    qDECLARE_CLASS(qIEntityCpntAnimaticNode, qIEntityCpntAnimNode, 264351043)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qIEntityCpntAnimaticNode(qIEntityCpntAnimaticNodeSettings const& a_roSettings);
    ~qIEntityCpntAnimaticNode() override;

    virtual float GetAnimaticTime() const = 0;                  // the animation's time, seconds
    virtual bool IsAnimaticFinished(float a_fDt) const = 0;     // ends within the next dt seconds
    virtual bool IsAnimaticLoop() const = 0;
    virtual bool IsAnimaticReverse() const { return false; }
    // The timeline player's time; concrete nodes also set their animation's.
    virtual void SetCurAnimaticTime(float a_fTime);
    void OnGameNamedEvent(qCGameNamedEvent const& a_roEvent) override;   // to the entity

    void Init(qCEntity& a_roEntity) override;
    void Destroy() override;
    void Link() override;
    void Unlink() override;
    void InternActivate() override;
    void InternDeactivate() override {}

    // The timeline follows the animation time the graphic object has just
    // advanced (the argument is not read); called by the player.
    void UpdateAnimatic(qSTime const& a_roTime);
    void StartAnimatic();                                       // from the animation's time
    void StopAnimatic();                                        // active blocs get their exit
    bool IsStarted() const { return m_oCinematic.m_oPlayer.m_bIsPlaying; }

    qIEntityCpntAnimaticNodeSettings const& GetAnimaticSettings() const { return m_roAnimaticSettings; }

    qCEntityCpnt3dGraphicObject* m_pGraphicObject = nullptr;    // between Link and Unlink
    qCEntityCpntAnimaticPlayer* m_pAnimaticPlayer = nullptr;
    qIEntityCpntAnimaticNode* m_pStartTimeRef = nullptr;
    qCCinematic m_oCinematic;                                   // own copy of the settings' timeline
    qCBasicFloatRampCineBloc* m_pMoveAnimBloc = nullptr;        // owned by m_oCinematic

private:
    void _FindAnimMoveBloc();

    qIEntityCpntAnimaticNodeSettings const& m_roAnimaticSettings;
};
