// The composite effect object: its delay components, state record, stored
// form, registration, plays and stops, and the editing of its lists.
#include "Common/Game/qFxGo.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Math/qBox3.h"
#include "Common/Math/qOBox3.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Reflection/qTypedPtr.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCGoCptParticleDelay);
qIMPLEMENT_CLASS(qCGoCptParticleEffectDelay);
qIMPLEMENT_CLASS(qCFxGoState);
qIMPLEMENT_CLASS(qCFxGo);

// One generator is shared by all effect objects, so the sound a play picks also depends on how
// many draws other objects made before it.
qCRandom qCFxGo::g_oFxGoSoundRandom{1};

namespace qFxGoLocal
{
using Step = qCTGameAtomArrayScheduleStep<qCFxGo, &qCFxGo::_UpdateDelayedTasks, qCFxGo::c_iStepPriority,
                                          qCFxGo::c_uStepId, false>;

// Rows: the rotated axes; row 3: the translation.
qCMatrix4 Matrix(qCQuaternion const& a_q, qCVec3 const& a_v)
{
    // Only the orientation and row 3 are written; the remaining elements stay as the default
    // constructor leaves them.
    qCMatrix4 m;
    m.SetOrientation(a_q);
    m.SetRow(3, a_v);
    return m;
}
}   // namespace qFxGoLocal

// ---- delay components ----

void qCGoCptParticleDelay::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Particle SubFx"_qs);
    a_roMetaClass.SetIcon(qIcons::Particle);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    // A throwaway instance, needed only because qLogicGoOffset works out a member's offset from an
    // object and that member.
    qCGoCptParticleDelay const o;
    qTRegisterAttribute<float>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_fDelay"_qs, qLogicGoOffset(o, o.m_fDelay))
        .SetUnit(qCUnit::S);
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_sUiName"_qs,
                                         qLogicGoOffset(o, o.m_sUiName))
        .SetLabel("Name"_qs);
}

bool qCGoCptParticleDelay::Serialize(qISerializer& s)
{
    // Saving writes the newest layout, so this 1 has to match the minor given to SetVersion. A
    // record of minor 0 ends after the delay, and m_sUiName then keeps the value it had.
    unsigned int const uMinor = s.IsSaving() ? 1 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    return qCGoCptParticle::Serialize(s) && s.Serialize(m_fDelay, nullptr) &&
           (uMinor < 1 || s.Serialize(m_sUiName, nullptr));
}

void qCGoCptParticleDelay::BuildShortName(qCTString<char>& a_rsOut) const
{
    // Without a name typed in by the user, the general short name is used, so the entry is never
    // shown blank.
    if (m_sUiName.GetLength() == 0)
        return qISerializable::BuildShortName(a_rsOut);
    a_rsOut = m_sUiName;
}

void qCGoCptParticleDelay::_DelayedPlay(qIDelayedTask& a_roTask)
{
    // The task carries the place and rotation given to Play, not those the object has now: a
    // delayed part appears where the effect was started, even if the object has moved since.
    EmitInstantAt(a_roTask.m_vPosition, a_roTask.m_qRotation, a_roTask.m_oTime);
    Play();
    // Allocated by _NewTask and freed here, once its callback has run, so the task must not be
    // read after this line. Tasks that never get to run are freed by FreeAll instead.
    delete &a_roTask;
}

void qCGoCptParticleEffectDelay::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Particle SubEffect"_qs);
    a_roMetaClass.SetIcon(qIcons::Particle);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    qCGoCptParticleEffectDelay const o;
    qTRegisterAttribute<float>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_fDelay"_qs, qLogicGoOffset(o, o.m_fDelay))
        .SetUnit(qCUnit::S);
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_sUiName"_qs,
                                         qLogicGoOffset(o, o.m_sUiName))
        .SetLabel("Name"_qs);
}

bool qCGoCptParticleEffectDelay::Serialize(qISerializer& s)
{
    // As with the particle component, the 1 goes together with the minor in SetVersion: a new
    // field needs both raised and a check of its own.
    unsigned int const uMinor = s.IsSaving() ? 1 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    return qCGoCptParticleEffect::Serialize(s) && s.Serialize(m_fDelay, nullptr) &&
           (uMinor < 1 || s.Serialize(m_sUiName, nullptr));
}

void qCGoCptParticleEffectDelay::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_sUiName.GetLength() == 0)
        return qISerializable::BuildShortName(a_rsOut);
    a_rsOut = m_sUiName;
}

void qCGoCptParticleEffectDelay::_DelayedPlay(qIDelayedTask& a_roTask)
{
    // The effect takes its place from a transform set before Play, unlike the particle component,
    // which gets it with the emit call. Playing first would start it at the old place.
    SetTransform(qFxGoLocal::Matrix(a_roTask.m_qRotation, a_roTask.m_vPosition));
    Play(a_roTask.m_oTime);
    delete &a_roTask;
}

// ---- state ----

void qCFxGoState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("FX state"_qs);
    qCFxGoState const o;
    qTRegisterAttribute<bool>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_bIsPlaying"_qs,
                              qLogicGoOffset(o, o.m_bIsPlaying));
}

bool qCFxGoState::Serialize(qISerializer& s) { return qIGoState::Serialize(s) && s.Serialize(m_bIsPlaying, nullptr); }

// ---- object ----

void qCFxGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("FX"_qs);
    a_roMetaClass.SetHelp("Particles and sounds to play simultaneously"_qs);
    a_roMetaClass.SetIcon(qIcons::Fx);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    qCFxGo const o;
    qTRegisterAttribute<qCGameCallSignal>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_oSignal"_qs,
                                          qLogicGoOffset(o, o.m_oSignal));
    qTRegisterAttribute<bool>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_bRandomizeSounds"_qs,
                              qLogicGoOffset(o, o.m_bRandomizeSounds))
        .SetLabel("Randomize sounds"_qs);
    qTRegisterAttribute<bool>(a_roMetaClass, qIMetaItem::GetNewDynamicId(), "m_bPlayOnStart"_qs,
                              qLogicGoOffset(o, o.m_bPlayOnStart))
        .SetLabel("Play On Start"_qs);
    qTRegisterMethod(a_roMetaClass, &qCFxGo::Sc_Play, qIMetaItem::GetNewDynamicId(), "Sc_Play"_qs).SetLabel("Play"_qs);
    qTRegisterMethod(a_roMetaClass, &qCFxGo::Sc_PlayAt, qIMetaItem::GetNewDynamicId(), "Sc_PlayAt"_qs, "Target"_qs)
        .SetHelp("Play at Target position"_qs);
    qTRegisterMethod(a_roMetaClass, &qCFxGo::Sc_Stop, qIMetaItem::GetNewDynamicId(), "Sc_Stop"_qs).SetLabel("Stop"_qs);
    qTRegisterMethod(a_roMetaClass, &qCFxGo::Sc_StopImmediate, qIMetaItem::GetNewDynamicId(), "Sc_StopImmediate"_qs)
        .SetLabel("Stop and kills effect immediately"_qs);
    qTRegisterMethod(a_roMetaClass, &qCFxGo::Sc_ShowFx, qIMetaItem::GetNewDynamicId(), "Sc_ShowFx"_qs);
    qTRegisterMethod(a_roMetaClass, &qCFxGo::Sc_HideFx, qIMetaItem::GetNewDynamicId(), "Sc_HideFx"_qs);
}

qCFxGo::qCFxGo() : m_oSignal(*this) {}

qCFxGo::~qCFxGo()
{
    // The scheduler must let go of this object before it is gone, or it would go on calling
    // _UpdateDelayedTasks on freed memory. The tasks go next, as their callbacks point at the
    // sub-effects deleted below.
    _LeaveStep();
    m_oTasks.FreeAll();
    // Sub-effects added while unregistered are still components: they leave first.
    for (unsigned int u = GetComponents().GetLength(); u-- > 0;)
    {
        // Counting down keeps the index valid while RemoveComponent takes entries out of the list
        // being walked. Other components are passed over, since this class does not own them.
        qCGoComponent* const p = GetComponents()[u];
        if (_IsSubEffect(*p))
            RemoveComponent(*p);
    }
    for (qCGoCptSoundDelay* p : m_vpSounds)
        delete p;
    for (qCGoCptParticleDelay* p : m_vpParticles)
        delete p;
    for (qCGoCptParticleEffectDelay* p : m_vpParticleEffects)
        delete p;
}

template <class T>
bool qCFxGo::_SerializeList(qISerializer& s, qCTVector<T*>& a_rvp)
{
    // Saving writes the count and then each sub-effect. Loading reads the count into the same
    // variable and creates that many objects, which the list then owns.
    unsigned int uCount = a_rvp.GetLength();
    if (!s.Serialize(uCount, nullptr))
        return false;
    if (s.IsSaving())
    {
        for (T* p : a_rvp)
            if (!s.Serialize(static_cast<qISerializable&>(*p), nullptr))
                return false;
        return true;
    }
    // Every stored sub-effect takes at least one byte.
    if (uCount > c_uMaxSerializedVectorLength || uCount > s.GetRemainingInput())
        return false;
    for (unsigned int u = 0; u < uCount; ++u)
    {
        T* const p = new T();
        if (!s.Serialize(static_cast<qISerializable&>(*p), nullptr))
        {
            // Not in the list yet, so nobody else would free it. Those loaded before it are in the
            // list and are freed by the destructor.
            delete p;
            return false;
        }
        a_rvp.AddParam(p);
    }
    return true;
}

bool qCFxGo::Serialize(qISerializer& s)
{
    // The 3 has to match the minor in SetVersion. Later fields were added at the end, each behind
    // its own minor: a record of minor 1 gives the three lists and m_bRandomizeSounds and then
    // ends successfully, with the signal and m_bPlayOnStart left as they were.
    unsigned int const uMinor = s.IsSaving() ? 3 : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCPosRotGo::Serialize(s) || !_SerializeList(s, m_vpSounds) || !_SerializeList(s, m_vpParticles) ||
        !_SerializeList(s, m_vpParticleEffects))
        return false;
    if (uMinor >= 1 && !s.Serialize(m_bRandomizeSounds, nullptr))
        return false;
    if (uMinor >= 2 && !m_oSignal.Serialize(s, nullptr))
        return false;
    return uMinor < 3 || s.Serialize(m_bPlayOnStart, nullptr);
}

void qCFxGo::_ResetCurrentFromInitial()
{
    m_vCurrentPos = GetInitialPos();
    m_qCurrentRot = GetInitialRot();
    m_mCurrentTransform = qFxGoLocal::Matrix(m_qCurrentRot, m_vCurrentPos);
}

// A sub-effect added while unregistered is a component already: it is not added twice.
void qCFxGo::OnGameRegister()
{
    // Has to come first: the loops below hand the current position, rotation and transform to the
    // particles.
    _ResetCurrentFromInitial();
    auto const Attach = [this](qCGoComponent& a_ro) {
        // AddExistingComponent takes an object that already exists and does not create one; the
        // three lists stay the owners.
        if (!_IsComponent(a_ro))
            AddExistingComponent(a_ro, qCTStr<char>());
    };
    for (qCGoCptSoundDelay* p : m_vpSounds)
        Attach(*p);
    for (qCGoCptParticleDelay* p : m_vpParticles)
    {
        Attach(*p);
        p->SetTranslation(m_vCurrentPos);
        p->SetRotation(m_qCurrentRot);
    }
    for (qCGoCptParticleEffectDelay* p : m_vpParticleEffects)
    {
        Attach(*p);
        p->SetTransform(m_mCurrentTransform);
    }
    // Comes after the loops, so the sub-effects are already components when the base class
    // registers.
    qCPosRotGo::OnGameRegister();
    // The signal is registered with a scene, so without one this step is skipped.
    if (qCGameScene* const pScene = GetScene())
        m_oSignal.OnGameRegister(*pScene);
}

void qCFxGo::OnPostGameRegister()
{
    qCPosRotGo::OnPostGameRegister();
    m_oSignal.OnPostGameRegister();
}

void qCFxGo::OnGameUnregister()
{
    m_oSignal.OnGameUnregister();
    // _LeaveStep reaches the scheduler through GetScene(), so it runs before the base class
    // unregisters.
    _LeaveStep();
    qCPosRotGo::OnGameUnregister();
    // Removing a component does not free it: the sub-effects stay in their lists, and the next
    // OnGameRegister attaches the same objects again.
    for (qCGoCptSoundDelay* p : m_vpSounds)
        RemoveComponent(*p);
    for (qCGoCptParticleDelay* p : m_vpParticles)
        RemoveComponent(*p);
    for (qCGoCptParticleEffectDelay* p : m_vpParticleEffects)
        RemoveComponent(*p);
    // Forgotten so that a later AttachToNode with the same node is not taken for a repeat and
    // skipped.
    m_pAttachNode = nullptr;
    // Waiting tasks point at sub-effects, and _Remove deletes one of them right after
    // unregistering and registering again.
    ClearDelayedTasks();
}

void qCFxGo::GameStart()
{
    qCPosRotGo::GameStart();
    // The game starts from the placed position, whatever SetCurrentPos or SetCurrentRot did
    // before. It has to precede Play, which is given these values.
    _ResetCurrentFromInitial();
    if (m_bPlayOnStart)
        Play(m_vCurrentPos, m_qCurrentRot, nullptr);
}

void qCFxGo::GameStop()
{
    _LeaveStep();
    if (m_bPlaying)
        StopImmediate();
    qCPosRotGo::GameStop();
}

void qCFxGo::SetVisible(bool a_bVisible)
{
    qCPosRotGo::SetVisible(a_bVisible);
    for (qCGoCptParticleEffectDelay* p : m_vpParticleEffects)
        p->SetVisible(a_bVisible);
}

void qCFxGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    // A cube of side 1 around the initial position, so an object without particles still has a
    // size: at x = 10 it reaches from 9.5 to 10.5. Sounds add nothing to it.
    qCVec3 const v = GetInitialPos();
    qCBox3 oBox(v - qCVec3(0.5f, 0.5f, 0.5f), v + qCVec3(0.5f, 0.5f, 0.5f));
    qCBox3 oPart;
    for (qCGoCptParticleDelay const* p : m_vpParticles)
    {
        p->GetWorldBox(oPart);
        oBox.Extend(oPart);
    }
    for (qCGoCptParticleEffectDelay const* p : m_vpParticleEffects)
    {
        p->GetWorldBox(oPart);
        oBox.Extend(oPart);
    }
    a_roBox = qCOBox3(qCMatrix4(), oBox);
}

qIMetaClass const* qCFxGo::GetGoStateType() const { return qCTRegisterClass<qCFxGoState>::ms_pMetaClass; }

void qCFxGo::SaveGoState(qIGoState& a_roState) const { static_cast<qCFxGoState&>(a_roState).m_bIsPlaying = m_bPlaying; }

void qCFxGo::LoadGoState(qIGoState const& a_roState)
{
    // The record holds only whether the effect was playing, not how far it had got. A record that
    // says "not playing" starts nothing, and it does not stop an effect already running.
    if (static_cast<qCFxGoState const&>(a_roState).m_bIsPlaying)
        Play();
}

void qCFxGo::SetInitialPos(qCVec3 const& a_v)
{
    qCPosRotGo::SetInitialPos(a_v);
    // Placing the object also moves the current position, and through SetCurrentPos the particles
    // follow at once.
    SetCurrentPos(a_v);
}

void qCFxGo::SetInitialRot(qCQuaternion const& a_q)
{
    qCPosRotGo::SetInitialRot(a_q);
    SetCurrentRot(a_q);
}

void qCFxGo::SetCurrentPos(qCVec3 const& a_v)
{
    m_vCurrentPos = a_v;
    // Only the translation row changes, so the rotation in the matrix is kept. Particles take
    // position and rotation separately, while the effects need the whole matrix.
    m_mCurrentTransform.SetRow(3, a_v);
    for (qCGoCptParticleDelay* p : m_vpParticles)
        p->SetTranslation(a_v);
    for (qCGoCptParticleEffectDelay* p : m_vpParticleEffects)
        p->SetTransform(m_mCurrentTransform);
}

void qCFxGo::SetCurrentRot(qCQuaternion const& a_q)
{
    m_qCurrentRot = a_q;
    m_mCurrentTransform.SetOrientation(a_q);
    for (qCGoCptParticleDelay* p : m_vpParticles)
        p->SetRotation(a_q);
    for (qCGoCptParticleEffectDelay* p : m_vpParticleEffects)
        p->SetTransform(m_mCurrentTransform);
}

void qCFxGo::AttachToNode(qI3dGraphNode* a_pNode)
{
    if (a_pNode == m_pAttachNode)
        return;
    m_pAttachNode = a_pNode;
    // Null only forgets the node: the particle nodes stay where they hang. Any other node takes
    // them over below.
    if (!a_pNode)
        return;
    auto const Move = [a_pNode](qI3dGraphNode* a_p) {
        if (!a_p)
            return;
        // Taken off the old parent first, so the node does not end up under two parents.
        a_p->DetachFromParent();
        a_pNode->AttachChild(*a_p);
    };
    for (qCGoCptParticleDelay* p : m_vpParticles)
        Move(p->GetHolderNode());
    for (qCGoCptParticleEffectDelay* p : m_vpParticleEffects)
        Move(p->GetNode());
}

qIDelayedTask& qCFxGo::_NewTask(qCVec3 const& a_vPosition, qCQuaternion const& a_qRotation)
{
    // Whoever calls this has to set the callback and hand the task to m_oTasks. From then on it is
    // freed by its own callback or by FreeAll.
    qIDelayedTask* const p = new qIDelayedTask();
    p->m_vPosition = a_vPosition;
    p->m_qRotation = a_qRotation;
    return *p;
}

void qCFxGo::_PlaySound(qCGoCptSoundDelay& a_roSound, qCVec3 const& a_vPosition, qCQuaternion const& a_qRotation)
{
    // Only a delay above zero makes a task; zero or a negative value plays at once.
    if (a_roSound.m_fDelay > 0.0f)
    {
        qIDelayedTask& ro = _NewTask(a_vPosition, a_qRotation);
        ro.m_oCallback = qCTCall1<qIDelayedTask&>(&a_roSound, &qCGoCptSoundDelay::_DelayedPlay);
        m_oTasks.Add(ro, a_roSound.m_fDelay);
    }
    else
        a_roSound.Play3d(a_vPosition, 0, nullptr);
}

void qCFxGo::Play(qCVec3 const& a_vPosition, qCQuaternion const& a_qRotation, qSTime const* a_pTime)
{
    // Playing a hidden object shows it again, so a play after a hide can be seen.
    if (!IsVisible())
        SetVisible(true);
    m_bPlaying = true;
    qCGameScene* const pScene = GetScene();
    // Read once and passed to each particle and effect without a delay, so they share one start
    // time. A time from the caller wins over the scene's; without either it is a default qSTime.
    qSTime const oTime = a_pTime ? *a_pTime : (pScene ? pScene->GetTime() : qSTime());
    unsigned int const uSounds = m_vpSounds.GetLength();
    // Without randomizing, every sound of the list is played; with it, just one. A single sound is
    // played without a draw, and an empty list plays nothing. With three sounds the draw is given
    // 2, the highest index.
    if (!m_bRandomizeSounds)
    {
        for (qCGoCptSoundDelay* p : m_vpSounds)
            _PlaySound(*p, a_vPosition, a_qRotation);
    }
    else if (uSounds == 1)
        _PlaySound(*m_vpSounds[0], a_vPosition, a_qRotation);
    else if (uSounds > 1)
        _PlaySound(*m_vpSounds[unsigned(g_oFxGoSoundRandom.GetInt(int(uSounds - 1)))], a_vPosition, a_qRotation);
    for (qCGoCptParticleDelay* p : m_vpParticles)
    {
        if (p->m_fDelay > 0.0f)
        {
            qIDelayedTask& ro = _NewTask(a_vPosition, a_qRotation);
            ro.m_oCallback = qCTCall1<qIDelayedTask&>(p, &qCGoCptParticleDelay::_DelayedPlay);
            m_oTasks.Add(ro, p->m_fDelay);
        }
        else
        {
            p->EmitInstantAt(a_vPosition, a_qRotation, oTime);
            p->Play();
        }
    }
    for (qCGoCptParticleEffectDelay* p : m_vpParticleEffects)
    {
        if (p->m_fDelay > 0.0f)
        {
            qIDelayedTask& ro = _NewTask(a_vPosition, a_qRotation);
            ro.m_oCallback = qCTCall1<qIDelayedTask&>(p, &qCGoCptParticleEffectDelay::_DelayedPlay);
            m_oTasks.Add(ro, p->m_fDelay);
        }
        else
        {
            p->SetTransform(qFxGoLocal::Matrix(a_qRotation, a_vPosition));
            p->Play(oTime);
        }
    }
    // The step is entered only while something waits, so an effect without delays costs no update.
    // Tasks of an earlier play are not cleared by a new one; both sets run.
    if (!m_oTasks.IsEmpty())
        _EnterStep();
    // Comes last, when everything without a delay has started and the rest is queued, so a
    // receiver that calls Stop also catches the queued parts. It reports the position played at,
    // which need not be the object's own.
    m_oSignal.Call(qCGameCallSignalInfo(*this, a_vPosition));
}

void qCFxGo::Sc_PlayAt(qCTypedPtr a_oTarget)
{
    qCVec3 v;
    // If no position can be found from the parameter, nothing is played. The rotation is the
    // default one, not the object's.
    if (qCGameObject::FindScriptPosFromParameter(a_oTarget, v))
        Play(v, qCQuaternion(), nullptr);
}

void qCFxGo::Sc_PlayAtToward(qCTypedPtr a_oAt, qCTypedPtr a_oToward)
{
    qCVec3 vAt, vToward;
    if (!qCGameObject::FindScriptPosFromParameter(a_oAt, vAt) ||
        !qCGameObject::FindScriptPosFromParameter(a_oToward, vToward))
        return;
    qCVec3 const d = vToward - vAt;
    qCMatrix4 m;
    // Measures only the horizontal part of the direction: (3, 5, 4) gives 5 and can be used, (0,
    // 5, 0) gives 0. In that case the direction lies along the up vector and no sideways axis can
    // be derived from the two.
    if (std::sqrt(d.m_fX * d.m_fX + d.m_fZ * d.m_fZ) > 1e-7f)
        m.SetRotationFromAtBestUp(d, qCVec3(0.0f, 1.0f, 0.0f));
    else
    {
        // Straight up or down: no horizontal direction to face.
        m.SetRow(0, qCVec3(1.0f, 0.0f, 0.0f));
        // The three rows are unit vectors at right angles, and row 0 cross row 1 gives row 2, so
        // the matrix is a pure rotation that can be turned into a quaternion.
        m.SetRow(1, qCVec3(0.0f, 0.0f, -1.0f));
        m.SetRow(2, qCVec3(0.0f, 1.0f, 0.0f));
    }
    qCQuaternion q;
    q.SetFromMatrix(m);
    Play(vAt, q, nullptr);
}

void qCFxGo::Stop()
{
    // Parts still waiting are dropped, so nothing starts after the stop. Sounds already started
    // are left to play out; only StopImmediate ends them. The step is not left here: the next
    // update finds the list empty and does it.
    m_oTasks.FreeAll();
    for (qCGoCptParticleDelay* p : m_vpParticles)
        p->Stop();
    for (qCGoCptParticleEffectDelay* p : m_vpParticleEffects)
        p->Stop();
    m_bPlaying = false;
}

void qCFxGo::StopImmediate()
{
    m_oTasks.FreeAll();
    for (qCGoCptSoundDelay* p : m_vpSounds)
        p->StopImmediate();
    for (qCGoCptParticleDelay* p : m_vpParticles)
        p->StopImmediate();
    for (qCGoCptParticleEffectDelay* p : m_vpParticleEffects)
        p->StopImmediate();
}

void qCFxGo::_UpdateDelayedTasks(qSTime const& a_roTime)
{
    m_oTasks.Update(a_roTime);
    // With delays of 0.5 and 2 seconds the step stays after the first task, as one is still
    // waiting, and is left after the second. The next play with a delay enters it again.
    if (m_oTasks.IsEmpty())
        _LeaveStep();
}

void qCFxGo::_EnterStep()
{
    qCGameScene* const pScene = GetScene();
    // The flag keeps a second play from registering the step twice. Without a scene nothing is
    // registered and the flag stays false, so the tasks wait in the list and a later play with a
    // scene can still enter the step.
    if (m_bInStep || !pScene)
        return;
    m_bInStep = true;
    using qFxGoLocal::Step;
    Step::RegisterToSchedulerT(pScene->GrabScheduler(), *this, qCTStr<char>(), Step::c_iPriority, Step::c_uId,
                               Step::c_bParallel);
}

void qCFxGo::_LeaveStep()
{
    if (!m_bInStep)
        return;
    // Cleared whether or not a scene is found, so this must be called while the scene can still be
    // reached. The priority, id and parallel flag passed below have to be those used when
    // entering.
    m_bInStep = false;
    using qFxGoLocal::Step;
    if (qCGameScene* const pScene = GetScene())
        Step::UnregisterFromScheduler(pScene->GrabScheduler(), *this, Step::c_iPriority, Step::c_uId, Step::c_bParallel);
}

// ---- editing ----

bool qCFxGo::_IsComponent(qCGoComponent const& a_ro) const
{
    // Compares addresses, not contents: two sub-effects with equal settings are still different
    // components.
    for (qCGoComponent const* p : GetComponents())
        if (p == &a_ro)
            return true;
    return false;
}

bool qCFxGo::_IsSubEffect(qCGoComponent const& a_ro) const
{
    for (qCGoCptSoundDelay const* p : m_vpSounds)
        if (p == &a_ro)
            return true;
    for (qCGoCptParticleDelay const* p : m_vpParticles)
        if (p == &a_ro)
            return true;
    for (qCGoCptParticleEffectDelay const* p : m_vpParticleEffects)
        if (p == &a_ro)
            return true;
    return false;
}

template <class T>
T* qCFxGo::_Add(qCTVector<T*>& a_rvp, char const* a_szFormat)
{
    T* const p = new T();
    if (IsGameRegistered())
    {
        // While registered, the list is changed only between a full unregister and register, so
        // the new part is attached and placed like the loaded ones. This also drops waiting tasks
        // and the attach node.
        OnGameUnregister();
        a_rvp.AddParam(p);
        OnGameRegister();
        OnPostGameRegister();
        return p;
    }
    a_rvp.AddParam(p);
    qCTString<char> sName;
    // The list already contains the new entry, so numbering starts at 1: the first sound becomes
    // "Sounds 1".
    sName.Print(a_szFormat, a_rvp.GetLength());
    AddExistingComponent(*p, sName);
    return p;
}

template <class T>
void qCFxGo::_Remove(qCTVector<T*>& a_rvp)
{
    if (a_rvp.GetLength() == 0)
        return;
    // It is always the last entry that goes, and an empty list is left as it is. The pointer is
    // kept because the delete has to wait until the list and the components no longer hold it.
    T* const p = a_rvp[a_rvp.GetLength() - 1];
    if (IsGameRegistered())
    {
        OnGameUnregister();
        // Has to happen before registering again, or OnGameRegister would attach the sub-effect
        // that is about to be deleted.
        a_rvp.Remove(a_rvp.GetLength() - 1);
        OnGameRegister();
        OnPostGameRegister();
    }
    else
    {
        // A play while unregistered leaves tasks that may start this sub-effect.
        ClearDelayedTasks();
        // A sub-effect loaded from a file and never registered is in the list but is not a
        // component yet, so there may be nothing to remove.
        if (_IsComponent(*p))
            RemoveComponent(*p);
        a_rvp.Remove(a_rvp.GetLength() - 1);
    }
    delete p;
}

qCGoCptSoundDelay* qCFxGo::AddSound() { return _Add(m_vpSounds, "Sounds %u"); }
qCGoCptParticleDelay* qCFxGo::AddParticle() { return _Add(m_vpParticles, "Particles %u"); }
qCGoCptParticleEffectDelay* qCFxGo::AddParticleEffect() { return _Add(m_vpParticleEffects, "ParticleEffects %u"); }
void qCFxGo::RemoveSound() { _Remove(m_vpSounds); }
void qCFxGo::RemoveParticle() { _Remove(m_vpParticles); }
void qCFxGo::RemoveParticleEffect() { _Remove(m_vpParticleEffects); }
