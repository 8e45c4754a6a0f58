// Information feeds: named sources of diagnostic facts, kept in one registry
// by descending priority, that append their facts as properties and files to a
// parameter object choosing the output form (a text report, or vectors for a
// program). The registry owns nothing. Main thread only; no lock.
#pragma once

#include "Common/Containers/qMap.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"

class qIInfoFeedParam;

class qIInfoFeed
{
public:
    explicit qIInfoFeed(int a_iPriority) : m_iPriority(a_iPriority) {}  // not registered
    qIInfoFeed(qIInfoFeed const&) = delete;
    qIInfoFeed& operator=(qIInfoFeed const&) = delete;

    virtual qCTStr<char> const& GetFeedName() const = 0;
    virtual void AppendFeed(qIInfoFeedParam& a_roParam) const = 0;
    virtual ~qIInfoFeed();                  // unregisters

    // Before the first registered feed of lower or equal priority, so among
    // equal priorities the last registered comes first. Twice: listed twice.
    void Register();
    void Unregister();                      // the first occurrence; nothing when absent
    bool IsRegistered() const;
    static qCTVector<qIInfoFeed const*, qCBasicAllocator, 0> const& GetAllFeeds();

    int m_iPriority;
};

class qIInfoFeedParam
{
public:
    virtual void AddFile(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsPath, bool a_bFlag) = 0;
    virtual void AddProperty(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsValue) = 0;
    virtual ~qIInfoFeedParam() = default;

    void AddBooleanProperty(qCTStr<char> const& a_rsName, bool a_bValue);          // "true" / "false"
    void AddIntegerProperty(qCTStr<char> const& a_rsName, unsigned int a_uValue);  // decimal
    void AddIntegerProperty(qCTStr<char> const& a_rsName, int a_iValue);
    void AddFloatProperty(qCTStr<char> const& a_rsName, float a_fValue);           // "%g"
};

// A feed with one property, "Value".
class qCBasicInfoFeed : public qIInfoFeed
{
public:
    qCBasicInfoFeed() : qIInfoFeed(0) {}
    explicit qCBasicInfoFeed(qCTStr<char> const& a_rsName) : qIInfoFeed(0), m_sFeedName(a_rsName) {}
    qCBasicInfoFeed(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsValue)
        : qIInfoFeed(0), m_sFeedName(a_rsName), m_sValue(a_rsValue)
    {
    }

    qCTStr<char> const& GetFeedName() const override { return m_sFeedName; }
    void AppendFeed(qIInfoFeedParam& a_roParam) const override { a_roParam.AddProperty("Value"_qs, m_sValue); }

    qCTString<char> m_sFeedName;
    qCTString<char> m_sValue;
};

// Writes " * name : value" lines into the caller's string.
class qCStringInfoFeedParam : public qIInfoFeedParam
{
public:
    explicit qCStringInfoFeedParam(qCTString<char>& a_rsOut) : m_psOut(&a_rsOut) {}
    qCStringInfoFeedParam(qCStringInfoFeedParam const&) = default;

    void AddProperty(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsValue) override;
    void AddFile(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsPath, bool a_bFlag) override;

    // Every registered feed: before, " (priority) ", name, after, then its facts.
    // Empty texts give "\n==== " and " ====\n".
    static void AppendAllFeeds(qCTString<char>& a_rsOut, qCTStr<char> const& a_rsBefore, qCTStr<char> const& a_rsAfter);

    qCTString<char>* m_psOut;
};

// Collects (name, path) and (name, value) pairs.
class qCBasicInfoFeedParam : public qIInfoFeedParam
{
public:
    typedef qCTPair<qCTString<char>, qCTString<char> > tPair;

    void AddProperty(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsValue) override;
    void AddFile(qCTStr<char> const& a_rsName, qCTStr<char> const& a_rsPath, bool a_bFlag) override;

    qCTVector<tPair, qCBasicAllocator, 0> m_vFiles;
    qCTVector<tPair, qCBasicAllocator, 0> m_vProperties;
};
