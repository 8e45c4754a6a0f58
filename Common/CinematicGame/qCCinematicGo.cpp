// The cinematic game object and its state record.
#include "Common/CinematicGame/qCCinematicGo.h"

#include <cfloat>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

// Wraps one cinematic component as a game object and lets its play state be saved. The object owns
// the component as a member and passes play, stop and time calls on to it; the reflected methods
// expose the same calls to scripts. For a saved game, GetGoStateType names the record class, and
// SaveGoState and LoadGoState copy the play state between that record and the component.
qIMPLEMENT_CLASS(qCCinematicGoState);
qIMPLEMENT_CLASS(qCCinematicGo);

namespace
{
template <class T>
unsigned long CineGoOffset(T const& a_roSample, void const* a_pMember)
{
    // Works for nested members too: the record's fields sit inside m_oState, yet their offsets
    // count from the start of the record.
    return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - reinterpret_cast<char const*>(&a_roSample));
}
} // namespace

void qCCinematicGoState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Cinematic state"_qs);
    qCCinematicGoState const o;
    qTRegisterAttribute<bool>(a_roMetaClass, 124884950, "m_oState.m_bHasEverPlayed"_qs,
                              CineGoOffset(o, &o.m_oState.m_bHasEverPlayed));
    qTRegisterAttribute<bool>(a_roMetaClass, 124884951, "m_oState.m_bIsPlaying"_qs, CineGoOffset(o, &o.m_oState.m_bIsPlaying));
    qTRegisterAttribute<bool>(a_roMetaClass, 124884952, "m_oState.m_bIsLooping"_qs, CineGoOffset(o, &o.m_oState.m_bIsLooping));
    qTRegisterAttribute<bool>(a_roMetaClass, 124884953, "m_oState.m_bIsStuck"_qs, CineGoOffset(o, &o.m_oState.m_bIsStuck));
    qTRegisterAttribute<float>(a_roMetaClass, 124884954, "m_oState.m_fCurTime"_qs, CineGoOffset(o, &o.m_oState.m_fCurTime));
}

bool qCCinematicGoState::Serialize(qISerializer& s)
{
    // Saving uses the latest form; loading asks which minor the data was stored with.
    unsigned int const uMinor = s.IsSaving() ? 1u : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qIGoState::Serialize(s) || !s.Serialize(m_oState.m_bHasEverPlayed, ""))
        return false;
    // Minor 0 data ends after the first flag, so reading on would consume what follows it. The
    // other four fields then keep the values they had.
    return uMinor < 1 || (s.Serialize(m_oState.m_bIsPlaying, "") && s.Serialize(m_oState.m_bIsLooping, "") &&
                          s.Serialize(m_oState.m_bIsStuck, "") && s.Serialize(m_oState.m_fCurTime, ""));
}

void qCCinematicGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Cinematic"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/cine-go.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Build());
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qTRegisterMethod(a_roMetaClass, &qCCinematicGo::Sc_PlayCinematic, 27103798, "Sc_PlayCinematic"_qs)
        .SetIcon("Editor/Icon/16-arrow-right.png"_qs);
    qTRegisterMethod(a_roMetaClass, &qCCinematicGo::Sc_PlayCinematicLoop, 27103799, "Sc_PlayCinematicLoop"_qs)
        .SetIcon("Editor/Icon/16-arrow-right.png"_qs);
    qTRegisterMethod(a_roMetaClass, &qCCinematicGo::Sc_StopCinematic, 27103800, "Sc_StopCinematic"_qs)
        .SetIcon("Editor/Icon/16-square-red.png"_qs);
    qTRegisterMethod(a_roMetaClass, &qCCinematicGo::Sc_IsPlayingCinematic, 27103801, "Sc_IsPlayingCinematic"_qs);
    qTRegisterMethod(a_roMetaClass, &qCCinematicGo::Sc_HasEverPlayed, 27103802, "Sc_HasEverPlayed"_qs);
    qTRegisterMethod(a_roMetaClass, &qCCinematicGo::Sc_GetCinematicCurrentTime, 27103803, "Sc_GetCinematicCurrentTime"_qs);
    qTRegisterMethod(a_roMetaClass, &qCCinematicGo::Sc_Stick, 27103804, "Sc_Stick"_qs);
    qTRegisterMethod(a_roMetaClass, &qCCinematicGo::Sc_Unstick, 27103805, "Sc_Unstick"_qs);
    qTRegisterMethod(a_roMetaClass, &qCCinematicGo::Sc_Pause, 27103806, "Sc_Pause"_qs);
}

// The component is a member, so it is registered with the base, not allocated.
qCCinematicGo::qCCinematicGo() { AddExistingComponent(m_oCineCpt, qCTStr<char>()); }

// Members are destroyed before the base class, so the component is taken off the base's list while
// it still exists.
qCCinematicGo::~qCCinematicGo() { RemoveComponent(m_oCineCpt); }

bool qCCinematicGo::Serialize(qISerializer& s)
{
    return qCGameObject::Serialize(s) && s.Serialize(static_cast<qISerializable&>(m_oCineCpt), nullptr);
}

void qCCinematicGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    // Minimum above maximum marks the box as empty: merging it with another by smallest and
    // largest leaves the other unchanged, where a zero box would pull in the world origin.
    a_roBox.m_b3Box = qCBox3(qCVec3(FLT_MAX, FLT_MAX, FLT_MAX), qCVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
}

qIMetaClass const* qCCinematicGo::GetGoStateType() const { return qCTRegisterClass<qCCinematicGoState>::ms_pMetaClass; }

void qCCinematicGo::SaveGoState(qIGoState& a_roState) const
{
    // The cast is unchecked; the record must be of the class GetGoStateType returns.
    m_oCineCpt.SavePlayState(static_cast<qCCinematicGoState&>(a_roState).m_oState);
}

void qCCinematicGo::LoadGoState(qIGoState const& a_roState)
{
    m_oCineCpt.LoadPlayState(static_cast<qCCinematicGoState const&>(a_roState).m_oState);
}

float qCCinematicGo::Sc_GetCinematicCurrentTime() const
{
    // Time 0 is a valid play position, so a negative value tells scripts that nothing is playing.
    return m_oCineCpt.IsPlayingCinematic() ? m_oCineCpt.GetCinematicCurrentTime() : -1.0f;
}
