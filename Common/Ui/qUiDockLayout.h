// The saved arrangement of dock windows: one record per dock (identifier,
// floating rectangle, tabs) and per tab (class name, identifier, the window's
// own state as object-file text). Plain records; the dock manager fills them
// and restores from them (qUIDockTabWindow.h).
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Math/qRect.h"
#include "Common/Serialization/qSerializable.h"

// The identifier prefix of a dock living in a render window of its own.
inline constexpr char c_sFloattingDockPrefix[] = "FLT~";
bool qUiIsFloatingDockId(qCTStr<char> const& a_rsId);

class qCUiDockLayoutTab : public qISerializable
{
    qDECLARE_CLASS(qCUiDockLayoutTab, qISerializable, 95271265)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;   // minor 0 stops before the state
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);   // as a vector element

    qCTString<char> m_sClassName;
    qCTString<char> m_sId;
    qCTString<char> m_sState;
};

class qCUiDockLayoutDock : public qISerializable
{
    qDECLARE_CLASS(qCUiDockLayoutDock, qISerializable, 95271266)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);
    bool IsFloating() const;                                // "FLT~" prefix

    qCTString<char> m_sId;
    bool m_bFloating = false;
    qCIntRect m_oRect;                                     // outer position and pixel size when floating
    qCTVector<qCUiDockLayoutTab> m_oTabs;
};

class qCUiDockLayout : public qISerializable
{
    qDECLARE_CLASS(qCUiDockLayout, qISerializable, 95271267)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;

    qCTVector<qCUiDockLayoutDock> m_oDocks;
};
