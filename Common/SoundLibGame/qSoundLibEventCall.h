// Logic and cinematics play sound events without a sound object of their own:
// a game call that plays its event (restarting one instance or stacking
// overlapping ones), a game call that sets the global reverb, and the
// cinematic blocs that start an event on entering and stop the play blocs of
// their context by identifier.
#pragma once

#include "Common/AudioSoundLib/qSoundLibEvent.h"
#include "Common/AudioSoundLib/qSoundLibEventCategory.h"
#include "Common/Cinematic/qCineBloc.h"
#include "Common/Containers/qNodeList.h"
#include "Common/Engine/qGameCall.h"
#include "Common/Engine/qGoPtr.h"

// One overlapping instance of a call, alive until the library ends it.
class qCSoundLibEventCallNode : public qCTNodeListNode<qCSoundLibEventCallNode, 0>
{
public:
    qCSoundLibEventXdInstance m_oInstance;
};

class qCSoundLibEventCall : public qIGameCall
{
    qDECLARE_CLASS(qCSoundLibEventCall, qIGameCall, 8229)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCSoundLibEventCall();
    qCSoundLibEventCall(qCSoundLibEventCall const&) = delete;
    ~qCSoundLibEventCall() override;                // pending instances stopped at once

    // The call part; the event; play position and 3D (minor 1); stop previous (minor 2).
    bool Serialize(qISerializer& a_roSerializer) override;
    void Call() override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;

    void _InstanceFinished(qCSoundLibEventInstance& a_roInstance, bool a_bStolen);
    qCVec3 _Get3dPos() const;           // the play position's object, else the firing signal's position

    qCSoundLibDataDrivenEvent m_oEvent;
    bool m_bStopPreviousInstance = true;
    bool m_b3d = true;
    qCTGoPtr<qCGameObject> m_pPlayPosGoPtr;
    qCSoundLibEvent2dInstance m_o2dInstance;
    qCSoundLibEvent3dInstance m_o3dInstance;
    qCTNodeList<qCSoundLibEventCallNode, 0> m_lPending;

private:
    void _StopPending();
};

class qCSoundLibEventGlobalReverbCall : public qIGameCall
{
    qDECLARE_CLASS(qCSoundLibEventGlobalReverbCall, qIGameCall, 8010)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCSoundLibEventGlobalReverbCall() = default;
    bool Serialize(qISerializer& a_roSerializer) override;     // the call part, the preset
    void Call() override { m_oPreset.ApplyToGlobal(); }

    qCSoundLibEventReverbPreset m_oPreset;
};

class qCPlaySoundLibEventCineBloc : public qIDurationCineBloc
{
    qDECLARE_CLASS(qCPlaySoundLibEventCineBloc, qIDurationCineBloc, 111325106)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCPlaySoundLibEventCineBloc();
    qCPlaySoundLibEventCineBloc(qCPlaySoundLibEventCineBloc const&) = delete;
    ~qCPlaySoundLibEventCineBloc() override;

    // Bloc and duration; event; identifier (1); play position (2); 3D (3); stop on exit (4); update 3D (5).
    bool Serialize(qISerializer& a_roSerializer) override;
    // "qCCineBlocSoundLibEvent" is this class's former name.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    void BuildShortName(qCTString<char>& a_rsOut) const override;
    void LoadData() override;
    void UnloadData() override;
    void Entering(qSTime const& a_roTime) override;
    void Exiting(qSTime const& a_roTime) override;
    void Update(qSTime const& a_roTime) override;

    void StopInstance(bool a_bImmediate);
    qCVec3 _Find3dPosition() const;     // the play position's object, else the context's origin
    // The play position as the editor shows it; a new name is resolved at once.
    qCTGoPtr<qCGameObject> const& Ui_GetGo() const { return m_pPlayPosGoPtr; }
    void Ui_SetGo(qCTGoPtr<qCGameObject> const& a_roPtr);
    float Ui_GetInformativeDuration() const { return m_oEvent.IsBound() ? m_oEvent.GetInformativeDuration() : 0.0f; }
    void Ui_SetInformativeDuration(float) {}                    // a view of the event's: nothing to set

    qCSoundLibDataDrivenEvent m_oEvent;
    qCTString<char> m_sInstanceIdentifier;
    bool m_b3d = false;
    bool m_bUpdate3d = false;
    bool m_bStopOnBlocExit = false;
    qCTGoPtr<qCGameObject> m_pPlayPosGoPtr;
    qCSoundLibEvent2dInstance m_o2dInstance;
    qCSoundLibEvent3dInstance m_o3dInstance;
};

class qCStopSoundLibEventCineBloc : public qICineBloc
{
    qDECLARE_CLASS(qCStopSoundLibEventCineBloc, qICineBloc, 115140952)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCStopSoundLibEventCineBloc() = default;
    bool Serialize(qISerializer& a_roSerializer) override;     // the bloc part, identifier, force stop
    // "qCCineBlocStopSoundLibEvent" is this class's former name.
    bool OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo) override;
    float GetDuration() const override { return 1.0f; }
    // Stops the play blocs of every cinematic of the context whose identifier is exactly this one's.
    void Entering(qSTime const& a_roTime) override;

    qCTString<char> m_sInstanceIdentifier;
    bool m_bForceStop = false;
};
