// qCTriBool: an override flag that is true, false or left to a default. A
// loaded state is kept as read, so a value outside the three is possible and
// IsValidValue tells.
#pragma once

#include "Common/Math/qVec2.h"

#include <cstdint>

class qCTriBool
{
public:
    qDECLARE_CLASS(qCTriBool, qCNullClass, 95515525)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    // The state as one u32 under the given name; a loaded value is kept as read.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    enum EType : uint32_t
    {
        False = 0,
        True = 1,
        Default = 2,
    };

    EType m_eState = Default;

    constexpr qCTriBool() = default;
    constexpr qCTriBool(bool a_b) : m_eState(a_b ? True : False) {}
    constexpr qCTriBool(EType a_e) : m_eState(a_e) {}

    constexpr bool operator==(qCTriBool const&) const = default;

    bool GetOrDefault(bool a_bDefault) const { return m_eState == Default ? a_bDefault : m_eState == True; }
    // False: false; True: the value; Default: the value and the default.
    bool ApplyAnd(bool a_bValue, bool a_bDefault) const;
    // False: the value; True: true; Default: the value or the default.
    bool ApplyOr(bool a_bValue, bool a_bDefault) const;
    bool IsValidValue() const { return static_cast<uint32_t>(m_eState) < 3u; }

    // The editor's check boxes; each setter sets its state whatever it is given.
    bool UiGetIsDefault() const { return m_eState == Default; }
    void UiSetIsDefault(bool) { m_eState = Default; }
    bool UiGetIsTrue() const { return m_eState == True; }
    void UiSetIsTrue(bool) { m_eState = True; }
    bool UiGetIsFalse() const { return m_eState == False; }
    void UiSetIsFalse(bool) { m_eState = False; }

    void Format(qCTString<char>& a_rsOut) const;    // "[False]", "[True]", "[Default]", else "[n]"
    void Format(qCTString<wchar_t>& a_rsOut) const;
};

template <> struct qSTStringFormat<qCTriBool> : qSTMemberStringFormat<qCTriBool> {};
