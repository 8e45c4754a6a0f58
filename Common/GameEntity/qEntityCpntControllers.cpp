// The key controller and the basic pad controller, with their settings.
#include "Common/GameEntity/qEntityCpntControllers.h"

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntTopDownCamera.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Serialization/qSerializer.h"

// Turns key states into activation of sibling components and, for the pad, stick positions into
// published directions. Link looks up the targets and sets the keys, activation adds the key
// actions to the input module and connects the pre-update, and each pre-update hands the current
// state on. Deactivation undoes the activation steps in reverse order, and Unlink drops the
// targets.
qIMPLEMENT_CLASS(qCEntityCpntKeyControllerSettings);
qIMPLEMENT_CLASS(qCEntityCpntKeyController);
qIMPLEMENT_CLASS(qCEntityCpntBasicPadControllerSettings);
qIMPLEMENT_CLASS(qCEntityCpntBasicPadController);

void qCEntityCpntKeyControllerSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Key Controller"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/button-finger.png"_qs);
}

bool qCEntityCpntKeyControllerSettings::Serialize(qISerializer& a_roSerializer)
{
    // Stops at the first failure, which leaves the later fields at the values they had.
    return qIEntityCpntSettings::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_eKey, "")
           && a_roSerializer.Serialize(m_oTargetCpnt, "");
}

qIEntityCpnt* qCEntityCpntKeyControllerSettings::NewCpnt() const { return new qCEntityCpntKeyController(*this); }

void qCEntityCpntKeyController::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntKeyController::Link()
{
    qIEntityCpnt::Link();
    // Looked up once against the component's own entity and kept until Unlink, so the pre-update
    // needs no search. The key, too, is taken from the settings only here: a later change of
    // m_eKey has no effect before the next Link.
    m_pTargetCpnt = m_roKeySettings.m_oTargetCpnt.GetCpnt(*m_pEntity);
    m_oKeyAction.SetKeys(m_roKeySettings.m_eKey, 0, 0);
}

void qCEntityCpntKeyController::Unlink()
{
    m_pTargetCpnt = nullptr;
    qIEntityCpnt::Unlink();
}

// Passes the state on in each pre-update, not just on a change, so a target switched off by
// something else while the key is held is asked to activate again. The pointer goes in unchecked,
// so SafeSetActivateCpnt has to accept null.
void qCEntityCpntKeyController::PreUpdate(qSTime const&) { SafeSetActivateCpnt(m_pTargetCpnt, m_oKeyAction.GetPressed()); }

void qCEntityCpntKeyController::InternActivate()
{
    m_oKeyAction.AddToModule(0xFFFFFFFFu);
    ConnectToPreUpdate(c_iPreUpdatePriority);
}

void qCEntityCpntKeyController::InternDeactivate()
{
    // Disconnected first, so that no pre-update reads the key action once it has left the module.
    DisconnectToPreUpdate(c_iPreUpdatePriority);
    m_oKeyAction.RemoveFromModule();
}

void qCEntityCpntBasicPadControllerSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Basic Pad Controller"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-pad.png"_qs);
}

qCEntityCpntBasicPadControllerSettings::qCEntityCpntBasicPadControllerSettings()
{
    m_oQuadDownCpnt.SetOwner(this);
    m_oQuadRightCpnt.SetOwner(this);
    m_oQuadLeftCpnt.SetOwner(this);
    m_oQuadUpCpnt.SetOwner(this);
}

bool qCEntityCpntBasicPadControllerSettings::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    return qIEntityCpntSettings::Serialize(s) && s.Serialize(m_oQuadDownCpnt, "") && s.Serialize(m_oQuadRightCpnt, "")
           && s.Serialize(m_oQuadLeftCpnt, "") && s.Serialize(m_oQuadUpCpnt, "");
}

qIEntityCpnt* qCEntityCpntBasicPadControllerSettings::NewCpnt() const { return new qCEntityCpntBasicPadController(*this); }

void qCEntityCpntBasicPadController::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntBasicPadController::Link()
{
    qIEntityCpnt::Link();
    // The order here ties targets to keys: down gets 94, right 95, left 96 and up 97. PreUpdate
    // relies on m_apCpnts and m_aoButtons sharing this index.
    qCEntityCpntPicker const* const apPickers[4] = {&m_roPadSettings.m_oQuadDownCpnt, &m_roPadSettings.m_oQuadRightCpnt,
                                                    &m_roPadSettings.m_oQuadLeftCpnt, &m_roPadSettings.m_oQuadUpCpnt};
    for (uint32_t i = 0; i < 4; ++i)
    {
        m_apCpnts[i] = apPickers[i]->GetCpnt(*m_pEntity);
        m_aoButtons[i].SetKeys(94 + i, 0, 0);
    }
}

void qCEntityCpntBasicPadController::Unlink()
{
    // Taken by reference to clear the array's own entries; a copy would leave them set.
    for (qIEntityCpnt*& rp : m_apCpnts)
        rp = nullptr;
    qIEntityCpnt::Unlink();
}

tEntityValueSignal* qCEntityCpntBasicPadController::GrabValueSignal(int a_iId)
{
    if (a_iId == c_iLeftStickValueId)
        return &m_oLeftStickSignal;
    if (a_iId == c_iRightStickValueId)
        return &m_oRightStickSignal;
    return qIEntityCpnt::GrabValueSignal(a_iId);
}

void qCEntityCpntBasicPadController::PreUpdate(qSTime const&)
{
    // Buttons come before sticks, so a target activated by a button is already on when this
    // frame's directions go out.
    for (unsigned int i = 0; i < 4; ++i)
        SafeSetActivateCpnt(m_apCpnts[i], m_aoButtons[i].GetPressed());
    // Outside a game the sticks turn by a default camera.
    static qCCamera const s_oNoCamera;
    qIGame* const pGame = qCEntityCpntTopDownCamera::GetEntityGame(*m_pEntity);
    qCCamera const& roCamera = pGame ? pGame->GrabCamera() : s_oNoCamera;
    // Published in each pre-update, even when unchanged, so listeners also hear of a released
    // stick. A stick at (0.05, 0.08) has length 0.094, inside the dead zone of 0.1, and goes out
    // as (0, 0, 0).
    qEntityPublish(m_oLeftStickSignal, _GetDirFromInputs(roCamera, m_oLeftStick, c_fDeadZone));
    qEntityPublish(m_oRightStickSignal, _GetDirFromInputs(roCamera, m_oRightStick, c_fDeadZone));
}

void qCEntityCpntBasicPadController::InternActivate()
{
    for (qCInputKeyAction& ro : m_aoButtons)
        ro.AddToModule(0xFFFFFFFFu);
    ConnectToPreUpdate(c_iPreUpdatePriority);
}

void qCEntityCpntBasicPadController::InternDeactivate()
{
    DisconnectToPreUpdate(c_iPreUpdatePriority);
    for (qCInputKeyAction& ro : m_aoButtons)
        ro.RemoveFromModule();
}
