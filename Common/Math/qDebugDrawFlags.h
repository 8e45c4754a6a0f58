// The named debug-draw flags: each a 32-bit key with a display name, an
// editor icon and an active switch, kept by one registry singleton that the
// editor saves (switches only) and that qCDebugDrawInfo::HasFlag asks. Four
// flags are built in, registered at start-up. Main thread only.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qString.h"
#include "Common/Reflection/qEditorAccess.h"
#include "Common/Serialization/qSerializable.h"

// The built-in flags' keys.
struct qSDebugDrawFlag
{
    static constexpr int WorldOBox = 264442687;         // game objects draw their world box in yellow
    static constexpr int Graphic = 264442688;           // geometry components and decals draw their shapes
    static constexpr int Light = 264442689;             // light components draw their shapes
    static constexpr int Sound = 264442690;
};

class qCDebugDrawFlag : public qISerializable
{
    qDECLARE_CLASS(qCDebugDrawFlag, qISerializable, 264420754)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;   // the switch only: name and icon are not stored

    // The editor's view of a flag designated by a record subject: its name,
    // its icon path, and whether it is shown (a name). Nothing for a subject
    // that is not a flag.
    static qCTString<char> Ui_GetLabelCb(qCRecSubject const& a_roSubject);
    static qCTString<char> Ui_GetIconCb(qCRecSubject const& a_roSubject);
    static bool Ui_GetVisibleCb(qCRecSubject const& a_roSubject);

    bool m_bActive = false;
    qCTString<char> m_sName;
    qCTString<char> m_sIcon;
};

class qCDebugDrawFlagsMgr : public qISerializable, public qCTSingleton<qCDebugDrawFlagsMgr>
{
    qDECLARE_CLASS(qCDebugDrawFlagsMgr, qISerializable, 264420752)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    typedef qCTCall3<qCRecSubject const&, qCRecSubject const&, qSMemberNotificationCause::EType> tModifiedCall;

    qCDebugDrawFlagsMgr() : qCTSingleton<qCDebugDrawFlagsMgr>(this) {}
    // A copy never takes over the singleton.
    qCDebugDrawFlagsMgr(qCDebugDrawFlagsMgr const& a_roOther);
    qCDebugDrawFlagsMgr& operator=(qCDebugDrawFlagsMgr const&) = delete;
    ~qCDebugDrawFlagsMgr() override { ClearAllRegisteredFlags(); }

    // A registered key takes the new name and icon and keeps its switch; a
    // new one is appended, inactive.
    qCDebugDrawFlag& RegisterFlag(int a_iKey, qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsIcon);
    void UnregisterFlag(int a_iKey);                    // an unknown key does nothing
    bool IsFlagRegistered(int a_iKey) const;            // present and named
    bool IsFlagActive(int a_iKey) const;                // present and on
    void ClearAllRegisteredFlags();
    qCDebugDrawFlag* _FindFlag(int a_iKey, unsigned int* a_puIndex = nullptr);
    qCDebugDrawFlag const* _FindFlag(int a_iKey) const;

    // The keys, then the flags, in the vector form. A load reads both first
    // and fails, changing nothing, when either fails or their counts differ;
    // then a key already present takes only the loaded switch and any other
    // is appended with its switch (unnamed, so not registered).
    bool Serialize(qISerializer& a_roSerializer) override;

    // The editor changed a flag: tells the singleton's callback, when set.
    static void Ui_FlagModifiedNotification(qCRecSubject const& a_roLevel, qCRecSubject const& a_roChanged,
                                            qSMemberNotificationCause::EType a_eCause);

    qCTVector<int> m_viKeys;                            // key i belongs to flag i
    qCTVector<qCDebugDrawFlag> m_vFlags;
    tModifiedCall m_oModifiedCallback;
};

extern qCDebugDrawFlagsMgr g_oDebugDrawFlagMgr;
