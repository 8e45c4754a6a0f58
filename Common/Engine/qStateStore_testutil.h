// Test help for state stores and the state save: an object kind holding one
// value whose state record is of one of two classes (or none), chosen per object,
// and hand-written object files.
#pragma once

#include <string>
#include <vector>

#include "Common/Engine/qGameScene_testutil.h"
#include "Common/Engine/qGoStateBuffer.h"

class qCStateTestStateA : public qIGoState
{
    qDECLARE_CLASS(qCStateTestStateA, qIGoState, 920911)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_ro) override { return qIGoState::Serialize(a_ro) && a_ro.Serialize(m_iValue, "Value"); }
    int m_iValue = 0;
};

class qCStateTestStateB : public qIGoState
{
    qDECLARE_CLASS(qCStateTestStateB, qIGoState, 920912)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_ro) override { return qIGoState::Serialize(a_ro) && a_ro.Serialize(m_iValue, "Value"); }
    int m_iValue = 0;
};

// m_iKind 0: no state; 1: records of class A; 2: of class B. Loads are logged.
class qCStateTestGo : public qCSceneTestGo
{
    qDECLARE_CLASS(qCStateTestGo, qCSceneTestGo, 920913)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_ro) override
    {
        return qCSceneTestGo::Serialize(a_ro) && a_ro.Serialize(m_iKind, "Kind") && a_ro.Serialize(m_iValue, "Value");
    }
    qIMetaClass const* GetGoStateType() const override
    {
        if (m_iKind == 1)
            return qCTRegisterClass<qCStateTestStateA>::MetaClass();
        if (m_iKind == 2)
            return qCTRegisterClass<qCStateTestStateB>::MetaClass();
        return qCSceneTestGo::GetGoStateType();
    }
    void SaveGoState(qIGoState& a_ro) const override
    {
        if (m_iKind == 1)
            static_cast<qCStateTestStateA&>(a_ro).m_iValue = m_iValue;
        else if (m_iKind == 2)
            static_cast<qCStateTestStateB&>(a_ro).m_iValue = m_iValue;
    }
    void LoadGoState(qIGoState const& a_ro) override
    {
        m_iValue = m_iKind == 1 ? static_cast<qCStateTestStateA const&>(a_ro).m_iValue
                                : static_cast<qCStateTestStateB const&>(a_ro).m_iValue;
        SceneTestLog("load", GetGoName());
    }

    int m_iValue = 0;
    int m_iKind = 1;
};

inline qCStateTestGo* StateTestAdd(qCGameLevel& a_roLevel, char const* a_szName, int a_iKind, int a_iValue)
{
    qCStateTestGo* const p = qCTRegisterClass<qCStateTestGo>::ms_pMetaClass->CreateObjectPtrT<qCStateTestGo>();
    p->SetGoName(qCTStr<char>(a_szName));
    p->m_iKind = a_iKind;
    p->m_iValue = a_iValue;
    a_roLevel.AddGameObject(*p);
    return p;
}

// A game object of class T made by its meta-class, named and placed in the level.
template <class T>
T* StateTestAddOf(qCGameLevel& a_roLevel, char const* a_szName)
{
    T* const p = qCTRegisterClass<T>::ms_pMetaClass->template CreateObjectPtrT<T>();
    p->SetGoName(qCTStr<char>(a_szName));
    a_roLevel.AddGameObject(*p);
    return p;
}

struct qSStateTestObject
{
    char const* m_szName;
    int m_iKind;
    int m_iValue;
};

// Rewrites a level of the archive with state test objects, keeping the
// identifier's short name and the dependencies given.
inline void StateTestWriteLevel(qCSceneTestArchive& a_roArchive, std::string const& a_sName,
                                std::vector<qSStateTestObject> const& a_vObjects,
                                std::vector<std::string> const& a_vsDependencies = {})
{
    qCGameLevel oLevel;
    qCGameLevelIdentifier oId;
    qCGameLevelLinks oLinks;
    for (qSStateTestObject const& r : a_vObjects)
        StateTestAdd(oLevel, r.m_szName, r.m_iKind, r.m_iValue);
    oId.m_oIdentifier.m_oRef = SceneTestRef(a_sName);
    oId.m_oIdentifier.m_oId.m_u32Val1 = 1;
    oId.m_sLevelShortId = qCTStr<char>(a_sName.c_str());
    for (std::string const& s : a_vsDependencies)
        oLinks.m_vDependencies.Add().m_oRef = SceneTestRef(s);
    std::string const sPath = a_roArchive.m_oTree / ("Levels/" + a_sName + ".level.ot");
    ASSERT_TRUE(oLevel.SaveToTextFile(qCTStr<char>(sPath.c_str()), false, &oId, &oLinks));
}

// A text file of one immaterial game object written by hand: its class
// (Class0, "name[id](version)"), the game-object classes (Class1 to Class7),
// further classes from Class8 on, the single objects' table and bodies, and
// the object's own fields after a game-object part that names it.
inline std::string StateTestGoFile(std::string const& a_sClass, std::vector<std::string> const& a_vsMoreClasses,
                                   std::string const& a_sSingleObjects, std::string const& a_sName,
                                   std::string const& a_sFields)
{
    std::string s = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=" + std::to_string(8 + a_vsMoreClasses.size()) +
                    "\n*Class0=" + a_sClass + "<[5488623]\n"
                    "*Class1=qIImmaterialGo[5488623](1.0)<[6034]\n*Class2=qCGameObject[6034](1.11)<[6033]\n"
                    "*Class3=qIGameObject[6033](1.0)<[45427]\n*Class4=qIGameComposite[45427](1.0)<[45428]\n"
                    "*Class5=qIGameAtom[45428](1.1)<[836570]\n*Class6=qISynchronizable[836570](1.1)<[1941868]\n"
                    "*Class7=qISerializable[1941868](1.0)\n";
    for (size_t u = 0; u < a_vsMoreClasses.size(); ++u)
        s += "*Class" + std::to_string(8 + u) + "=" + a_vsMoreClasses[u] + "\n";
    return s + a_sSingleObjects + "Object=C0\n{\nb|SyncAllowed=0\ns|=" + a_sName +
           "\ns|=\nb|=0\nb|=1\nb|=1\nb|=0\nu|=0\nu|=0\nb|=0\n" + a_sFields + "}\n";
}
