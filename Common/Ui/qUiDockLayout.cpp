// The dock layout records' stored form: no member names, vectors as
// embedded objects, the tab's state only from minor version 1 on.
#include "Common/Ui/qUiDockLayout.h"

#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

#include <cstring>

// Reads and writes the saved dock arrangement. One Serialize per record serves both directions, so
// the order of its calls is the stored format: a layout holds docks, a dock holds tabs. Fields are
// passed without names, so moving one breaks stored data unless the version tells the two forms
// apart.
qIMPLEMENT_CLASS(qCUiDockLayoutTab);
qIMPLEMENT_CLASS(qCUiDockLayoutDock);
qIMPLEMENT_CLASS(qCUiDockLayout);

void qCUiDockLayoutTab::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Minor 1 marks records that carry the state; Serialize tests for it when loading.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

bool qCUiDockLayoutTab::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    if (!qISerializable::Serialize(s) || !s.Serialize(m_sClassName, nullptr) || !s.Serialize(m_sId, nullptr))
        return false;
    // Older records end here. Reading on would consume what follows, and clearing keeps a reused
    // record from retaining its former state.
    if (!s.IsSaving() && s.GetLoadedClassInfo(c_uClassId).m_uMinor == 0)
    {
        m_sState.Clear();
        return true;
    }
    return s.Serialize(m_sState, nullptr);
}

bool qCUiDockLayoutTab::Serialize(qISerializer& a_roSerializer, char const* a_szName)
{
    // The cast stores the element as an object of its own, so its class version is available on
    // loading.
    return a_roSerializer.Serialize(static_cast<qISerializable&>(*this), a_szName);
}

void qCUiDockLayoutDock::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

bool qCUiDockLayoutDock::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    return qISerializable::Serialize(s) && s.Serialize(m_sId, nullptr) && s.Serialize(m_bFloating, nullptr) &&
           m_oRect.Serialize(s, nullptr) && qSTSerialize<qCTVector<qCUiDockLayoutTab>>::Serialize(s, m_oTabs, nullptr);
}

bool qCUiDockLayoutDock::Serialize(qISerializer& a_roSerializer, char const* a_szName)
{
    return a_roSerializer.Serialize(static_cast<qISerializable&>(*this), a_szName);
}

bool qUiIsFloatingDockId(qCTStr<char> const& a_rsId)
{
    // Four is the prefix length without its terminator: "FLT~2" matches, "FLT2" does not, and a
    // null string gives false.
    return a_rsId.m_sz && std::strncmp(a_rsId.m_sz, c_sFloattingDockPrefix, 4) == 0;
}

bool qCUiDockLayoutDock::IsFloating() const
{
    // Decided by the identifier; the stored m_bFloating is not consulted.
    return qUiIsFloatingDockId(m_sId);
}

void qCUiDockLayout::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

bool qCUiDockLayout::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) &&
           qSTSerialize<qCTVector<qCUiDockLayoutDock>>::Serialize(a_roSerializer, m_oDocks, nullptr);
}
