// Test kit of the cinematic library: reflection start-up, a recording duration
// bloc and a recording instant bloc that log each call as
// "<name> <call> <local delta> <local time>" into one log.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Common/Cinematic/qCinematic.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"

inline std::vector<std::string> g_vsCineTestLog;

inline std::string qCineTestTakeLog()
{
    std::string s;
    for (std::string const& r : g_vsCineTestLog)
        s += r + "\n";
    g_vsCineTestLog.clear();
    return s;
}

inline void qCineTestLog(qICineBloc const& a_ro, char const* a_szCall, qSTime const& a_roTime)
{
    char ac[160];
    std::snprintf(ac, sizeof(ac), "%s %s %.3g %.3g", a_ro.m_sBlocName.m_sz, a_szCall, a_roTime.m_fDelta, a_roTime.m_fTime);
    g_vsCineTestLog.push_back(ac);
}

class qCCineTestBloc : public qIDurationCineBloc
{
    qDECLARE_CLASS(qCCineTestBloc, qIDurationCineBloc, 920940)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }

    void LoadData() override { qIDurationCineBloc::LoadData(); ++m_uLoads; }
    void UnloadData() override { qIDurationCineBloc::UnloadData(); ++m_uUnloads; }
    void Entering(qSTime const& t) override { qIDurationCineBloc::Entering(t); qCineTestLog(*this, "enter", t); }
    void Update(qSTime const& t) override { qCineTestLog(*this, "update", t); }
    void Exiting(qSTime const& t) override { qIDurationCineBloc::Exiting(t); qCineTestLog(*this, "exit", t); }
    void OnEvent(qCGameNamedEvent const&) override { g_vsCineTestLog.push_back(std::string(m_sBlocName.m_sz) + " event"); }

    unsigned int m_uLoads = 0;              // not stored
    unsigned int m_uUnloads = 0;
};

class qCCineTestInstantBloc : public qIInstantCineBloc
{
    qDECLARE_CLASS(qCCineTestInstantBloc, qICineBloc, 920941)
    static void StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetVersion(qMakeClassVersion(1, 0)); }
    unsigned int GetClassId() const override { return c_uClassId; }

    void Entering(qSTime const& t) override { qIInstantCineBloc::Entering(t); qCineTestLog(*this, "enter", t); }
    void Update(qSTime const& t) override { qCineTestLog(*this, "update", t); }
    void Exiting(qSTime const& t) override { qIInstantCineBloc::Exiting(t); qCineTestLog(*this, "exit", t); }
};

template <class T>
T* qCineTestNew()
{
    return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
}

inline qCCineTestBloc& qCineTestAdd(qCCinematic& a_ro, char const* a_szName, float a_fStart, float a_fDuration,
                                    unsigned int a_uLine = 0)
{
    qCCineTestBloc* const p = qCineTestNew<qCCineTestBloc>();
    p->m_sBlocName = qCTStr<char>(a_szName);
    p->m_fStartTime = a_fStart;
    p->m_fDuration = a_fDuration;
    p->m_uLine = a_uLine;
    a_ro.AddBloc(*p);
    return *p;
}

// The attribute of that name on the class or one of its super classes, as an
// editor finds it; null when there is none.
inline qIMetaAttribute const* qCineTestFindAttribute(qIMetaClass const& a_roClass, char const* a_szName)
{
    for (qIMetaClass const* pClass = &a_roClass; pClass; pClass = pClass->GetSuperClass())
        for (qIMetaAttribute const* p : pClass->GetAttributes())
            if (p->GetName().Equals(qCTStr<char>(a_szName, true, true)))
                return p;
    return nullptr;
}

// A text object file written by hand: the class rows (the object's class
// first, then each super class), then the one object's unnamed fields, each
// line "<tag>|=<value>\n". Rows of the bloc bases follow.
inline std::string qCineTestTextFile(std::vector<std::string> const& a_vsRows, std::string const& a_sFields)
{
    std::string s = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=" + std::to_string(a_vsRows.size()) + "\n";
    for (size_t u = 0; u < a_vsRows.size(); ++u)
        s += "*Class" + std::to_string(u) + "=" + a_vsRows[u] + "\n";
    return s + "*Objects=0\nObject=C0\n{\n" + a_sFields + "}\n";
}
inline std::vector<std::string> qCineTestBlocRows(std::vector<std::string> a_vsRows)
{
    a_vsRows.push_back("qICineBloc[20520188](1.4)<[1941868]");
    a_vsRows.push_back("qISerializable[1941868](1.0)");
    return a_vsRows;
}
inline std::vector<std::string> qCineTestDurationBlocRows(std::vector<std::string> a_vsRows)
{
    a_vsRows.push_back("qIDurationCineBloc[20520189](1.0)<[20520188]");
    return qCineTestBlocRows(a_vsRows);
}

// Classes are built at start-up, as the program builds them.
class qCCineReflectionStartUp : public testing::Environment
{
public:
    void SetUp() override
    {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
    }
    void TearDown() override { qCGlobalFunction::InvokeAll(false, 3700, 7000); }
};
