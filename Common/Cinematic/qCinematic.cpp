// The timeline: owned blocs in bloc order, their data-loading protocol,
// cloning and stored form.
#include "Common/Cinematic/qCinematic.h"

#include <algorithm>
#include <cmath>

#include "Common/Kernel/qAssertion.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Keeps a timeline's owned blocs, from adding or loading them to destroying them. m_vpBlocs holds
// the owning pointers, and each bloc points back through m_pCinematic, which is set wherever a
// bloc enters the list. m_bBlocsDataLoaded records whether the blocs' data are loaded: it makes
// repeated loads and unloads harmless and tells AddBloc whether to load a newcomer at once.
// Sorting happens on saving, on line moves and on adding to a loaded cinematic, so the list may be
// unsorted in between.
qIMPLEMENT_CLASS(qCCinematic);

void qCCinematic::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    a_roMetaClass.SetLabel("Cinematic"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/cine-go.png"_qs);
}

bool qCineBlocLess(qICineBloc const* a_pA, qICineBloc const* a_pB)
{
    if (a_pA->m_uLine != a_pB->m_uLine)
        return a_pA->m_uLine < a_pB->m_uLine;
    // Not-a-number starts sort after every number, so the order stays strict and weak.
    bool const bNanA = std::isnan(a_pA->m_fStartTime);
    bool const bNanB = std::isnan(a_pB->m_fStartTime);
    // A NaN start against 3 gives false, and 3 against NaN gives true. Two NaN starts give false
    // both ways, so they count as equal.
    if (bNanA || bNanB)
        return !bNanA && bNanB;
    return a_pA->m_fStartTime < a_pB->m_fStartTime;
}

qCCinematic::~qCCinematic()
{
    _DeleteBlocs();
}

// Destroys the blocs without exiting or unloading them, then clears the list so that no dead
// pointer stays in it.
void qCCinematic::_DeleteBlocs()
{
    for (unsigned int u = 0; u < m_vpBlocs.GetLength(); ++u)
        qISerializer::_DestroyObject(m_vpBlocs[u]);
    m_vpBlocs.Clear();
}

bool qCCinematic::Serialize(qISerializer& a_roSerializer)
{
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 2u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    if (a_roSerializer.IsSaving())
    {
        // Reorders the live list too, not just what is written.
        SortBlocsByLine();
        if (!qSTSerialize<qCTVector<qICineBloc*>>::Serialize(a_roSerializer, m_vpBlocs, ""))
            return false;
    }
    else
    {
        // The old blocs go before anything is read, so a failed load leaves an empty list rather
        // than the former one.
        _DeleteBlocs();
        // Typed and adopted one by one: a null, foreign or shared bloc fails
        // the load, and what was read is dropped so no half list stays.
        bool const bRead = qTLoadOwnedVector(a_roSerializer, m_vpBlocs);
        // Back pointers are not stored, so they are set again here, also for the blocs of a
        // partial read that are deleted just below.
        for (unsigned int u = 0; u < m_vpBlocs.GetLength(); ++u)
            m_vpBlocs[u]->m_pCinematic = this;
        if (!bRead)
        {
            _DeleteBlocs();
            return false;
        }
    }
    // Data of minor 0 ends after the blocs; m_fDuration then keeps its present value, 5 on a new
    // cinematic.
    if (uMinor >= 1 && !a_roSerializer.Serialize(m_fDuration, ""))
        return false;
    return uMinor < 2 || a_roSerializer.Serialize(m_bExtra, "");
}

void qCCinematic::AddBloc(qICineBloc& a_roBloc)
{
    m_vpBlocs.AddParam(&a_roBloc);
    // Set before _LoadData, so that a bloc can already resolve its targets while loading.
    a_roBloc.m_pCinematic = this;
    if (!m_bBlocsDataLoaded)
        return;
    a_roBloc._LoadData();
    SortBlocsByLine();
}

// An active bloc is exited while its data are still loaded, with a default time. The unload call
// is made even if the data were never loaded, so UnloadData overrides must accept that. The bloc
// is taken off the list but not destroyed.
void qCCinematic::RemoveBloc(qICineBloc& a_roBloc)
{
    if (a_roBloc.m_bActive)
        a_roBloc._Exiting(qSTime());
    a_roBloc._UnloadData();
    m_vpBlocs.FindAndRemove(&a_roBloc);
}

// Compares stored names, so the short name of an unnamed bloc does not match. Among duplicates the
// first in list order wins.
qICineBloc* qCCinematic::FindBlocByName(qCTStr<char> const& a_rsName) const
{
    for (unsigned int u = 0; u < m_vpBlocs.GetLength(); ++u)
        if (m_vpBlocs[u]->m_sBlocName == a_rsName)
            return m_vpBlocs[u];
    return nullptr;
}

unsigned int qCCinematic::CountBlocsOfType(unsigned int a_uClassId) const
{
    unsigned int uCount = 0;
    for (unsigned int u = 0; u < m_vpBlocs.GetLength(); ++u)
        uCount += m_vpBlocs[u]->GetClassId() == a_uClassId ? 1 : 0;
    return uCount;
}

// Sorts in place, so an index into m_vpBlocs may mean another bloc afterwards.
void qCCinematic::SortBlocsByLine()
{
    std::stable_sort(m_vpBlocs.m_ptData, m_vpBlocs.m_ptData + m_vpBlocs.GetLength(), &qCineBlocLess);
}

void qCCinematic::MoveBlocUp(qICineBloc& a_roBloc)
{
    // The line is unsigned: going below 0 would wrap to the largest value and send the bloc to the
    // end.
    if (a_roBloc.m_uLine == 0)
        return;
    --a_roBloc.m_uLine;
    SortBlocsByLine();
}

void qCCinematic::MoveBlocDown(qICineBloc& a_roBloc)
{
    ++a_roBloc.m_uLine;
    SortBlocsByLine();
}

unsigned int qCCinematic::GetMaxBlocLine() const
{
    unsigned int uMax = 0;
    for (unsigned int u = 0; u < m_vpBlocs.GetLength(); ++u)
        uMax = std::max(uMax, m_vpBlocs[u]->m_uLine);
    return uMax;
}

void qCCinematic::LoadBlocsData()
{
    if (m_bBlocsDataLoaded)
        return;
    for (unsigned int u = 0; u < m_vpBlocs.GetLength(); ++u)
        m_vpBlocs[u]->_LoadData();
    // Raised last: a bloc added from within a LoadData is only appended, and the loop, which
    // rereads the length, loads it in its turn.
    m_bBlocsDataLoaded = true;
}

void qCCinematic::UnloadBlocsData()
{
    if (!m_bBlocsDataLoaded)
        return;
    for (unsigned int u = 0; u < m_vpBlocs.GetLength(); ++u)
        m_vpBlocs[u]->_UnloadData();
    m_bBlocsDataLoaded = false;
}

void qCCinematic::OnPostGameRegister()
{
    for (unsigned int u = 0; u < m_vpBlocs.GetLength(); ++u)
        m_vpBlocs[u]->_OnPostGameRegister();
}

void qCCinematic::CopyFrom(qCCinematic const& a_roSource)
{
    // A copy from itself would delete the blocs it is about to clone.
    if (&a_roSource == this)
        return;
    _DeleteBlocs();
    m_vpBlocs.SetLength(a_roSource.m_vpBlocs.GetLength(), true);
    for (unsigned int u = 0; u < a_roSource.m_vpBlocs.GetLength(); ++u)
    {
        qISerializable* pClone = nullptr;
        if (!qISerializable::CloneObject(*a_roSource.m_vpBlocs[u], pClone))
            qAssertion::_Fatal("qCCinematic::CopyFrom", "a bloc could not be cloned", __LINE__);
        m_vpBlocs[u] = static_cast<qICineBloc*>(pClone);
        // The clone must point to this cinematic, so that its targets resolve in this context and
        // not the source's.
        m_vpBlocs[u]->m_pCinematic = this;
    }
    // The player and the context are not copied; this cinematic keeps its own.
    m_fDuration = a_roSource.m_fDuration;
    m_bExtra = a_roSource.m_bExtra;
}

// Appends to the caller's vector without clearing it.
void qCCinematic::GetAllBlocClasses(qCTVector<qIMetaClass const*>& a_rvpOut)
{
    qCMetaClassLister::tConstMetaClasses vpClasses;
    qCMetaClassLister::GrabInstance().ComputeAllInheritedClasses(*qCTRegisterClass<qICineBloc>::MetaClass(), vpClasses);
    for (unsigned int u = 0; u < vpClasses.GetLength(); ++u)
        a_rvpOut.AddParam(vpClasses[u]);
}
