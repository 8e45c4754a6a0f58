// Game variables: small reflected values a game object or atom carries and
// resets when the game restarts. The initial value is stored and edited; the
// current one changes during play and is not stored. The game flags manager
// stores every game object's flags word.
#pragma once

#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qTinyNodeList.h"
#include "Common/Serialization/qSerializable.h"

#include <cfloat>

class qIGameAtom;
class qIGameObject;

class qIGameVar : public qISerializable, public qCTTinyNode<qIGameVar, 0>
{
    qDECLARE_CLASS(qIGameVar, qISerializable, 45512958)
    static void StaticConstructor(qCMetaClass&) {}

    qIGameVar() = default;
    qIGameVar(qIGameVar const&) = delete;
    qIGameVar& operator=(qIGameVar const&) = delete;
    ~qIGameVar() override { m_pOwner = nullptr; }

    unsigned int GetClassId() const override { return c_uClassId; }
    virtual void Reset() {}

    qIGameAtom* GetOwner() const { return m_pOwner; }
    void SetOwner(qIGameAtom* a_pOwner) { m_pOwner = a_pOwner; }

private:
    qIGameAtom* m_pOwner = nullptr;   // null for a free variable
};

template <class T>
class qCTGameVar : public qIGameVar
{
public:
    qCTGameVar() = default;
    explicit qCTGameVar(T a_tValue) : m_tInitial(a_tValue), m_tCurrent(a_tValue) {}

    bool Serialize(qISerializer& a_roSerializer) override;   // the initial value only
    void Reset() override { m_tCurrent = m_tInitial; }

    T GetInitialValue() const { return m_tInitial; }
    void SetInitialValue(T a_tValue) { m_tInitial = a_tValue; }
    T GetCurrentValue() const { return m_tCurrent; }
    void SetCurrentValue(T a_tValue) { m_tCurrent = a_tValue; }

protected:
    T m_tInitial{};
    T m_tCurrent{};
};

class qCFloatGameVar : public qCTGameVar<float>
{
    qDECLARE_CLASS(qCFloatGameVar, qIGameVar, 45513959)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCFloatGameVar() = default;
    explicit qCFloatGameVar(float a_fValue) : qCTGameVar<float>(a_fValue) {}
    unsigned int GetClassId() const override { return c_uClassId; }
};

class qCUIntGameVar : public qCTGameVar<unsigned int>
{
    qDECLARE_CLASS(qCUIntGameVar, qIGameVar, 45513961)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCUIntGameVar() = default;
    explicit qCUIntGameVar(unsigned int a_uValue) : qCTGameVar<unsigned int>(a_uValue) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    // Steps the current value towards the bound and stops there; no wrap.
    void IncrementValue(unsigned int a_uStep, unsigned int a_uBound);
    void DecrementValue(unsigned int a_uStep, unsigned int a_uBound);
};

// A cooldown: the values are a duration in seconds; every call takes the
// current game time t in seconds.
class qCDelayGameVar : public qCTGameVar<float>
{
    qDECLARE_CLASS(qCDelayGameVar, qIGameVar, 45512978)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

    qCDelayGameVar() : qCTGameVar<float>(1.0f) {}
    explicit qCDelayGameVar(float a_fSeconds) : qCTGameVar<float>(a_fSeconds) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    // The stored form of the float variable; a duration that is not a number fails the read.
    bool Serialize(qISerializer& a_roSerializer) override;
    void Reset() override;
    bool IsStarted(float a_fTime) const { return m_fNextReady > a_fTime; }
    bool IsStopped(float a_fTime) const { return a_fTime >= m_fNextReady; }
    bool TryStart(float a_fTime);
    void ForceStart(float a_fTime) { m_fNextReady = a_fTime + m_tCurrent; }
    void PostponeNextReady(float a_fTime, float a_fExtra);
    void Stop() { m_fNextReady = -FLT_MAX; }
    float GetTimeLeftToNextReady(float a_fTime) const { return a_fTime < m_fNextReady ? m_fNextReady - a_fTime : 0.0f; }
    float GetNextReadyTime() const { return m_fNextReady; }

private:
    float m_fNextReady = -FLT_MAX;   // stopped
};

// Stores the flags word of every game object; a static default instance is
// the singleton from before main.
class qCGameFlagsMgr : public qCTSingleton<qCGameFlagsMgr>
{
public:
    qCGameFlagsMgr() : qCTSingleton<qCGameFlagsMgr>(this) {}
    virtual ~qCGameFlagsMgr() = default;

    // An unnamed u32 0, then the flags word, read or written in place.
    virtual bool SerializeFlags(qISerializer& a_roSerializer, qIGameObject const& a_roObject, unsigned int& a_ruFlags) const;
    virtual void Shutdown() {}

    static qCGameFlagsMgr* Get() { return *_GrabPointer(); }
    void SetAsSingleFlagsMgr() { *_GrabPointer() = this; }
};
