// State objects: a base that turns its owner T into a small state machine
// whose states are member functions of T, called with an event (enter, exit,
// update) and one argument (none when Arg is void). The base keeps the current
// state and performs the exit/enter sequence of a change; the owner decides
// when to send the update event and calls the state itself for that.
#pragma once

struct qStateEvent
{
    enum EType
    {
        eEnter = 0,   // the state has just become current
        eExit = 1,    // the state is being left
        eUpdate = 2,  // the owner's per-frame call to the current state
    };
};

// N is a tag that would let one class hold several machines.
template <class T, class Arg, unsigned int N = 0>
class qCTStateObject
{
public:
    typedef void (T::*tState)(qStateEvent::EType, Arg);

    // A state function may change state itself: the nested change runs to the
    // end inside that call, and the state stored last wins.
    void ChangeState(tState a_pfNew, Arg a_Arg)
    {
        if (a_pfNew == m_pfState)
            return;
        T& roOwner = *static_cast<T*>(this);
        // A machine whose first state was never set has nothing to leave, and
        // a change to no state has nothing to enter.
        if (m_pfState)
            (roOwner.*m_pfState)(qStateEvent::eExit, static_cast<Arg>(a_Arg));
        m_pfState = a_pfNew;
        if (a_pfNew)
            (roOwner.*a_pfNew)(qStateEvent::eEnter, static_cast<Arg>(a_Arg));
    }

    tState m_pfState = nullptr;  // the owner sets the first state and clears it when it shuts the machine down
};

template <class T, unsigned int N>
class qCTStateObject<T, void, N>
{
public:
    typedef void (T::*tState)(qStateEvent::EType);

    void ChangeState(tState a_pfNew)
    {
        if (a_pfNew == m_pfState)
            return;
        T& roOwner = *static_cast<T*>(this);
        if (m_pfState)
            (roOwner.*m_pfState)(qStateEvent::eExit);
        m_pfState = a_pfNew;
        if (a_pfNew)
            (roOwner.*a_pfNew)(qStateEvent::eEnter);
    }

    tState m_pfState = nullptr;
};
