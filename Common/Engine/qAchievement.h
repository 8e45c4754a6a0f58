// The platform-neutral achievement layer: achievements known by name,
// registered with the one achievements manager that knows and records their
// completion; achieved values that complete an achievement when their
// progress reaches a target; live statistics, named counters with an id.
// Main thread only. Everything unlinks itself from its manager when destroyed.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qTriBool.h"
#include "Common/Serialization/qSerializable.h"

class qIAchievementsManager;

class qCAchievement : public qCTNodeListNode<qCAchievement, 0>
{
public:
    // Only the name is kept; the numbers and the second text are for the store.
    explicit qCAchievement(qCTStr<char> const& a_rsName = qCTStr<char>(), int = 0, unsigned int = 0,
                           qCTStr<char> const& = qCTStr<char>());
    qCAchievement(qCAchievement const& a_roOther);   // name, state and flags; not registered
    qCAchievement& operator=(qCAchievement const&) = delete;
    ~qCAchievement();                                // unregisters

    // An unnamed u32 version (2 written), the state, then from version 2 the
    // completed-locally flag; older data keeps the flag it had.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    void Register();                                 // with the manager singleton, when there is one
    void Unregister();
    qCTriBool IsCompletedInMgr();                    // asks the manager only while the state is default
    bool IsCompletedInMgr(bool& a_rbCompleted);      // false when the manager could not answer
    bool IsCompletedLocally();
    bool Complete();
    bool TryComplete();
    void Clear();

    qIAchievementsManager* m_pManager = nullptr;     // while registered
    qCTString<char> m_sName;
    qCTriBool m_oState;                              // default: not asked yet
    bool m_bCompletedLocally = false;
};

class qIAchievementsManager
{
public:
    // With a_bSingleton the manager becomes the singleton (the program's is
    // the platform store's; tests set the flag on a local one).
    explicit qIAchievementsManager(bool a_bSingleton = false);
    qIAchievementsManager(qIAchievementsManager const&) = delete;
    qIAchievementsManager& operator=(qIAchievementsManager const&) = delete;
    virtual ~qIAchievementsManager();                // unregisters what remains
    virtual bool CanResetProfile() const { return false; }
    virtual bool ResetProfile() { return false; }
    virtual void RegisterAchievement(qCAchievement& a_roAchievement);
    virtual void UnregisterAchievement(qCAchievement& a_roAchievement);
    virtual bool _IsAchievementCompleted(qCAchievement const& a_roAchievement, bool& a_rbCompleted) = 0;
    virtual bool _CompleteAchievement(qCAchievement const& a_roAchievement) = 0;

    static qIAchievementsManager* Get() { return ms_pSingleton; }

    bool IsAchievementCompleted(qCAchievement& a_roAchievement, bool& a_rbCompleted);
    bool CompleteAchievement(qCAchievement& a_roAchievement);
    bool CompleteAchievementByName(qCTStr<char> const& a_rsName);   // the newest of that name
    qCAchievement* FindAchievementByName(qCTStr<char> const& a_rsName) const;

    qCTNodeList<qCAchievement, 0> m_lAchievements;  // newest first

private:
    static inline qIAchievementsManager* ms_pSingleton = nullptr;
};

// Keeps completions in memory, by name.
class qCLocalAchievementsManager : public qIAchievementsManager
{
public:
    explicit qCLocalAchievementsManager(bool a_bSingleton = false) : qIAchievementsManager(a_bSingleton) {}
    bool CanResetProfile() const override { return true; }
    bool ResetProfile() override;
    bool _IsAchievementCompleted(qCAchievement const& a_roAchievement, bool& a_rbCompleted) override;
    bool _CompleteAchievement(qCAchievement const& a_roAchievement) override;
    void Clear() { m_vsCompleted.Clear(); }
    // An unnamed u32 0, then the names as a generic vector.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName);

    qCTVector<qCTString<char>> m_vsCompleted;        // no duplicates
};

class qIAchievedValue : public qISerializable, public qCTNodeListNode<qIAchievedValue, 0>
{
    qDECLARE_CLASS(qIAchievedValue, qISerializable, 148903184)

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    ~qIAchievedValue() override                    // leaves whatever list holds it
    {
        if (GetOwner())
            GetOwner()->Remove(*this);
    }
    virtual bool IsAchieved() const = 0;
    virtual void Clear() = 0;
    virtual void Dbg_ForceAchieved() = 0;

    bool TryCompleteIfAchieved() { return IsAchieved() && m_oAchievement.TryComplete(); }

    qCAchievement m_oAchievement;

protected:
    explicit qIAchievedValue(qCAchievement const& a_roAchievement) : m_oAchievement(a_roAchievement) {}
    qIAchievedValue(qIAchievedValue const&) = delete;
    bool _NotCompleted() { return !(m_oAchievement.IsCompletedInMgr() == qCTriBool(true)); }
};

class qCAchievedBool : public qIAchievedValue
{
    qDECLARE_CLASS(qCAchievedBool, qIAchievedValue, 148903187)

public:
    explicit qCAchievedBool(qCAchievement const& a_roAchievement = qCAchievement()) : qIAchievedValue(a_roAchievement) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;   // the bool, unnamed
    bool IsAchieved() const override { return m_bAchieved; }
    void Clear() override { m_bAchieved = false; }
    void Dbg_ForceAchieved() override { SetCurrent(true); }
    void SetCurrent(bool a_b);

    bool m_bAchieved = false;
};

class qCAchievedUInt : public qIAchievedValue
{
    qDECLARE_CLASS(qCAchievedUInt, qIAchievedValue, 148903186)

public:
    explicit qCAchievedUInt(qCAchievement const& a_roAchievement = qCAchievement(), unsigned int a_uTarget = 0)
        : qIAchievedValue(a_roAchievement), m_uTarget(a_uTarget)
    {
    }
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;   // current, unnamed
    bool IsAchieved() const override { return m_uCurrent >= m_uTarget; }
    void Clear() override { m_uCurrent = 0; }
    void Dbg_ForceAchieved() override;
    void SetCurrent(unsigned int a_u);
    void Increment(unsigned int a_uStep);          // only until completed in the manager

    unsigned int m_uTarget;
    unsigned int m_uCurrent = 0;
};

class qCAchievedFloat : public qIAchievedValue
{
    qDECLARE_CLASS(qCAchievedFloat, qIAchievedValue, 148903185)

public:
    explicit qCAchievedFloat(qCAchievement const& a_roAchievement = qCAchievement(), float a_fTarget = 0.0f)
        : qIAchievedValue(a_roAchievement), m_fTarget(a_fTarget)
    {
    }
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;   // current, unnamed; forgets the last report
    bool IsAchieved() const override { return m_fCurrent >= m_fTarget; }
    void Clear() override { m_fCurrent = 0.0f; }
    void Dbg_ForceAchieved() override { SetCurrent(m_fTarget); }
    // Reports (TryComplete) at or above the target when the value moved more
    // than the minimum change since the last report.
    void SetCurrent(float a_f);
    void Increment(float a_fStep);                 // only until completed in the manager

    float m_fMinChange = 0.0f;
    float m_fLastReported = 0.0f;
    float m_fTarget;
    float m_fCurrent = 0.0f;
};

class qILiveStatValue : public qISerializable, public qCTNodeListNode<qILiveStatValue, 0>
{
    qDECLARE_CLASS(qILiveStatValue, qISerializable, 150311581)

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    ~qILiveStatValue() override
    {
        if (GetOwner())
            GetOwner()->Remove(*this);
    }
    virtual void Clear() = 0;

    char const* m_szName;                          // referenced, not copied
    unsigned int m_uId;

protected:
    qILiveStatValue(char const* a_szName, unsigned int a_uId) : m_szName(a_szName), m_uId(a_uId) {}
    qILiveStatValue(qILiveStatValue const&) = delete;
};

class qCLiveStatUInt : public qILiveStatValue
{
    qDECLARE_CLASS(qCLiveStatUInt, qILiveStatValue, 150311572)

public:
    explicit qCLiveStatUInt(char const* a_szName = "", unsigned int a_uId = 0) : qILiveStatValue(a_szName, a_uId) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    void Clear() override { m_uCurrent = 0; }
    void SetCurrent(unsigned int a_u) { m_uCurrent = a_u; }
    void Increment(unsigned int a_u) { m_uCurrent += a_u; }

    unsigned int m_uCurrent = 0;
};

class qCLiveStatFloat : public qILiveStatValue
{
    qDECLARE_CLASS(qCLiveStatFloat, qILiveStatValue, 150311576)

public:
    explicit qCLiveStatFloat(char const* a_szName = "", unsigned int a_uId = 0) : qILiveStatValue(a_szName, a_uId) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;
    void Clear() override { m_fCurrent = 0.0f; }
    void SetCurrent(float a_f) { m_fCurrent = a_f; }
    void Increment(float a_f) { m_fCurrent += a_f; }

    float m_fCurrent = 0.0f;
};
