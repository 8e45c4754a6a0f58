// Where a cinematic's blocs live: scene, level, the owner's world transform,
// the sibling cinematics of an animatics set, the receiver of emitted named
// events and the owner's typed users. The owner fills it; blocs only read it.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Reflection/qTypedPtr.h"

class qCCinematic;
class qCGameLevel;
class qCGameScene;
class qCUIDesktop;
class qIGameNamedEventReceiver;

class qCCinematicContext
{
public:
    struct qSSiblings
    {
        unsigned int m_uCount = 0;
        qCCinematic** m_ppCinematics = nullptr;     // not owned
    };

    qCUIDesktop* GetDesktop() const;                // the scene's game's desktop; null without scene or game
    void AddUser(qCTypedPtr const& a_roUser) { m_voUsers.AddParam(a_roUser); }
    void RemoveUser(qCTypedPtr const& a_roUser);    // the first equal entry
    void* FindFirstUser(qIMetaClass const& a_roClass) const;   // first user of that kind
    template <class T>
    T* FindFirstUserT() const
    {
        return static_cast<T*>(FindFirstUser(*qCTRegisterClass<T>::MetaClass()));
    }

    qCGameScene* m_pScene = nullptr;
    qCGameLevel* m_pLevel = nullptr;
    qCMatrix4 m_m4Origin = qCMatrix4::Identity;
    qSSiblings m_oSiblingCinematics;
    qIGameNamedEventReceiver* m_pEventReceiver = nullptr;
    qCTVector<qCTypedPtr> m_voUsers;
};

// What an animatics set hands every cinematic of its groups; origin and users stay.
struct _qSCineContextSetter
{
    qIGameNamedEventReceiver* m_pEventReceiver = nullptr;
    qCCinematicContext::qSSiblings const* m_pSiblings = nullptr;
    qCGameScene* m_pScene = nullptr;
    qCGameLevel* m_pLevel = nullptr;

    void Call(qCCinematic& a_roCinematic) const;
};
