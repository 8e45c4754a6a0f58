// The feed registry, the property helpers and the two parameter forms.
#include "Common/Kernel/qInfoFeed.h"

#include "Common/Kernel/qStringFormat.h"

namespace
{
// Released by this file's exit handler, after every static feed is gone.
qCTVector<qIInfoFeed const*, qCBasicAllocator, 0> g_vpInfoFeeds;

// The pair keeps its own copy of both texts: the number helpers pass a local sValue that is gone
// when the pairs are read.
void _qAddPair(qCTVector<qCBasicInfoFeedParam::tPair, qCBasicAllocator, 0>& a_rvPairs, qCTStr<char> const& a_rsFirst,
               qCTStr<char> const& a_rsSecond)
{
    qCBasicInfoFeedParam::tPair& roPair = a_rvPairs.Add();
    roPair.m_Key = a_rsFirst;
    roPair.m_Value = a_rsSecond;
}
} // namespace

qIInfoFeed::~qIInfoFeed()
{
    Unregister();
}

void qIInfoFeed::Register()
{
    // The strict comparison stops at an equal priority. With 10 and 5 listed, another 5 stops at
    // index 1 and goes before the old one. The priority is read only here, so changing m_iPriority
    // later does not move a registered feed.
    unsigned int uAt = 0;
    while (uAt < g_vpInfoFeeds.GetLength() && g_vpInfoFeeds[uAt]->m_iPriority > m_iPriority)
        ++uAt;
    *g_vpInfoFeeds.Insert(uAt) = this;
}

void qIInfoFeed::Unregister()
{
    g_vpInfoFeeds.FindAndRemove(this);
}

bool qIInfoFeed::IsRegistered() const
{
    return g_vpInfoFeeds.Find(this, nullptr);
}

qCTVector<qIInfoFeed const*, qCBasicAllocator, 0> const& qIInfoFeed::GetAllFeeds()
{
    return g_vpInfoFeeds;
}

void qIInfoFeedParam::AddBooleanProperty(qCTStr<char> const& a_rsName, bool a_bValue)
{
    AddProperty(a_rsName, a_bValue ? "true"_qs : "false"_qs);
}

void qIInfoFeedParam::AddIntegerProperty(qCTStr<char> const& a_rsName, unsigned int a_uValue)
{
    // The value becomes text here and goes through the virtual AddProperty, so an output form
    // handles texts only. The unsigned overload keeps 3000000000 from turning negative as an int.
    qCTString<char> sValue;
    qSTStringFormat<unsigned int>::Format(a_uValue, sValue, qCTTextTypeFormatParam<char>::GetEmpty());
    AddProperty(a_rsName, sValue);
}

void qIInfoFeedParam::AddIntegerProperty(qCTStr<char> const& a_rsName, int a_iValue)
{
    qCTString<char> sValue;
    qSTStringFormat<int>::Format(a_iValue, sValue, qCTTextTypeFormatParam<char>::GetEmpty());
    AddProperty(a_rsName, sValue);
}

void qIInfoFeedParam::AddFloatProperty(qCTStr<char> const& a_rsName, float a_fValue)
{
    qCTString<char> sValue;
    qSTStringFormat<float>::Format(a_fValue, sValue, qCTTextTypeFormatParam<char>::GetEmpty());
    AddProperty(a_rsName, sValue);
}

void qCStringInfoFeedParam::AddProperty(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsValue)
{
    m_psOut->_AddStr(" * "_qs);
    m_psOut->_AddStr(a_rsName);
    m_psOut->_AddStr(" : "_qs);
    m_psOut->_AddStr(a_rsValue);
    m_psOut->_AddChar('\n');
}

// The flag is ignored by this form. Log and /tmp/log.txt give " * Log : '/tmp/log.txt'", with
// quotes that a plain property does not have.
void qCStringInfoFeedParam::AddFile(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsPath, bool)
{
    m_psOut->_AddStr(" * "_qs);
    m_psOut->_AddStr(a_rsName);
    m_psOut->_AddStr(" : '"_qs);
    m_psOut->_AddStr(a_rsPath);
    m_psOut->_AddStr("'\n"_qs);
}

void qCStringInfoFeedParam::AppendAllFeeds(qCTString<char>& a_rsOut, qCTStr<char> const& a_rsBefore,
                                           qCTStr<char> const& a_rsAfter)
{
    // Each side falls back on its own, so a caller can replace one text and keep the other's
    // default.
    qCTStr<char> const sBefore = a_rsBefore.GetFirst() ? a_rsBefore : "\n==== "_qs;
    qCTStr<char> const sAfter = a_rsAfter.GetFirst() ? a_rsAfter : " ====\n"_qs;
    // Holds a pointer to a_rsOut, so the lines a feed adds land right behind the heading written
    // directly below.
    qCStringInfoFeedParam oParam(a_rsOut);
    // The count is read once: feeds do not come and go during a report.
    unsigned int const uCount = g_vpInfoFeeds.GetLength();
    // The second test reads the length again and keeps the index in range if the registry has
    // shrunk; feeds beyond the first uCount are not reached.
    for (unsigned int i = 0; i < uCount && i < g_vpInfoFeeds.GetLength(); ++i)
    {
        qIInfoFeed const* const pFeed = g_vpInfoFeeds[i];
        a_rsOut._AddStr(sBefore);
        a_rsOut.AddPrint(" (%d) ", pFeed->m_iPriority);
        a_rsOut._AddStr(pFeed->GetFeedName());
        a_rsOut._AddStr(sAfter);
        pFeed->AppendFeed(oParam);
    }
}

void qCBasicInfoFeedParam::AddProperty(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsValue)
{
    _qAddPair(m_vProperties, a_rsName, a_rsValue);
}

// Files and properties go to separate vectors, each in the order added, so their order relative to
// each other is not kept. The flag is dropped.
void qCBasicInfoFeedParam::AddFile(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsPath, bool)
{
    _qAddPair(m_vFiles, a_rsName, a_rsPath);
}
