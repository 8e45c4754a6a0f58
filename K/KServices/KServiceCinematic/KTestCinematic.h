// Test fixtures of the cinematic service: a bloc that logs what happens to
// it and ends after a number of updates, a listener that logs messages, and
// a world whose objects the level data's handles index. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"
#include "K/KServices/KServiceCinematic/IKCinematicElement.h"
#include "SceneLib/src/LwTestHost.h"

namespace kcin
{
// A handle that indexes no object. Handle answers it for whatever is not in the world's list, and
// level data carries it where a reference is absent.
constexpr uint32_t c_u32Null = 0xFFFFFFFF;

// One log for the whole test program: the static sits in an inline function, so all sources that
// include this header share it. A new CCinematicWorld clears it, and Take empties it.
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

// Builds level data field by field. Each call appends and returns the same object, so the order of
// a chain is the order of the bytes, with no padding: U16(1).U32(2) gives 6 bytes, in the
// machine's own byte order.
struct SBytes
{
    std::vector<unsigned char> m_Bytes;
    SBytes& Raw(void const* a_p, size_t a_uSize)
    {
        auto const* p = static_cast<unsigned char const*>(a_p);
        m_Bytes.insert(m_Bytes.end(), p, p + a_uSize);
        return *this;
    }
    SBytes& U32(uint32_t a_u) { return Raw(&a_u, 4); }
    SBytes& U16(uint16_t a_u) { return Raw(&a_u, 2); }
    SBytes& U8(uint8_t a_u) { return Raw(&a_u, 1); }
    SBytes& F32(float a_f) { return Raw(&a_f, 4); }
};

// Ends after m_uUpdates updates (never when 0); logs "name:event". Its data
// after the bloc base's: the update count (u32).
class CTestBloc : public TKTestClass<8, 62, IKCinematicBloc>
{
public:
    int Load(IKFile* a_pFile, ESerializationType a_eType) override
    {
        // The base's part comes first in the stream; the count may be read only after it, in the
        // order Save writes.
        if (BasicLoadCinematicElement(a_pFile, a_eType) != 1)
        {
            return 0;
        }
        // Only level data holds the count. Other kinds of data succeed here without reading
        // further, and a short level file answers 0.
        return a_eType != eSerializationLevel || KFileReadExact(a_pFile, &m_u32Updates, 4) ? 1 : 0;
    }
    int Save(IKFile* a_pFile, ESerializationType a_eType) override
    {
        return BasicSaveCinematicElement(a_pFile, a_eType) == 1 &&
                       (a_eType != eSerializationLevel || a_pFile->Write(&m_u32Updates, 4) == 4)
                   ? 1
                   : 0;
    }
    void StartElement() override
    {
        // Counted afresh at each start, so a bloc started twice runs its full number of updates
        // both times.
        m_uDone = 0;
        bool const bStarted = BasicStartElement();
        Say(bStarted ? "start" : "start-skipped");
        // Ends from inside its own start: "start" and "end" are logged before the bloc has had an
        // update. A start the base refused does not end.
        if (bStarted && m_bEndAtStart)
        {
            EndElement();
        }
    }
    void UpdateElement(IKTime*) override
    {
        if (!BasicUpdateElement())
        {
            return;
        }
        Say("update");
        // With 2 updates the first leaves m_uDone at 1 and the second ends the bloc. With 0 the
        // test stops at its left side, so nothing is counted and the bloc runs on.
        if (m_u32Updates && ++m_uDone >= m_u32Updates)
        {
            EndElement();
        }
    }
    void EndElement() override
    {
        // The base goes first, so whatever its end makes other blocs log stands before this bloc's
        // own "end".
        BasicEndElement();
        Say("end");
    }
    void InterruptElement() override
    {
        Say("interrupt");
        BasicEndElement();
        EndElement();
    }
    void Stop() override
    {
        // Drops the active bit by hand and does not go through EndElement, so a stopped bloc logs
        // "stop" and no "end".
        m_u32Flags &= ~uint32_t(eActive);
        Say("stop");
    }
    void Pause() override { Say("pause"); }
    void Resume() override { Say("resume"); }
    void Say(char const* a_szWhat) const { Log().push_back(m_sName + ":" + a_szWhat); }

    std::string m_sName;
    uint32_t m_u32Updates = 1;
    unsigned m_uDone = 0;
    bool m_bEndAtStart = false;
};

// Logs each message as name, four hex digits and whether the data pointer is the one the test
// expects, as in "door:0502:scene". The buffer holds 63 characters; a longer line is cut.
class CListener : public TKTestClass<12, 952, IKSerializable>
{
public:
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override
    {
        char sz[64];
        std::snprintf(sz, sizeof sz, "%s:%04X:%s", m_sName.c_str(), a_usMessage,
                      a_pData == m_pExpected ? "scene" : "other");
        Log().push_back(sz);
        return 0;
    }
    std::string m_sName;
    void* m_pExpected = nullptr;
};

// Owns what Make creates. An object's place in m_Objects is its handle in level data, so the list
// may only grow at its end while handles are in use.
class CCinematicWorld
{
public:
    CCinematicWorld()
        : m_pOwnEngine(std::make_unique<LwTestEngine>()),
          m_pOwnWorld(std::make_unique<CKTestWorld>()),
          m_World(*m_pOwnWorld)
    {
        Initialize();
    }
    // In a world that already runs, whose graphic module has started the
    // scene library (the 2D test world's).
    explicit CCinematicWorld(CKTestWorld& a_rWorld) : m_World(a_rWorld) { Initialize(); }
    void Initialize()
    {
        m_World.Register<CTestBloc>();
        m_World.Register<CListener>();
        // The interfaces keep the list's address, not a copy, so objects made later can be found
        // by their handles without setting this up again.
        m_Loading.m_pObjects = &m_Objects;
        m_Loading.m_pGuids = &m_Guids;
        m_Saving.m_pObjects = &m_Objects;
        Log().clear();
    }
    ~CCinematicWorld()
    {
        // Deletes the newest object first. The test before the decrement ends the loop at 0
        // without the unsigned index wrapping into the body.
        for (size_t i = m_Objects.size(); i-- > 0;)
        {
            KDeleteClass(m_Objects[i]);
        }
    }
    CCinematicWorld(CCinematicWorld const&) = delete;
    CCinematicWorld& operator=(CCinematicWorld const&) = delete;

    template <class T>
    T* Make(unsigned a_uIdent)
    {
        // The factory knows only registered classes, so Register must come before Make. An object
        // of another type casts to null and fails the test here.
        auto* p = dynamic_cast<T*>(InternKCreateClassIdent(a_uIdent));
        EXPECT_NE(p, nullptr) << a_uIdent;
        m_Objects.push_back(p);
        return p;
    }
    uint32_t Handle(IKSerializable const* a_p) const
    {
        for (size_t i = 0; i < m_Objects.size(); ++i)
        {
            if (m_Objects[i] == a_p)
            {
                return static_cast<uint32_t>(i);
            }
        }
        return c_u32Null;
    }
    int Load(IKSerializable* a_p, SBytes const& a_Data, ESerializationType a_eType = eSerializationLevel)
    {
        CKTestMemFile file(a_Data.m_Bytes, &m_Loading);
        return a_p->Load(&file, a_eType);
    }
    std::vector<unsigned char> Save(IKSerializable* a_p, ESerializationType a_eType = eSerializationLevel)
    {
        CKTestMemFile file;
        file.m_pSavingInterface = &m_Saving;
        EXPECT_EQ(a_p->Save(&file, a_eType), 1);
        return file.m_Bytes;
    }

    // A scene over a link table, started by a start door whose successors
    // are the first a_u16Starts entries.
    CKCinematicScene* Scene(std::vector<IKCinematicElement*> const& a_Links, uint16_t a_u16Starts)
    {
        auto* pScene = Make<CKCinematicScene>(CKCinematicScene::c_uIdent);
        auto* pStart = Make<CKStartDoor>(CKStartDoor::c_uIdent);
        pScene->m_pStartDoor = pStart;
        pScene->m_u32LinkCount = uint32_t(a_Links.size());
        // The extra slot keeps the allocation from being empty when there are no links. It is left
        // unset, and m_u32LinkCount does not count it.
        pScene->m_ppLinks = new IKCinematicElement*[a_Links.size() + 1];
        for (size_t i = 0; i < a_Links.size(); ++i)
        {
            pScene->m_ppLinks[i] = a_Links[i];
            // A null entry stays in the table as a hole, so the indices of the entries after it do
            // not shift.
            if (a_Links[i])
            {
                a_Links[i]->m_pScene = pScene;
            }
        }
        pStart->m_pScene = pScene;
        Links(pStart, a_u16Starts ? 0 : IKCinematicElement::c_u16NoLink, IKCinematicElement::c_u16NoLink, a_u16Starts);
        return pScene;
    }
    static void Links(IKCinematicElement* a_p, uint16_t a_u16Successor, uint16_t a_u16Interrupt, uint16_t a_u16Count)
    {
        a_p->m_u16SuccessorStart = a_u16Successor;
        a_p->m_u16InterruptStart = a_u16Interrupt;
        a_p->m_u16LinkCount = a_u16Count;
    }
    CTestBloc* Bloc(char const* a_szName, uint32_t a_u32Updates,
                    uint32_t a_u32Flags = IKCinematicElement::eUpdated | IKCinematicElement::eFollowsLinks)
    {
        auto* p = Make<CTestBloc>(CTestBloc::c_uIdent);
        p->m_sName = a_szName;
        p->m_u32Updates = a_u32Updates;
        p->m_u32Flags = a_u32Flags;
        return p;
    }
    template <class TDoor>
    TDoor* Door(uint32_t a_u32Required = 0,
                uint32_t a_u32Flags = IKCinematicElement::eUpdated | IKCinematicElement::eFollowsLinks)
    {
        auto* p = Make<TDoor>(TDoor::c_uIdent);
        p->m_u32RequiredCount = a_u32Required;
        p->m_u32Flags = a_u32Flags;
        return p;
    }
    // Frames of the scene, each logged as "frame N" first.
    void Run(CKCinematicScene* a_pScene, int a_iFrames)
    {
        for (int i = 0; i < a_iFrames; ++i)
        {
            // The number runs on between calls: Run of 2 and then of 3 frames logs "frame 1" to
            // "frame 5".
            Log().push_back("frame " + std::to_string(++m_iFrame));
            a_pScene->UpdateCinematic(nullptr);
        }
    }
    // The log since the last call.
    std::vector<std::string> Take()
    {
        // The swap hands over the lines and leaves the shared log empty in one step.
        std::vector<std::string> log;
        log.swap(Log());
        return log;
    }

    std::unique_ptr<LwTestEngine> m_pOwnEngine;  // the scene library's matrices
    std::unique_ptr<CKTestWorld> m_pOwnWorld;
    // Bound to m_pOwnWorld or to the caller's world, so it must be declared after m_pOwnWorld, and
    // a caller's world must outlive this object.
    CKTestWorld& m_World;
    std::vector<IKSerializable*> m_Objects;
    SKTestGuidTable m_Guids;
    CKTestLoadingInterface m_Loading;
    CKTestSavingInterface m_Saving;
    int m_iFrame = 0;
};
}  // namespace kcin
