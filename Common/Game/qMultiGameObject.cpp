// The prefab: its state record, loading and unloading its level, placing the
// children, the scene side, saved states and the stored form.
#include "Common/Game/qMultiGameObject.h"

#include <cfloat>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCMultiGameObjectState);
qIMPLEMENT_CLASS(qCMultiGameObject);

namespace
{
template <class T, class M>
unsigned long MultiGoOffset(T const& a_ro, M const& a_rMember)
{
    // The distance in bytes between the object's start and its member, taken on a real sample
    // object; a member 24 bytes in gives 24. The attributes are registered with it.
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&a_rMember) - reinterpret_cast<char const*>(&a_ro));
}

bool MultiGoSameVec(qCVec3 const& a_v0, qCVec3 const& a_v1)
{
    // Exact on purpose: MoveGO asks whether anything changed, not whether it is near. A NaN never
    // equals itself, so it counts as changed each time.
    return a_v0.m_fX == a_v1.m_fX && a_v0.m_fY == a_v1.m_fY && a_v0.m_fZ == a_v1.m_fZ;
}

bool MultiGoSameRot(qCQuaternion const& a_q0, qCQuaternion const& a_q1)
{
    // q and -q turn alike but differ here; that costs no more than one needless placement of the
    // children.
    return a_q0.m_fX == a_q1.m_fX && a_q0.m_fY == a_q1.m_fY && a_q0.m_fZ == a_q1.m_fZ && a_q0.m_fW == a_q1.m_fW;
}

// t + 2w(u × t) + 2u × (u × t), u the vector part of the unit quaternion q.
qCVec3 MultiGoRotate(qCQuaternion const& a_q, qCVec3 const& a_t)
{
    // Needs a unit quaternion, as nothing is normalised here. Example: a quarter turn about y, (0,
    // 0.707, 0, 0.707), with t = (1, 0, 0) gives c = (0, 0, -0.707) and cc = (-0.5, 0, 0), so the
    // result is (0, 0, -1).
    qCVec3 const u(a_q.m_fX, a_q.m_fY, a_q.m_fZ);
    qCVec3 const c = u.Cross(a_t);
    qCVec3 const cc = u.Cross(c);
    return a_t + c * (2.0f * a_q.m_fW) + cc * 2.0f;
}

// The Hamilton product q ⊗ r: r first, then q.
qCQuaternion MultiGoCompose(qCQuaternion const& q, qCQuaternion const& r)
{
    // The order matters: MoveGO passes the prefab's rotation as q and the child's own as r. With r
    // the identity (0, 0, 0, 1) the result is q.
    return qCQuaternion(q.m_fW * r.m_fX + q.m_fX * r.m_fW + q.m_fY * r.m_fZ - q.m_fZ * r.m_fY,
                        q.m_fW * r.m_fY - q.m_fX * r.m_fZ + q.m_fY * r.m_fW + q.m_fZ * r.m_fX,
                        q.m_fW * r.m_fZ + q.m_fX * r.m_fY - q.m_fY * r.m_fX + q.m_fZ * r.m_fW,
                        q.m_fW * r.m_fW - q.m_fX * r.m_fX - q.m_fY * r.m_fY - q.m_fZ * r.m_fZ);
}

// A child takes part in saved states only with a state type and a name, since LoadGoState finds a
// child's state again by its name.
bool MultiGoHasState(qCGameObject const& a_ro)
{
    qIMetaClass const* const p = a_ro.GetGoStateType();
    return p && p != qTGetNativeMetaClass<void>() && a_ro.GetGoName().GetLength();
}

// The references whose LoadLevel is running, innermost first: a level that
// holds a prefab of itself would otherwise load without end.
struct SMultiGoLoading
{
    // Both pointers refer to things owned by a LoadLevel call still running, so a record must be
    // off the chain before that call returns.
    qCResourceRef const* m_pRef;
    SMultiGoLoading const* m_pOuter;
};
SMultiGoLoading const* g_pMultiGoLoading = nullptr;

// Walks the whole chain, so detours are found too: if A holds B and B holds A, the inner A finds
// itself two steps out.
bool MultiGoIsLoading(qCResourceRef const& a_rRef)
{
    for (SMultiGoLoading const* p = g_pMultiGoLoading; p; p = p->m_pOuter)
        if (*p->m_pRef == a_rRef)
            return true;
    return false;
}
} // namespace

// ------------------------------------------------------------ state record

void qCMultiGameObjectState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Prefab state"_qs);
    // Minor 1 brought the m_bAddedToScene flag into the stored form; Serialize reads it only from
    // that minor on.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    qCMultiGameObjectState const oSample;
    qTRegisterAttribute<bool>(a_roMetaClass, 137628521, "m_bAddedToScene"_qs, MultiGoOffset(oSample, oSample.m_bAddedToScene));
    // The names share the flag's member id in the stored data.
    qTRegisterAttribute<qCTVector<qCTString<char>>>(a_roMetaClass, 137628521, "m_vNames"_qs,
                                                    MultiGoOffset(oSample, oSample.m_vNames));
    qTRegisterAttribute<qCTVector<qIGoState*>>(a_roMetaClass, 137628045, "m_vpStates"_qs,
                                               MultiGoOffset(oSample, oSample.m_vpStates));
}

// Copies deeply: each record destroys its states in ClearStates, so two records sharing one state
// would destroy it twice.
qCMultiGameObjectState::qCMultiGameObjectState(qCMultiGameObjectState const& a_roOther)
    : qIGoState(a_roOther), m_bAddedToScene(a_roOther.m_bAddedToScene), m_vNames(a_roOther.m_vNames)
{
    for (unsigned int u = 0; u < a_roOther.m_vpStates.GetLength(); ++u)
    {
        qISerializable* pClone = nullptr;
        if (qIGoState* const pState = a_roOther.m_vpStates[u])
            if (!qISerializable::CloneObject(*pState, pClone))
                pClone = nullptr;
        // Added even when null, for an empty slot or a failed clone. Skipping it would shift later
        // states against their names, which are paired by index.
        m_vpStates.AddParam(static_cast<qIGoState*>(pClone));
    }
}

// Destroys the owned states and empties both vectors together, as a name without its state at the
// same index means nothing.
void qCMultiGameObjectState::ClearStates()
{
    for (unsigned int u = 0; u < m_vpStates.GetLength(); ++u)
        qISerializer::_DestroyObject(m_vpStates[u]);
    m_vpStates.Clear();
    m_vNames.Clear();
}

bool qCMultiGameObjectState::Serialize(qISerializer& a_roSerializer)
{
    if (!qIGoState::Serialize(a_roSerializer))
        return false;
    // Flag, states, names: the loading branch below has to read in the same order.
    if (a_roSerializer.IsSaving())
        return a_roSerializer.Serialize(m_bAddedToScene, "")
            && qSTSerialize<qCTVector<qIGoState*>>::Serialize(a_roSerializer, m_vpStates, "")
            && qSTSerialize<qCTVector<qCTString<char>>>::Serialize(a_roSerializer, m_vNames, "");
    // The states held so far are owned here and have to be destroyed before the loader fills the
    // vector anew.
    ClearStates();
    if (a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor >= 1 && !a_roSerializer.Serialize(m_bAddedToScene, ""))
        return false;
    // A null state is kept in its slot: applying skips it.
    return qTLoadOwnedVector(a_roSerializer, m_vpStates, true) &&
           qSTSerialize<qCTVector<qCTString<char>>>::Serialize(a_roSerializer, m_vNames, "");
}

// ------------------------------------------------------------------ prefab

void qCMultiGameObject::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Prefab"_qs);
    // The minor here and the 7 that Serialize assumes when saving have to be raised together.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 7));
    a_roMetaClass.SetIcon("Editor/Icon/icon_prefab_16.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Build());
    qCMultiGameObject const oSample;
    qIMetaAttribute& roMerge = qTRegisterAttribute<bool>(a_roMetaClass, 244648643, "m_bIgnoreMerge"_qs,
                                                         MultiGoOffset(oSample, oSample.m_bIgnoreMerge));
    roMerge.SetCategory("Cooking"_qs);
    roMerge.SetHelp("Ignore merge during cooking"_qs);
    qIMetaMethod& roFind = qTRegisterMethod(a_roMetaClass, &qCMultiGameObject::Sc_FindGo, 42546643, "Sc_FindGo"_qs, "Name"_qs);
    roFind.SetHelp("Find a game-object which has given name."_qs);
    roFind.GrabArgument(0).SetHelp("If empty, no game-object can be found."_qs);
    roFind.m_oReturn.SetHelp("An instance of qCGameObject."_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiGameObject::Sc_AddToScene, 104008509, "Sc_AddToScene"_qs)
        .SetHelp("Add all object to the scene"_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiGameObject::Sc_RemoveFromScene, 104008518, "Sc_RemoveFromScene"_qs)
        .SetHelp("Remove all object from the scene"_qs);
}

qCMultiGameObject::qCMultiGameObject() { SetGameUpdatable(false); }

qCMultiGameObject::~qCMultiGameObject()
{
    // The stream must not keep a callback into a destroyed object, and the scene must let go of
    // the level before m_oLevel, a member, is destroyed with the prefab.
    _Subscribe(false);
    if (m_oLevel.m_pScene)
        m_oLevel.m_pScene->RemoveLevel(m_oLevel);
}

bool qCMultiGameObject::Serialize(qISerializer& a_roSerializer)
{
    bool const bSaving = a_roSerializer.IsSaving();
    // Each later test on uMinor decides whether a part is present in the data. Saving counts as
    // minor 7, so it writes the current parts and none of the old ones.
    unsigned int const uMinor = bSaving ? 7 : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (uMinor >= 4 && !qCGameObject::Serialize(a_roSerializer))
        return false;
    if (!bSaving && uMinor <= 2)
    {
        qCTString<char> sOldName;
        if (!a_roSerializer.Serialize(sOldName, ""))
            return false;
        // Old data held a bare name: "crypt" becomes "crypt" plus the level file ending, looked up
        // in the archive "dungeon_prefab".
        sOldName._AddStr(qCGameLevel::c_sLevelFileEnding);
        m_oLevelRef = qCResourceRef("dungeon_prefab"_qs, sOldName, nullptr);
    }
    // Position x, y, z, then rotation x, y, z, w, in this fixed order for both directions. The
    // members are set directly, without MoveGO; the children are not touched here.
    if (!a_roSerializer.Serialize(m_vInitialPos.m_fX, "") || !a_roSerializer.Serialize(m_vInitialPos.m_fY, "")
        || !a_roSerializer.Serialize(m_vInitialPos.m_fZ, "") || !a_roSerializer.Serialize(m_qInitialRot.m_fX, "")
        || !a_roSerializer.Serialize(m_qInitialRot.m_fY, "") || !a_roSerializer.Serialize(m_qInitialRot.m_fZ, "")
        || !a_roSerializer.Serialize(m_qInitialRot.m_fW, ""))
        return false;
    if (!bSaving && uMinor == 1)
    {
        // Minor 1 stored three more numbers here. They are read only to bring the reader to the
        // next field.
        qCVec3 vDropped;
        if (!a_roSerializer.Serialize(vDropped.m_fX, "") || !a_roSerializer.Serialize(vDropped.m_fY, "")
            || !a_roSerializer.Serialize(vDropped.m_fZ, ""))
            return false;
    }
    if (uMinor >= 3)
    {
        // Read into a plain reference: assigning keeps the typed one's class.
        qCResourceRef oRef = m_oLevelRef;
        if (!oRef.Serialize(a_roSerializer, ""))
            return false;
        if (!bSaving)
            m_oLevelRef = oRef;
    }
    if (!bSaving)
    {
        // Values for the flags that older data lacks, set before the reads below. A minor 5 object
        // reads m_bLoadOnRegister and keeps true and false for the other two.
        m_bLoadOnRegister = true;
        m_bAddToLevelOnStart = true;
        m_bIgnoreMerge = false;
    }
    return (uMinor < 5 || a_roSerializer.Serialize(m_bLoadOnRegister, ""))
        && (uMinor < 6 || a_roSerializer.Serialize(m_bAddToLevelOnStart, ""))
        && (uMinor < 7 || a_roSerializer.Serialize(m_bIgnoreMerge, ""));
}

void qCMultiGameObject::BuildShortName(qCTString<char>& a_rsOut) const
{
    if (m_oLevelRef.IsEmpty())
        qCGameObject::BuildShortName(a_rsOut);
    else
        a_rsOut._AddStr(m_oLevelRef.m_sStreamId);
}

void qCMultiGameObject::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    // Null and identity mean the children stand where their level put them. LoadLevel's unforced
    // MoveGO then does nothing for a prefab at the origin without rotation and places the children
    // for any other.
    m_vAppliedPos = qCVec3::Null;
    m_qAppliedRot = qCQuaternion::Identity;
    // Comes before LoadLevel, which hands m_pLevelStream to the level, and runs even when the
    // level is not to be loaded yet.
    LoadGameStream();
    if (m_bLoadOnRegister)
        LoadLevel();
}

void qCMultiGameObject::OnGameUnregister()
{
    // The children go while the prefab itself is still registered; true also ends the subscription
    // to the stream.
    if (m_bLevelLoaded)
        UnloadLevel(true);
    qCGameObject::OnGameUnregister();
}

bool qCMultiGameObject::LoadGameStream()
{
    if (m_oLevelRef.IsEmpty())
        return false;
    // The true returned afterwards says only that there was a reference to load, not that the
    // stream arrived.
    _qLoadResourceByType(m_oLevelRef, *qCTRegisterClass<qCGameStream>::MetaClass(), m_pLevelStream, nullptr, nullptr);
    return true;
}

void qCMultiGameObject::_Subscribe(bool a_bSubscribe)
{
    // An old subscription is dropped whatever the flag says, so there are never two. The stream is
    // remembered apart from m_pLevelStream, so removal reaches the one subscribed to even if the
    // other has changed since.
    if (m_pSubscribedStream)
    {
        m_pSubscribedStream->m_oEventSignal.Remove(qCTCall1<qCRscEvent&>(this, &qCMultiGameObject::OnGameStreamChanged));
        m_pSubscribedStream = nullptr;
    }
    if (a_bSubscribe && m_pLevelStream.Get())
    {
        m_pSubscribedStream = m_pLevelStream.Get();
        m_pSubscribedStream->m_oEventSignal.Add(qCTCall1<qCRscEvent&>(this, &qCMultiGameObject::OnGameStreamChanged));
    }
}

void qCMultiGameObject::LoadLevel()
{
    // Loading again over a loaded level would append a second set of children.
    if (m_bLevelLoaded)
        UnloadLevel(false);
    // False for an empty reference or one already being loaded further out. Such a prefab gets no
    // children but still goes through the remaining steps and counts as loaded.
    bool const bLoad = !m_oLevelRef.IsEmpty() && !MultiGoIsLoading(m_oLevelRef);
    SMultiGoLoading const oLoading{&m_oLevelRef, g_pMultiGoLoading};
    g_pMultiGoLoading = &oLoading;
    if (bLoad && m_oLevel.LoadFromGameStream(m_pLevelStream, nullptr, nullptr))
    {
        // Has to come before MoveGO: the places are recorded as the level stores them, and after a
        // move they would already contain the prefab's own transform.
        _BuildGoParams();
        MoveGO(m_vInitialPos, m_qInitialRot, false);
    }
    // A reload keeps its subscription, so a new one is made only when none is held.
    if (m_pLevelStream.Get() && !m_pSubscribedStream)
        _Subscribe(true);
    m_oLevel._SetGame(GetGame());
    m_bLevelLoaded = true;
    if (m_bAddToLevelOnStart)
        AddLevelToScene();
    // Taken off last, so that prefabs loading during the level load or while it enters the scene
    // still see this reference. A return added above would leave the global pointing at a dead
    // local.
    g_pMultiGoLoading = oLoading.m_pOuter;
}

// With false the prefab keeps listening to its stream, which a reload needs. Calling it with no
// level loaded is allowed and at most ends the subscription.
void qCMultiGameObject::UnloadLevel(bool a_bUnsubscribe)
{
    if (m_pSubscribedStream && a_bUnsubscribe)
        _Subscribe(false);
    if (m_bLevelLoaded)
    {
        // Out of the scene first, so the scene does not hold children that Clear takes away.
        if (m_bInScene)
            RemoveLevelFromScene();
        m_oLevel.Clear();
        m_vGoParams.Clear();
    }
    m_bLevelLoaded = false;
}

void qCMultiGameObject::ReloadLevel()
{
    UnloadLevel(false);
    LoadLevel();
}

// Entry u belongs to child u of the level. MoveGO relies on this, so the list has to be rebuilt
// when the children change.
void qCMultiGameObject::_BuildGoParams()
{
    qCTVector<qCGameObject*> const& rvpChildren = m_oLevel.GetGameObjects();
    m_vGoParams.SetLength(rvpChildren.GetLength(), true);
    for (unsigned int u = 0; u < rvpChildren.GetLength(); ++u)
    {
        m_vGoParams[u].m_qRot = rvpChildren[u]->GetInitialRot();
        m_vGoParams[u].m_vPos = rvpChildren[u]->GetInitialPos();
    }
}

void qCMultiGameObject::AddLevelToScene()
{
    qCGameScene* const pScene = GetScene();
    // Without a scene m_bInScene stays false, so a later call can still add the level.
    if (!pScene)
        return;
    pScene->AddLevel(m_oLevel, false);
    // Only a hidden prefab passes its state on here; under a visible one each child keeps its own
    // visibility.
    if (!IsVisible())
    {
        qCTVector<qCGameObject*> const& rvpChildren = m_oLevel.GetGameObjects();
        for (unsigned int u = 0; u < rvpChildren.GetLength(); ++u)
            rvpChildren[u]->SetVisible(false);
    }
    m_bInScene = true;
}

void qCMultiGameObject::RemoveLevelFromScene()
{
    // Uses the scene the level itself records, not GetScene(), so the level leaves the scene that
    // really holds it.
    if (m_oLevel.m_pScene)
        m_oLevel.m_pScene->RemoveLevel(m_oLevel);
    m_bInScene = false;
}

void qCMultiGameObject::SetInScene(bool a_bInScene)
{
    if (a_bInScene == m_bInScene)
        return;
    if (a_bInScene)
        AddLevelToScene();
    else
        RemoveLevelFromScene();
}

void qCMultiGameObject::SetAddToLevelOnStart(bool a_b)
{
    if (a_b == m_bAddToLevelOnStart)
        return;
    // Before the level is loaded only the wish is stored, and LoadLevel acts on it; afterwards the
    // level enters or leaves the scene at once.
    m_bAddToLevelOnStart = a_b;
    if (!m_bLevelLoaded)
        return;
    if (a_b && !m_bInScene)
        AddLevelToScene();
    else if (!a_b && m_bInScene)
        RemoveLevelFromScene();
}

// Places the children from their recorded places. The test for change compares the m_vInitialPos
// and m_qInitialRot members with those last applied, not the arguments, so callers set the members
// first.
void qCMultiGameObject::MoveGO(qCVec3 const& a_vPos, qCQuaternion const& a_qRot, bool a_bForce)
{
    bool const bRotChanged = !MultiGoSameRot(m_qInitialRot, m_qAppliedRot);
    if (!a_bForce && !bRotChanged && MultiGoSameVec(m_vInitialPos, m_vAppliedPos))
        return;
    m_vAppliedPos = m_vInitialPos;
    m_qAppliedRot = m_qInitialRot;
    qCTVector<qCGameObject*> const& rvpChildren = m_oLevel.GetGameObjects();
    // The shorter list sets the bound, since children and records can differ in number, for
    // example when no records have been built.
    unsigned int const uCount = rvpChildren.GetLength() < m_vGoParams.GetLength() ? rvpChildren.GetLength()
                                                                                  : m_vGoParams.GetLength();
    for (unsigned int u = 0; u < uCount; ++u)
    {
        qCGameObject& roChild = *rvpChildren[u];
        if (roChild.GetStayInPlace())
            continue;
        SGoParams const& roParams = m_vGoParams[u];
        // Computed from the recorded place, not the current one, so repeated moves do not add up.
        // With the prefab at (10, 0, 0), turned a quarter about y, a child recorded at (1, 0, 0)
        // goes to (10, 0, -1).
        roChild.SetInitPos(a_vPos + MultiGoRotate(a_qRot, roParams.m_vPos));
        // A pure shift leaves the children's rotations alone; they are set only after a turn or
        // when forced.
        if (a_bForce || bRotChanged)
            roChild.SetInitRot(MultiGoCompose(a_qRot, roParams.m_qRot));
    }
}

// Places the children again even if the position is unchanged, which SetInitialPos would skip.
void qCMultiGameObject::ForceInitialPos(qCVec3 const& a_v)
{
    m_vInitialPos = a_v;
    MoveGO(m_vInitialPos, m_qInitialRot, true);
}

void qCMultiGameObject::SetInitialPos(qCVec3 const& a_v)
{
    m_vInitialPos = a_v;
    MoveGO(m_vInitialPos, m_qInitialRot, false);
}

void qCMultiGameObject::SetInitialRot(qCQuaternion const& a_q)
{
    m_qInitialRot = a_q;
    MoveGO(m_vInitialPos, m_qInitialRot, false);
}

void qCMultiGameObject::SetVisible(bool a_b)
{
    // The base class goes first, because the children below take IsVisible() as it stands
    // afterwards. Outside the scene nothing is passed on; AddLevelToScene hides them later if
    // needed.
    qCGameObject::SetVisible(a_b);
    if (!m_bInScene)
        return;
    qCTVector<qCGameObject*> const& rvpChildren = m_oLevel.GetGameObjects();
    for (unsigned int u = 0; u < rvpChildren.GetLength(); ++u)
        rvpChildren[u]->SetVisible(IsVisible());
}

void qCMultiGameObject::OffsetEnginePos(qCVec3 const& a_vOffset, bool a_bChildren)
{
    if (!a_bChildren)
        return;
    qCTVector<qCGameObject*> const& rvpChildren = m_oLevel.GetGameObjects();
    // Children are called with false, so the shift goes one level down: a nested prefab returns at
    // once.
    for (unsigned int u = 0; u < rvpChildren.GetLength(); ++u)
        rvpChildren[u]->OffsetEnginePos(a_vOffset, false);
}

// The box depends on how many children count, those visible in edition and not staying in place:
// none gives an empty box, one gives that child's own box, more give a box along the prefab's
// axes.
void qCMultiGameObject::GetWorldOBox(qCOBox3& a_roBox) const
{
    qCTVector<qCGameObject*> const& rvpChildren = m_oLevel.GetGameObjects();
    qCGameObject const* pOnly = nullptr;
    unsigned int uCounted = 0;
    for (unsigned int u = 0; u < rvpChildren.GetLength(); ++u)
        if (rvpChildren[u]->IsVisibleInEdition() && !rvpChildren[u]->GetStayInPlace())
            pOnly = rvpChildren[u], ++uCounted;
    // Turned inside out, lower corner above upper, so the first point added sets both corners.
    qCBox3 const oEmpty(qCVec3(FLT_MAX, FLT_MAX, FLT_MAX), qCVec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    if (uCounted == 0)
    {
        a_roBox.m_b3Box = oEmpty;
        return;
    }
    if (uCounted == 1)
    {
        pOnly->GetWorldOBox(a_roBox);
        return;
    }
    // Rotation and position of the prefab form the box's space; the position goes into the
    // matrix's fourth row.
    a_roBox.m_m4Transform.SetOrientation(m_qInitialRot);
    a_roBox.m_m4Transform.SetRow(3, m_vInitialPos);
    a_roBox.m_b3Box = oEmpty;
    for (unsigned int u = 0; u < rvpChildren.GetLength(); ++u)
    {
        qCGameObject const& roChild = *rvpChildren[u];
        if (!roChild.IsVisibleInEdition() || roChild.GetStayInPlace())
            continue;
        qCOBox3 oChildBox;
        roChild.GetWorldOBox(oChildBox);
        qCVec3 const vExtent = oChildBox.GetWorldExtent();
        // Leaves out children with no extent along some axis, such as a flat plane of height 0.
        // Written as a negated test, it also leaves out NaN extents, for which every comparison is
        // false.
        if (!(vExtent.m_fX > 0.0f && vExtent.m_fY > 0.0f && vExtent.m_fZ > 0.0f))
            continue;
        qCVec3 aCorners[8];
        oChildBox.GetWorldCorners(aCorners);
        // Brings the world corners into the prefab's space in place. The short inverse fits
        // because the matrix holds only a rotation and a shift.
        a_roBox.m_m4Transform.OrthoNormInvTransformPoints(aCorners, aCorners, 8);
        for (qCVec3 const& v : aCorners)
            a_roBox.m_b3Box.Extend(v);
    }
}

void qCMultiGameObject::CallPostGameRegisterOnAllChildren()
{
    qCTVector<qCGameObject*> const& rvpChildren = m_oLevel.GetGameObjects();
    for (unsigned int u = 0; u < rvpChildren.GetLength(); ++u)
    {
        rvpChildren[u]->_PostGameRegister();
        // The class is asked before the cast; nested prefabs then pass the call on to their own
        // children, down to any depth.
        if (rvpChildren[u]->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCMultiGameObject>::MetaClass()))
            static_cast<qCMultiGameObject*>(rvpChildren[u])->CallPostGameRegisterOnAllChildren();
    }
}

void qCMultiGameObject::OnGameStreamChanged(qCRscEvent& a_roEvent)
{
    // Once the game has started, changes to the stream no longer touch the level.
    if (IsGameStarted())
        return;
    switch (a_roEvent.m_uKind)
    {
    case qCRscEvent::Unloading:
        UnloadLevel(true);
        break;
    case qCRscEvent::Reloading:
        // The subscription stays, or the Reloaded event that brings the level back would not
        // arrive.
        UnloadLevel(false);
        break;
    case qCRscEvent::Reloaded:
        LoadLevel();
        // The reloaded children are new objects, so the scene's post-registration has to run after
        // they are added.
        if (qCGameScene* const pScene = GetScene())
            pScene->_PostRegisterAllGo();
        break;
    default:
        break;
    }
}

void qCMultiGameObject::Sc_AddToScene()
{
    if (m_bInScene)
        return;
    AddLevelToScene();
    if (qCGameScene* const pScene = GetScene())
        pScene->_PostRegisterAllGo();
}

void qCMultiGameObject::Sc_RemoveFromScene()
{
    if (m_bInScene)
        RemoveLevelFromScene();
}

// ------------------------------------------------------------ saved state

qIMetaClass const* qCMultiGameObject::GetGoStateType() const
{
    return qCTRegisterClass<qCMultiGameObjectState>::MetaClass();
}

void qCMultiGameObject::SaveGoState(qIGoState& a_roState) const
{
    // The cast is unchecked: the caller has to pass a state of the type GetGoStateType returns.
    qCMultiGameObjectState& roState = static_cast<qCMultiGameObjectState&>(a_roState);
    roState.ClearStates();
    roState.m_bAddedToScene = m_bInScene;
    // For a level outside the scene only the flag is recorded, and LoadGoState then expects no
    // child states.
    if (!m_bInScene)
        return;
    qCTVector<qCGameObject*> const& rvpChildren = m_oLevel.GetGameObjects();
    for (unsigned int u = 0; u < rvpChildren.GetLength(); ++u)
    {
        qCGameObject const& roChild = *rvpChildren[u];
        if (!MultiGoHasState(roChild))
            continue;
        qIMetaClass const* const pType = roChild.GetGoStateType();
        // Made by reflection; a type that is not a constructible state is skipped.
        if (!pType->IsKindOf(*qCTRegisterClass<qIGoState>::MetaClass()))
            continue;
        qIGoState* const pChildState = static_cast<qIGoState*>(qISerializer::_CreateTableObject(pType));
        if (!pChildState)
            continue;
        // State and name are added in one step, so both vectors keep the same index for a child.
        // Nothing between the two may skip one of them.
        roState.m_vpStates.AddParam(pChildState);
        roState.m_vNames.AddParam(roChild.GetGoName());
        roChild.SaveGoState(*pChildState);
    }
}

void qCMultiGameObject::LoadGoState(qIGoState const& a_roState)
{
    qCMultiGameObjectState const& roState = static_cast<qCMultiGameObjectState const&>(a_roState);
    if (roState.m_bAddedToScene != m_bInScene)
    {
        // No child states were recorded for a level outside the scene, so taking it out is all
        // there is to do.
        if (!roState.m_bAddedToScene)
        {
            RemoveLevelFromScene();
            return;
        }
        AddLevelToScene();
        if (qCGameScene* const pScene = GetScene())
            pScene->_PostRegisterAllGo();
    }
    // Covers a level recorded and found outside the scene, and one that AddLevelToScene could not
    // add for want of a scene.
    if (!m_bInScene)
        return;
    // Names and states come from data: only pairs both vectors hold count.
    unsigned int const uPairs = roState.m_vNames.GetLength() < roState.m_vpStates.GetLength()
                                    ? roState.m_vNames.GetLength()
                                    : roState.m_vpStates.GetLength();
    qCTVector<qCGameObject*> const& rvpChildren = m_oLevel.GetGameObjects();
    for (unsigned int u = 0; u < rvpChildren.GetLength(); ++u)
    {
        qCGameObject& roChild = *rvpChildren[u];
        if (!MultiGoHasState(roChild))
            continue;
        // The first pair with the child's name decides, and the search ends there even if its
        // state does not fit. With two pairs named "door", the second is not reached.
        for (unsigned int v = 0; v < uPairs; ++v)
        {
            if (!roState.m_vNames[v].Equals(roChild.GetGoName()))
                continue;
            qIGoState const* const pChildState = roState.m_vpStates[v];
            // The class has to match exactly, since a child's LoadGoState may cast its argument
            // without asking, as this class does. An empty slot is passed over.
            if (pChildState && pChildState->GetMetaClass() == roChild.GetGoStateType())
                roChild.LoadGoState(*pChildState);
            break;
        }
    }
}
