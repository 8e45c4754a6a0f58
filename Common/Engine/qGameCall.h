// Game calls and their scheduling: the call base every call kind fulfils, the
// game call signal that logic objects fire, the sender information handed to
// the calls and the scene's call schedule step that runs each queued
// occurrence when it falls due. Firing never runs a call at once: every chain
// of calls goes through the schedule. Main thread only.
#pragma once

#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGoPtr.h"
#include "Common/Kernel/qScheduler.h"
#include "Common/Math/qVec3.h"
#include "Common/Serialization/qSerializableCallSignal.h"

class qCGameCallSignal;
class qCGameObject;
class qCGameScene;
class qIGame;
class qIGameAtom;

// What a fired signal hands to its calls; copied into each queued occurrence.
class qCGameCallSignalInfo
{
public:
    qCGameCallSignalInfo() = default;
    explicit qCGameCallSignalInfo(qCGameObject& a_roSender);                    // at the sender's position
    qCGameCallSignalInfo(qCGameObject& a_roSender, qCVec3 const& a_vPosition);

    qCVec3 const& GetPosition() const { return m_vPosition; }

    qIGame* m_pGame = nullptr;
    qCGameScene* m_pScene = nullptr;
    qCGameObject* m_pSender = nullptr;
    qCVec3 m_vPosition = qCVec3::Null;
};

class qIGameCall : public qISerializableCall0, public qCTNodeListNode<qIGameCall, 0>, public qIGoPtrOwnerRelay
{
    qDECLARE_CLASS(qIGameCall, qISerializableCall0, 8235)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    ~qIGameCall() override;

    // The enable flag, then the delay (minor 1 on; older data keeps 0).
    bool Serialize(qISerializer& a_roSerializer) override;
    // Linked (appended) only into a game call signal; other signals never schedule it.
    void AddedToSignal(qCSerializableCallSignal0 const& a_roSignal) override;
    void RemovingFromSignal(qCSerializableCallSignal0 const& a_roSignal) override;

    virtual void GameCheck(qSGameCheck::EType, qCGameReport&, qIGameAtom const*) const {}
    // Pointers resolve through the holder of the call's signal; nothing without one.
    qIGoPtrOwner* GetActualOwner() const override;
    virtual void OnGameRegister() {}
    virtual void OnGameUnregister() {}
    virtual void OnPostGameRegister() {}

    // Runs the call with the info as its signal's current info.
    void _Call(qCGameCallSignalInfo const& a_roInfo);
    void _GameRegister() { OnGameRegister(); }
    void _GameUnregister() { OnGameUnregister(); }
    void _PostGameRegister() { OnPostGameRegister(); }

    qCGameCallSignal* GetSignal() const { return m_pSignal; }
    // The info of the running occurrence, null outside _Call.
    qCGameCallSignalInfo const* GetCurrentInfo() const;

    float m_fDelay = 0.0f;                              // seconds between firing and run

protected:
    qIGameCall() = default;
    qIGameCall(qIGameCall const&) = delete;

    qCGameCallSignal* m_pSignal = nullptr;              // not owned
};

// One queued occurrence: the call, the sender info and the game time it is due.
struct qCGameCallRecord
{
    static qCGameCallRecord* Unlinked() { return reinterpret_cast<qCGameCallRecord*>(~std::uintptr_t(0)); }

    qCGameCallRecord* m_pNext = Unlinked();             // null ends the list
    qIGameCall* m_pCall = nullptr;
    qCGameCallSignalInfo m_oInfo;
    float m_fDue = -1.0f;
};

// Occurrences sorted by due time; among equal times the last queued runs first.
class qCGameCallScheduleStep : public qIScheduleStep
{
public:
    // Runs per StepRun at most; the rest wait for the next update, so a cycle
    // of calls with no delay cannot hold the scene in one update.
    static constexpr unsigned int c_uMaxRunsPerStep = 10000;

    qCGameCallScheduleStep() : qIScheduleStep(-1000, "Game call schedule"_qs) {}
    ~qCGameCallScheduleStep() override { ClearAllCallOccurences(); }
    qCGameCallScheduleStep(qCGameCallScheduleStep const&) = delete;

    void StepRun(qSTime const& a_roTime) override;
    void AddCallOccurrence(qIGameCall& a_roCall, qCGameCallSignalInfo const& a_roInfo, float a_fDue);
    void RemoveAnyCallOccurence(qIGameCall& a_roCall);
    void ClearAllCallOccurences();

    unsigned int GetPendingCount() const;
    qCGameCallRecord const* GetFirst() const { return m_pFirst; }

private:
    // Unlinks and frees, or leaves the running record for StepRun to free.
    void _Drop(qCGameCallRecord* a_pRecord);
    void _Unlink(qCGameCallRecord* a_pRecord);

    qCGameCallRecord* m_pFirst = nullptr;
    qCGameCallRecord* m_pRunning = nullptr;             // held by StepRun while its call runs
};

class qCGameCallSignal : public qCSerializableCallSignal0
{
    qDECLARE_CLASS(qCGameCallSignal, qCSerializableCallSignal0, 8210)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCGameCallSignal(qIGoPtrOwner& a_roOwner) : m_pOwner(&a_roOwner) {}
    qCGameCallSignal(qCGameCallSignal const&) = delete;
    // Its calls, last first: the signal owns what it created, cloned or loaded.
    ~qCGameCallSignal() override;
    // Destroys its calls, then holds clones of the other's.
    qCGameCallSignal& operator=(qCGameCallSignal const& a_roOther);

    // The calls (each adopted), then a format word and an ignored bool; both
    // words are absent in files of format 1.7 and older. A load relinks the calls.
    bool Serialize(qISerializer& a_roSerializer, char const* a_szName) override;
    void AddedCall(qISerializableCall0& a_roCall, bool a_bCreated) override;
    void RemovingCall(qISerializableCall0& a_roCall) override;

    // Queues every enabled call at the scene's time plus its delay; an
    // unregistered signal has no schedule and queues nothing.
    void Call(qCGameCallSignalInfo const& a_roInfo);
    void OnGameRegister(qCGameScene& a_roScene);
    void OnPostGameRegister();
    void OnGameUnregister();                            // drops the pending occurrences first

    float GetMaxCallDelay() const;                      // enabled calls; never below 0
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport, qIGameAtom const* a_pAtom) const;
    qIGameAtom const* TryGetGoPtrOwnerAsGameAtom() const;
    void BuildShortName(qCTString<char>& a_rsOut) const;

    qIGoPtrOwner* GetOwner() const { return m_pOwner; }
    qCGameScene* GetScene() const { return m_pScene; }
    bool IsRegistered() const { return m_bRegistered; }
    qCTNodeList<qIGameCall, 0> const& GetCallList() const { return m_oCallList; }

    qCGameCallSignalInfo const* m_pCurrentInfo = nullptr;   // while one of its calls runs
    qIGoPtrOwner* m_pOwner;                                 // not owned
    qCGameScene* m_pScene = nullptr;
    qCTNodeList<qIGameCall, 0> m_oCallList;                 // the order calls were linked
    bool m_bRegistered = false;
};
