// Game atoms: registrations, the composite's fan-out, the stored form and the
// transformable's signalling setters.
#include "Common/Engine/qGameAtom.h"

#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"

// Registers the atom classes and two access interfaces with reflection and carries the out-of-line
// part of the game cycle. A composite passes each step on to its sub-atoms through an intrusive
// list whose links sit in the atoms, so an atom can hang in one such list at a time. Registering
// and starting run the composite's own part first; stopping and unregistering run it last. On
// loading, an atom picks its base part by the version found in the data.
qIMPLEMENT_CLASS(qIGameAtom);
qIMPLEMENT_CLASS(qIGameComposite);
qIMPLEMENT_CLASS(qIGameLeaf);
qIMPLEMENT_CLASS(qIUniqueNameAccess);
qIMPLEMENT_CLASS(qIValuesDisplayAccess);

void qRefuseReflectedConstruction(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.m_pfDefaultConstruct = nullptr;
    a_roMetaClass.m_pfCopyConstruct = nullptr;
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagAbstract, true);
}

// ------------------------------------------------------------------ atom

void qIGameAtom::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Minor 1 is what Serialize looks for in loaded data: from it on, the synchronizable part is
    // present.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    qRefuseReflectedConstruction(a_roMetaClass);
}

bool qIGameAtom::Serialize(qISerializer& a_roSerializer)
{
    // Data stored as 1.0 goes straight to qISerializable, stepping over the synchronizable's
    // values; 1.1 data and saving take the full chain.
    if (!a_roSerializer.IsSaving() && a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor == 0)
        return qISerializable::Serialize(a_roSerializer);
    return qISynchronizable::Serialize(a_roSerializer);
}

bool qIGameAtom::OnLoadingChangedClassHierarchy(qCSerializationChangeInfo& a_roInfo)
{
    qCTStr<char> const sSerializable = qISerializable::ClassName();
    qCTStr<char> const sSynchronizable = qISynchronizable::ClassName();
    if (a_roInfo.m_rsLoadedName.Equals(sSerializable) && a_roInfo.m_rsCurrentName.Equals(sSynchronizable))
        return a_roInfo.HandleNewIntermediateClass(sSerializable, sSynchronizable, 1, 0);
    return qISynchronizable::OnLoadingChangedClassHierarchy(a_roInfo);
}

void qIGameAtom::OnGameRegister()
{
    // Set before the refresh, so whatever the refresh asks already sees a registered atom.
    m_bGameRegistered = true;
    RefreshSyncFieldModes();
}

// ------------------------------------------------------------- composite

void qIGameComposite::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qRefuseReflectedConstruction(a_roMetaClass);
}

void qIGameComposite::OnGameRegister()
{
    qIGameAtom::OnGameRegister();
    // The next link is read after p's step returns, so a step must not take p out of this list.
    for (qIGameAtom* p = m_oSubAtoms.GetFirst(); p; p = tSubAtoms::GetNext(*p))
        p->OnGameRegister();
}

void qIGameComposite::OnPostGameRegister()
{
    qIGameAtom::OnPostGameRegister();
    for (qIGameAtom* p = m_oSubAtoms.GetFirst(); p; p = tSubAtoms::GetNext(*p))
        p->OnPostGameRegister();
}

void qIGameComposite::OnGameUnregister()
{
    // The sub-atoms go first, while the composite still counts as registered.
    for (qIGameAtom* p = m_oSubAtoms.GetFirst(); p; p = tSubAtoms::GetNext(*p))
        p->OnGameUnregister();
    qIGameAtom::OnGameUnregister();
}

void qIGameComposite::GameStart()
{
    qIGameAtom::GameStart();
    for (qIGameAtom* p = m_oSubAtoms.GetFirst(); p; p = tSubAtoms::GetNext(*p))
        p->GameStart();
}

void qIGameComposite::GameStop()
{
    for (qIGameAtom* p = m_oSubAtoms.GetFirst(); p; p = tSubAtoms::GetNext(*p))
        p->GameStop();
    qIGameAtom::GameStop();
}

void qIGameComposite::GameReinit()
{
    // The atom's own GameReinit is empty, so there is no base call to order here.
    for (qIGameAtom* p = m_oSubAtoms.GetFirst(); p; p = tSubAtoms::GetNext(*p))
        p->GameReinit();
}

void qIGameComposite::AddSubAtom(qIGameAtom& a_roAtom)
{
    if (!tSubAtoms::_Node(a_roAtom).IsLinked())
        m_oSubAtoms.AddFirst(a_roAtom);
}

void qIGameComposite::RemoveSubAtom(qIGameAtom& a_roAtom)
{
    // The list's own removal walks without an end test: look first.
    for (qIGameAtom* p = m_oSubAtoms.GetFirst(); p; p = tSubAtoms::GetNext(*p))
        if (p == &a_roAtom)
        {
            // Returning at once matters: p is unlinked now and the walk could not go on from it.
            m_oSubAtoms.Remove(a_roAtom);
            return;
        }
}

void qIGameComposite::RemoveAllSubAtoms()
{
    // Reads the head afresh each time, because removal clears the links of the node just taken.
    // The atoms themselves live on.
    while (qIGameAtom* const p = m_oSubAtoms.GetFirst())
        m_oSubAtoms.Remove(*p);
}

// ------------------------------------------------------------------ leaf

void qIGameLeaf::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qRefuseReflectedConstruction(a_roMetaClass);
}

// --------------------------------------------------------- transformable

void qIGameTransformable::SetInitialPosition(qCVec3 const& a_v)
{
    // The value goes in before the signal, so a callback that reads GetInitialPos gets the new one
    // from a class that keeps it.
    SetInitialPos(a_v);
    OnInitialTransformChanged(qSGameTransformBits::Position);
}

void qIGameTransformable::SetInitialRotation(qCQuaternion const& a_q)
{
    SetInitialRot(a_q);
    // 0x38 shares no bit with the position's 0x07, so a callback can tell the two apart; joined
    // they give 0x3F.
    OnInitialTransformChanged(qSGameTransformBits::Rotation);
}

// ------------------------------------------------------ access interfaces

void qIUniqueNameAccess::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qRefuseReflectedConstruction(a_roMetaClass);
}

void qIValuesDisplayAccess::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qRefuseReflectedConstruction(a_roMetaClass);
}
