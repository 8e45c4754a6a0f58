// Meta items: names, labels, user data and dynamic ids.
#include "Common/Reflection/qMetaItem.h"

// Null until SetIconApi installs one, so test it before use.
qIIconMetaItemUserDataApi* qIMetaItem::ms_pIconApi = nullptr;

namespace
{
// Counts down from all ones, so dynamic ids stay far above the hand-given ones.
unsigned int s_uNextDynamicId = 0xFFFFFFFFu;

bool _qIsUpperAsciiMetaItem(char a_c)
{
    return a_c >= 'A' && a_c <= 'Z';
}
} // namespace

qIMetaItem::qIMetaItem(unsigned int a_uId, bool a_bOption1, bool a_bOption2)
    : m_uId(a_uId), m_uFlags((a_bOption1 ? c_uFlagOption1 : 0u) | (a_bOption2 ? c_uFlagOption2 : 0u))
{
}

qIMetaItem::~qIMetaItem()
{
    _DestroyUserData();
}

void qIMetaItem::Clear()
{
    m_sName.Clear();
    m_sLabel.Clear();
    _DestroyUserData();
}

void qIMetaItem::_DestroyUserData()
{
    // The vector holds bare pointers. Emptying it after the deletes lets the destructor run after
    // Clear without deleting a record twice.
    for (qIMetaItemUserData* pData : m_vUserData)
        delete pData;
    m_vUserData.Clear();
}

qCTStr<char> qIMetaItem::GetCleanName(qCTStr<char> const& a_rsName)
{
    qCTStr<char> s(a_rsName);
    while (s.GetFirst() == '_')
        ++s;
    static qCTStr<char> const c_asPrefixes[] = {"Ui"_qs, "UI"_qs, "Sc"_qs, "SC"_qs};
    // Each prefix is tried once, on what the earlier ones left: "UiScName" becomes "Name", but
    // "ScUiName" only loses "Sc", as "Ui" has had its turn.
    for (qCTStr<char> const& rsPrefix : c_asPrefixes)
    {
        if (s.GetLength() >= rsPrefix.GetLength() && std::memcmp(s.m_sz, rsPrefix.m_sz, rsPrefix.GetLength()) == 0)
            s += rsPrefix.GetLength();
    }
    while (s.GetFirst() == '_')
        ++s;
    return qCTStr<char>(s.m_sz, nullptr, s.GetLength(), s.IsConst(), true);
}

void qIMetaItem::BuildDummyLabel(qCTStr<char> const& a_rsName, qCTString<char>& a_rsLabel)
{
    unsigned int const uLength = a_rsName.GetLength();
    if (uLength == 0)
        return;
    // The first character skips the loop, so a leading digit or '_' is copied as it is.
    char const cFirst = a_rsName[0];
    a_rsLabel._AddChar(cFirst >= 'a' && cFirst <= 'z' ? static_cast<char>(cFirst - 'a' + 'A') : cFirst);
    // Neighbours are not grouped: "slot12" gives "Slot 1 2" and "maxHP" gives "Max h p".
    for (unsigned int i = 1; i < uLength; ++i)
    {
        char const c = a_rsName[i];
        if (c >= '0' && c <= '9')
        {
            a_rsLabel._AddChar(' ');
            a_rsLabel._AddChar(c);
        }
        else if (_qIsUpperAsciiMetaItem(c))
        {
            a_rsLabel._AddChar(' ');
            a_rsLabel._AddChar(static_cast<char>(c - 'A' + 'a'));
        }
        else if (c == '_')
            a_rsLabel._AddChar(' ');
        else
            a_rsLabel._AddChar(c);
    }
}

qIMetaItemUserData* qIMetaItem::FindUserData(unsigned int a_uKey) const
{
    for (qIMetaItemUserData* pData : m_vUserData)
        if (pData->m_uKey == a_uKey)
            return pData;
    return nullptr;
}

void qIMetaItem::AddUserData(qIMetaItemUserData& a_roUserData)
{
    // Keys are not checked for duplicates; a second record stays hidden behind the first until
    // that one is removed.
    m_vUserData.AddParam(&a_roUserData);
}

void qIMetaItem::RemoveUserDataValue(unsigned int a_uKey)
{
    for (unsigned int i = 0; i < m_vUserData.GetLength(); ++i)
    {
        if (m_vUserData[i]->m_uKey == a_uKey)
        {
            delete m_vUserData[i];
            m_vUserData.Remove(i);
            // Stops at once, so a later record with the same key survives.
            return;
        }
    }
}

unsigned int qIMetaItem::GetNewDynamicId()
{
    // A plain counter without a lock, so ids must be drawn from one thread.
    return s_uNextDynamicId--;
}
