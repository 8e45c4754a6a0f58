/*
 * Checks the state machine base by comparing text logs. Small owner classes append one entry per
 * event their state functions receive, so a whole exit/enter sequence, its order and its arguments
 * can be compared as a single string. The cases cover changes with an argument, a change made
 * inside an enter event, virtual state functions and states without an argument.
 */
#include "Common/Kernel/qStateObject.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Indexed directly by qStateEvent::EType, so the order must follow the enum values 0, 1 and 2.
char const* const c_aszEvents[] = {"enter", "exit", "update"};

// A machine with float arguments; C's enter can be told to move on to A.
class qCMachine : public qCTStateObject<qCMachine, float const&>
{
public:
    virtual ~qCMachine() = default;

    void StateA(qStateEvent::EType a_eEvent, float const& a_f) { _Log("A", a_eEvent, a_f); }
    void StateB(qStateEvent::EType a_eEvent, float const& a_f)
    {
        // Logged before the nested change, so that "B enter 7" comes ahead of the entries that
        // change adds.
        _Log("B", a_eEvent, a_f);
        // B is already the current state when its enter event arrives, so the nested change leaves
        // it properly: with argument 7 it logs "B exit 8; C enter 8; ".
        if (a_eEvent == qStateEvent::eEnter && m_bBEnterGoesToC)
            ChangeState(&qCMachine::StateC, a_f + 1);
    }
    void StateC(qStateEvent::EType a_eEvent, float const& a_f) { _Log("C", a_eEvent, a_f); }
    virtual void StateV(qStateEvent::EType a_eEvent, float const& a_f) { _Log("V", a_eEvent, a_f); }

    std::string m_sLog;
    bool m_bBEnterGoesToC = false;

protected:
    void _Log(char const* a_szState, qStateEvent::EType a_eEvent, float a_f)
    {
        // The cast drops the fraction, so 7.0f is logged as "7".
        m_sLog += std::string(a_szState) + " " + c_aszEvents[a_eEvent] + " " + std::to_string(int(a_f)) + "; ";
    }
};

class qCDerivedMachine : public qCMachine
{
public:
    void StateV(qStateEvent::EType a_eEvent, float const& a_f) override { _Log("derived V", a_eEvent, a_f); }
};

class qCPlainMachine : public qCTStateObject<qCPlainMachine, void>
{
public:
    void StateReady(qStateEvent::EType a_eEvent) { m_sLog += std::string("ready ") + c_aszEvents[a_eEvent] + "; "; }
    void StateDone(qStateEvent::EType a_eEvent) { m_sLog += std::string("done ") + c_aszEvents[a_eEvent] + "; "; }
    std::string m_sLog;
};
} // namespace

TEST(qCTStateObject, ChangeSequences)
{
    using tState = qCMachine::tState;
    struct
    {
        char const* szName;
        tState pfFirst;
        tState pfNew;
        bool bBEnterGoesToC;
        char const* szLog;
        tState pfAfter;
    } const aCases[] = {
        {"same state", &qCMachine::StateA, &qCMachine::StateA, false, "", &qCMachine::StateA},
        {"A to B", &qCMachine::StateA, &qCMachine::StateB, false, "A exit 7; B enter 7; ", &qCMachine::StateB},
        {"change inside enter", &qCMachine::StateA, &qCMachine::StateB, true,
         "A exit 7; B enter 7; B exit 8; C enter 8; ", &qCMachine::StateC},
        {"no current state", nullptr, &qCMachine::StateA, false, "A enter 7; ", &qCMachine::StateA},
        {"to no state", &qCMachine::StateA, nullptr, false, "A exit 7; ", nullptr},
    };
    for (auto const& c : aCases)
    {
        qCMachine o;
        // Stored directly rather than through ChangeState, so no enter event reaches the log
        // before the change under test.
        o.m_pfState = c.pfFirst;
        o.m_bBEnterGoesToC = c.bBEnterGoesToC;
        o.ChangeState(c.pfNew, 7.0f);
        EXPECT_EQ(o.m_sLog, c.szLog) << c.szName;
        EXPECT_TRUE(o.m_pfState == c.pfAfter) << c.szName;
    }
}

TEST(qCTStateObject, VirtualStatesAreCalledThroughTheOwner)
{
    qCDerivedMachine o;
    o.m_pfState = &qCMachine::StateA;
    // A member pointer to a virtual function dispatches on the object's real type, so naming the
    // base's StateV runs the derived override.
    o.ChangeState(&qCMachine::StateV, 1.0f);
    o.ChangeState(&qCMachine::StateV, 2.0f);  // the same state: nothing
    (o.*o.m_pfState)(qStateEvent::eUpdate, 3.0f);
    EXPECT_EQ(o.m_sLog, "A exit 1; derived V enter 1; derived V update 3; ");
}

TEST(qCTStateObject, StatesWithoutArgument)
{
    qCPlainMachine o;
    // No state is set yet, so this logs only an enter; the repeated call below adds nothing.
    o.ChangeState(&qCPlainMachine::StateReady);
    o.ChangeState(&qCPlainMachine::StateReady);
    o.ChangeState(&qCPlainMachine::StateDone);
    EXPECT_EQ(o.m_sLog, "ready enter; ready exit; done enter; ");
    EXPECT_TRUE(o.m_pfState == &qCPlainMachine::StateDone);
}
