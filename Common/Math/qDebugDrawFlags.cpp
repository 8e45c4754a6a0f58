// The debug-draw flags registry: registration, look-ups, the stored form, the
// built-in flags' start-up, and qCDebugDrawInfo::HasFlag.
#include "Common/Math/qDebugDrawFlags.h"

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qMathReflection_local.h"
#include "Common/Reflection/qCollectionMetaClass.h"
#include "Common/Reflection/qSubject.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Keeps the debug-draw switches in two parallel vectors, where entry i of the keys belongs to
// entry i of the flags. Registration, removal, the switch queries and a load all go through the
// linear search in _FindFlag, which keeps each key unique and gives the index shared by both
// vectors. Names and icons come from registration and switches from the stored data, so either may
// arrive first. The init function fills the registry through the singleton pointer and empties it
// at shut-down, and HasFlag asks through that same pointer.
qIMPLEMENT_CLASS(qCDebugDrawFlag);
qIMPLEMENT_CLASS(qCDebugDrawFlagsMgr);
qIMPLEMENT_COLLECTION(qCTVector<qCDebugDrawFlag, qCBasicAllocator, 0>);

// The default constructor hands this instance to the singleton base, so look-ups through
// _GrabPointer reach it.
qCDebugDrawFlagsMgr g_oDebugDrawFlagMgr;

// ---------------------------------------------------------------- flag

void qCDebugDrawFlag::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("DebugDraw Flag"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    _qAddAttribute<bool>(a_roMetaClass, 264420867, "m_bActive", _qMemberOffset<qCDebugDrawFlag>(&qCDebugDrawFlag::m_bActive),
                         nullptr);
}

bool qCDebugDrawFlag::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_bActive, nullptr);
}

namespace
{
// Gives the flag a record subject designates, or null, so the three editor callbacks share one
// type check.
qCDebugDrawFlag const* _qDebugDrawFlags_FlagOf(qCRecSubject const& a_roSubject)
{
    qIMetaType const* const pType = a_roSubject.m_oValue.GetType();
    qIMetaClass const* const pFlagClass = qCTRegisterClass<qCDebugDrawFlag>::ms_pMetaClass;
    // The null tests come before IsKindOf because it dereferences both pointers. The cast below is
    // valid only once the value is known to be a flag.
    if (a_roSubject.m_oValue.IsEmpty() || !pType || !pFlagClass || !pType->IsKindOf(*pFlagClass))
        return nullptr;
    return static_cast<qCDebugDrawFlag const*>(a_roSubject.m_oValue.GetValuePtr());
}
} // namespace

qCTString<char> qCDebugDrawFlag::Ui_GetLabelCb(qCRecSubject const& a_roSubject)
{
    qCDebugDrawFlag const* const pFlag = _qDebugDrawFlags_FlagOf(a_roSubject);
    return pFlag ? pFlag->m_sName : qCTString<char>();
}

qCTString<char> qCDebugDrawFlag::Ui_GetIconCb(qCRecSubject const& a_roSubject)
{
    qCDebugDrawFlag const* const pFlag = _qDebugDrawFlags_FlagOf(a_roSubject);
    return pFlag ? pFlag->m_sIcon : qCTString<char>();
}

bool qCDebugDrawFlag::Ui_GetVisibleCb(qCRecSubject const& a_roSubject)
{
    qCDebugDrawFlag const* const pFlag = _qDebugDrawFlags_FlagOf(a_roSubject);
    // Hides entries without a name, such as those a load appends for keys nobody has registered
    // yet.
    return pFlag && pFlag->m_sName.GetLength() != 0;
}

// ---------------------------------------------------------------- manager

void qCDebugDrawFlagsMgr::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Debug Draw flag manager"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-imR-visible.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    // Measured on the global instance: building another one would take the singleton.
    std::size_t const uOffset = static_cast<std::size_t>(reinterpret_cast<char const*>(&g_oDebugDrawFlagMgr.m_vFlags)
                                                         - reinterpret_cast<char const*>(&g_oDebugDrawFlagMgr));
    // Only the flags become an attribute here, not the keys.
    qIMetaAttribute& roFlags = _qAddAttribute<qCTVector<qCDebugDrawFlag>>(a_roMetaClass, 264504211, "m_vFlags", uOffset, nullptr);
    qCreateMemberNotificationAdapter(roFlags, &qCDebugDrawFlagsMgr::Ui_FlagModifiedNotification);
}

// The singleton base receives the current singleton pointer instead of this, so copying leaves
// that pointer as it was. The callback is copied too, but Ui_FlagModifiedNotification calls only
// the singleton's.
qCDebugDrawFlagsMgr::qCDebugDrawFlagsMgr(qCDebugDrawFlagsMgr const& a_roOther)
    : qISerializable(a_roOther), qCTSingleton<qCDebugDrawFlagsMgr>(*_GrabPointer()), m_viKeys(a_roOther.m_viKeys),
      m_vFlags(a_roOther.m_vFlags), m_oModifiedCallback(a_roOther.m_oModifiedCallback)
{
}

qCDebugDrawFlag& qCDebugDrawFlagsMgr::RegisterFlag(int a_iKey, qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsIcon)
{
    qCDebugDrawFlag* pFlag = _FindFlag(a_iKey);
    if (!pFlag)
    {
        // Key and flag are appended together, which keeps both vectors the same length and the new
        // entry at the same index in each.
        m_viKeys.AddParam(a_iKey);
        pFlag = &m_vFlags.Add();
    }
    // m_bActive is left alone: a flag that is on stays on when registered again, and an unnamed
    // key from a load becomes registered with its loaded switch.
    pFlag->m_sName = a_rsName;
    pFlag->m_sIcon = a_rsIcon;
    // The reference points into m_vFlags, so use it before flags are next added or removed.
    return *pFlag;
}

void qCDebugDrawFlagsMgr::UnregisterFlag(int a_iKey)
{
    unsigned int uIndex = 0;
    if (!_FindFlag(a_iKey, &uIndex))
        return;
    // One index serves both removals; removing from only one vector would pair every later key
    // with the wrong flag.
    m_viKeys.Remove(uIndex);
    m_vFlags.Remove(uIndex);
}

bool qCDebugDrawFlagsMgr::IsFlagRegistered(int a_iKey) const
{
    qCDebugDrawFlag const* const pFlag = _FindFlag(a_iKey);
    return pFlag && pFlag->m_sName.GetLength() != 0;
}

bool qCDebugDrawFlagsMgr::IsFlagActive(int a_iKey) const
{
    qCDebugDrawFlag const* const pFlag = _FindFlag(a_iKey);
    // The name is not looked at, so an unnamed flag can be active without being registered.
    return pFlag && pFlag->m_bActive;
}

void qCDebugDrawFlagsMgr::ClearAllRegisteredFlags()
{
    m_viKeys.Clear();
    m_vFlags.Clear();
}

// The index is written only when the key is found; otherwise the caller's variable keeps its
// value.
qCDebugDrawFlag* qCDebugDrawFlagsMgr::_FindFlag(int a_iKey, unsigned int* a_puIndex)
{
    for (unsigned int u = 0; u < m_viKeys.GetLength(); ++u)
        if (m_viKeys[u] == a_iKey)
        {
            if (a_puIndex)
                *a_puIndex = u;
            return &m_vFlags[u];
        }
    return nullptr;
}

qCDebugDrawFlag const* qCDebugDrawFlagsMgr::_FindFlag(int a_iKey) const
{
    // Casting const away selects the other overload, so this does not call itself; that search
    // modifies nothing.
    return const_cast<qCDebugDrawFlagsMgr*>(this)->_FindFlag(a_iKey);
}

bool qCDebugDrawFlagsMgr::Serialize(qISerializer& a_roSerializer)
{
    if (!qISerializable::Serialize(a_roSerializer))
        return false;
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<int>>::Serialize(a_roSerializer, m_viKeys, "Keys")
            && qSTSerialize<qCTVector<qCDebugDrawFlag>>::Serialize(a_roSerializer, m_vFlags, "Flags");
    // Loading goes into local vectors first, so a failed read or unequal counts leave the members
    // untouched.
    qCTVector<int> viKeys;
    qCTVector<qCDebugDrawFlag> vFlags;
    if (!qSTSerialize<qCTVector<int>>::Serialize(a_roSerializer, viKeys, "Keys")
        || !qSTSerialize<qCTVector<qCDebugDrawFlag>>::Serialize(a_roSerializer, vFlags, "Flags")
        || viKeys.GetLength() != vFlags.GetLength())
        return false;
    // Merges by key: with Light present and off, keys {Light, 42} and switches {1, 1} turn Light
    // on and append 42 unnamed and on. Keys missing from the data keep their switch. A key
    // repeated in the data is found the second time, so its last switch wins.
    for (unsigned int u = 0; u < viKeys.GetLength(); ++u)
    {
        // A key found, named or not, takes the switch: keys stay unique.
        if (qCDebugDrawFlag* const pFlag = _FindFlag(viKeys[u]))
            pFlag->m_bActive = vFlags[u].m_bActive;
        else
        {
            m_viKeys.AddParam(viKeys[u]);
            m_vFlags.Add().m_bActive = vFlags[u].m_bActive;
        }
    }
    return true;
}

void qCDebugDrawFlagsMgr::Ui_FlagModifiedNotification(qCRecSubject const& a_roLevel, qCRecSubject const& a_roChanged,
                                                       qSMemberNotificationCause::EType a_eCause)
{
    // The function is static, so it reaches the callback through the singleton, which may be null.
    qCDebugDrawFlagsMgr* const pManager = *_GrabPointer();
    if (pManager && pManager->m_oModifiedCallback.IsSet())
        pManager->m_oModifiedCallback(a_roLevel, a_roChanged, a_eCause);
}

// ---------------------------------------------------------------- start-up

namespace
{
void _qInitTermDebugDrawFlagsMgr(bool a_bInit)
{
    qCDebugDrawFlagsMgr* const pManager = *qCTSingleton<qCDebugDrawFlagsMgr>::_GrabPointer();
    if (!pManager)
        return;
    if (!a_bInit)
    {
        // Drops every flag, not just the built-in ones, together with its switch.
        pManager->ClearAllRegisteredFlags();
        return;
    }
    // On an empty registry this order puts the built-in flags at indices 0 to 3. WorldOBox has no
    // icon.
    pManager->RegisterFlag(qSDebugDrawFlag::WorldOBox, "WorldOBox"_qs, qCTStr<char>());
    pManager->RegisterFlag(qSDebugDrawFlag::Graphic, "Graphic"_qs, "Editor/Icon/icon_geometry.png"_qs);
    pManager->RegisterFlag(qSDebugDrawFlag::Light, "Light"_qs, "Editor/Icon/icon_omnilight.png"_qs);
    pManager->RegisterFlag(qSDebugDrawFlag::Sound, "Sound"_qs, "Editor/Icon/speaker-yellow.png"_qs);
}

// Hands the function to the global function list; InvokeAll then calls it with true to start up
// and false to shut down.
qCGlobalFunction _qInitTermDebugDrawFlagsMgr_GlobFunc(&_qInitTermDebugDrawFlagsMgr, qSGlobalFunctionPriority::Game,
                                                      "_qInitTermDebugDrawFlagsMgr");
} // namespace

bool qCDebugDrawInfo::HasFlag(int a_iKey) const
{
    qCDebugDrawFlagsMgr const* const pManager = *qCTSingleton<qCDebugDrawFlagsMgr>::_GrabPointer();
    // Both tests are needed: a key loaded as on but not yet registered is active, yet must not
    // draw until it has a name.
    return pManager && pManager->IsFlagRegistered(a_iKey) && pManager->IsFlagActive(a_iKey);
}
