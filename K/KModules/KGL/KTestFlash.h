// Test helpers of the Flash interfaces: a Maestro built with the scene
// library's own calls (three string objects reading "score", "SCORE" and
// "Score", two gauge scenes with animations labelled "Gauge#3" and
// "Gauge#4", button labels "PRESS_A".."PRESS_C", layouts "LAYOUT0".."LAYOUT6"
// and "STOP"), writers of the Flash classes' stored forms, and an interface
// loaded from them on the 2D world. Tests and the malformed-input harness only.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CFlashHotSpot.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashAnimation.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashMessage.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashText.h"
#include "K/KModules/KGL/2d/Maestro/GenericEvent/IKFlashGenericEvent.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashManager.h"
#include "K/KModules/KGL/2d/Maestro/Manager/CKFlashUI.h"
#include "K/KModules/KGL/KTest2d.h"
#include "SceneLib/tool/2danim/Lt2dAnimTestHost.h"
#include "SceneLib/tool/2danim/Lt2dMaestro.h"

namespace kgl
{
// Narrow texts as the toolkit keeps them: room for a two-byte terminator.
struct SFlashNarrow
{
    // The text is copied without its terminator, then resize() adds four zero bytes. "score"
    // becomes 9 bytes, with a zero pair at offsets 6 and 7; an even length finds one directly
    // after the text. So a two-byte zero on an even offset ends the text whatever its length.
    explicit SFlashNarrow(char const* a_sz) : m_Bytes(a_sz, a_sz + std::strlen(a_sz)) { m_Bytes.resize(m_Bytes.size() + 4); }
    // Points into m_Bytes, so it is valid only while this object lives. A temporary written inside
    // a call, as in FlashTestMaestro, lasts until that call has returned.
    char const* Get() const { return m_Bytes.data(); }
    std::vector<char> m_Bytes;
};

// The order matters to others: entry i becomes label 5 + i of the test Maestro and names m_aOut[i]
// of CFlashWorld, which has room for exactly these eight. Adding or moving an entry means changing
// c_iFlashLabelStop and that array too.
inline std::vector<std::string> const& FlashLayoutLabels()
{
    static std::vector<std::string> const s_Labels = {"LAYOUT0", "LAYOUT1", "LAYOUT2", "LAYOUT3",
                                                      "LAYOUT4", "LAYOUT5", "LAYOUT6", "STOP"};
    return s_Labels;
}

// Root scene: [0] "score", [1] "SCORE", [2] gauge A (a shape), [3] gauge B
// (a shape and "Score"). Node 0 plays the root, node 1 gauge A and node 2
// gauge B, each three key frames. Labels, in index order: "Gauge#3" (kind 1,
// node 1), "Gauge#4" (kind 1, node 2), "PRESS_A".."PRESS_C" (kind 6),
// "LAYOUT0".."LAYOUT6" and "STOP" (kind 3).
inline Lt2dMaestro* FlashTestMaestro(Lt2dBBox const& a_Box = Lt2dBBox{0.0f, 0.0f, 16.0f, 9.0f})
{
    Lt2dObject* pRoot = Lt2dSceneCreate();
    Lt2dSceneGetNewChildObjectString(pRoot, SFlashNarrow("score").Get(), nullptr);
    Lt2dSceneGetNewChildObjectString(pRoot, SFlashNarrow("SCORE").Get(), nullptr);
    // The two gauges must stay the third and fourth children of the root, because the addNode
    // calls below refer to them by the child indices 2 and 3.
    Lt2dObject* pGaugeA = Lt2dSceneGetNewChildScene(pRoot);
    Lt2dSceneGetNewChildShape(pGaugeA);
    Lt2dObject* pGaugeB = Lt2dSceneGetNewChildScene(pRoot);
    Lt2dSceneGetNewChildShape(pGaugeB);
    Lt2dSceneGetNewChildObjectString(pGaugeB, SFlashNarrow("Score").Get(), nullptr);
    Lt2dTestUnlockTree(pRoot);

    Lt2dMaestro* pMaestro = Lt2dMaestroCreate();
    Lt2dMaestroSetScene(pMaestro, pRoot);
    Lt2dMaestroSetBBox(pMaestro, &a_Box);
    // The data argument is a plain number carried in a pointer, not an address: the gauge labels
    // store a node number in it, the other labels 0.
    auto const label = [&](LwInt32 a_iKind, char const* a_szName, uintptr_t a_uData) {
        Lt2dMaestroAddStringLabel(pMaestro, a_iKind, a_szName, reinterpret_cast<void*>(a_uData), nullptr);
    };
    // The data values 1 and 2 depend on the order of the addNode calls at the end, where gauge A
    // is added second and gauge B third. Swapping those calls would make "Gauge#3" name gauge B's
    // node.
    label(1, "Gauge#3", 1);
    label(1, "Gauge#4", 2);
    for (char const* sz : {"PRESS_A", "PRESS_B", "PRESS_C"})
    {
        label(6, sz, 0);
    }
    for (std::string const& s : FlashLayoutLabels())
    {
        label(3, s.c_str(), 0);
    }
    // Adds one node that plays a_pScene. The key frames lie at 0, 1/16 and 1/8, and the loop makes
    // one cel per key frame, so the 3 there has to follow the number of key frames. The cels,
    // their list, the animation and the props are local handles, released here once they have been
    // passed on.
    auto const addNode = [&](LwInt32 a_iParent, LwInt32 a_iChild, Lt2dObject* a_pScene) {
        Lt2dAnimProps* pProps = Lt2dAnimPropsCreate(a_pScene);
        Lt2dAnim* pAnim = Lt2dTestAnim({{0.0f, Lt2dTestKeyFrameList(pProps, {{0, Lt2dTestMoveTo(0, 0)}})},
                                        {0.0625f, Lt2dTestKeyFrameList(pProps, {{0, Lt2dTestMoveTo(0, 1)}})},
                                        {0.125f, Lt2dTestKeyFrameList(pProps, {{0, Lt2dTestMoveTo(0, 2)}})}});
        Lt2dCelList* pCels = Lt2dCelListCreate();
        for (LwInt32 i = 0; i < 3; ++i)
        {
            Lt2dCel* pCel = Lt2dCelCreate(pMaestro, nullptr, i, -1);
            Lt2dCelListAddCel(pCels, pCel, nullptr);
            Lt2dCelDestroy(pCel);
        }
        Lt2dMaestroAddAnimations(pMaestro, a_iParent, a_iChild, pAnim, nullptr, pCels, nullptr);
        Lt2dCelListDestroy(pCels);
        Lt2dAnimDestroy(pAnim);
        Lt2dAnimPropsDestroy(pProps);
    };
    // The root has neither a parent node nor a child index, hence -1 twice. The gauges name node 0
    // as their parent, so the root has to be added before them.
    addNode(-1, -1, pRoot);
    addNode(0, 2, Lt2dSceneGetChildByIndex(pRoot, 2));
    addNode(0, 3, Lt2dSceneGetChildByIndex(pRoot, 3));
    // The caller owns the result and ends it with Lt2dMaestroDestroy, as CFlashWorld::Load does
    // after writing it.
    return pMaestro;
}

// These indices count the label() calls of FlashTestMaestro: two gauges take 0 and 1, three
// buttons 2 to 4, seven layouts 5 to 11, and STOP is 5 + 7 = 12. A label added in between shifts
// the ones after it.
inline constexpr int32_t c_iFlashLabelPressA = 2;   // PRESS_A; B and C follow
inline constexpr int32_t c_iFlashLabelLayout0 = 5;  // LAYOUT0; the others and STOP follow
inline constexpr int32_t c_iFlashLabelStop = 12;

// What a CKFlashUI reads.
struct SFlashUIData
{
    std::vector<IKSerializable*> m_Animations, m_Texts, m_In, m_Out, m_Listeners;
    IKSerializable* m_pDictionary = nullptr;
    uint32_t m_u32Flags = 0;
    std::vector<IKSerializable*> m_HotSpots;
    // WriteTestFlashUI writes this array as one block of 64 bytes, 16 entries of 4, so its length
    // is part of the stored form.
    int32_t m_ai32Actions[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // The default fits the labels of FlashTestMaestro; data written for another Maestro needs its
    // own index.
    int32_t m_i32Stop = c_iFlashLabelStop;
    Lt2dMaestro* m_pMaestro = nullptr;  // written as a 0x1B1 chunk when set
};

// The list is taken by value so that data() yields a non-const pointer without touching the
// caller's vector. An empty list still writes its count, 0.
inline bool WriteTestFlashList(IKFile* a_pFile, std::vector<IKSerializable*> a_List)
{
    uint32_t const u32Count = uint32_t(a_List.size());
    return a_pFile->Write(&u32Count, 4) == 4 && KWriteReferences(a_pFile, a_List.data(), u32Count);
}

inline bool WriteTestFlashUI(IKFile* a_pFile, SFlashUIData const& a_Data)
{
    // The order of the calls is the stored form, and it is not the same as grouping by type: the
    // hot spots come after the flags, apart from the other lists. The chain stops at the first
    // failed write, so a false result can leave a partial record in the file.
    bool bWritten = WriteTestFlashList(a_pFile, a_Data.m_Animations) && WriteTestFlashList(a_pFile, a_Data.m_Texts) &&
                    WriteTestFlashList(a_pFile, a_Data.m_In) && WriteTestFlashList(a_pFile, a_Data.m_Out) &&
                    WriteTestFlashList(a_pFile, a_Data.m_Listeners) && KWriteReference(a_pFile, a_Data.m_pDictionary) &&
                    a_pFile->Write(&a_Data.m_u32Flags, 4) == 4 && WriteTestFlashList(a_pFile, a_Data.m_HotSpots) &&
                    a_pFile->Write(a_Data.m_ai32Actions, 64) == 64 && a_pFile->Write(&a_Data.m_i32Stop, 4) == 4;
    // The Maestro comes last, so a record without one is the same bytes cut off before the chunk.
    if (bWritten && a_Data.m_pMaestro)
    {
        bWritten = WithFileStream(a_pFile, [&](LwStream* a_pStream) {
            return Lt2dMaestroStreamWrite(a_Data.m_pMaestro, a_pStream) != nullptr;
        });
    }
    return bWritten;
}

inline bool WriteTestFlashObject(IKFile* a_pFile, char const* a_szName, IKSerializable* a_pInterface, int32_t a_i32Label)
{
    // The length is a signed 16-bit word and the name follows without a terminator: "LAYOUT3"
    // gives the word 7 and then seven bytes. Names therefore have to stay below 32768 characters.
    int16_t const i16Length = int16_t(std::strlen(a_szName));
    return a_pFile->Write(&i16Length, 2) == 2 && a_pFile->Write(a_szName, unsigned(i16Length)) == unsigned(i16Length) &&
           KWriteReference(a_pFile, a_pInterface) && a_pFile->Write(&a_i32Label, 4) == 4;
}

inline bool WriteTestFlashText(IKFile* a_pFile, char const* a_szName, IKSerializable* a_pInterface, int32_t a_i32Id,
                               uint8_t a_u8Fixed, float a_fBox, int32_t a_i32Align, int32_t a_i32Font)
{
    // The object part gets label -1, as a text's own number is the id that follows it. The fields
    // are written one by one, 4 + 1 + 4 + 4 + 4 = 17 bytes, so no struct padding gets in after the
    // single byte.
    return WriteTestFlashObject(a_pFile, a_szName, a_pInterface, -1) && a_pFile->Write(&a_i32Id, 4) == 4 &&
           a_pFile->Write(&a_u8Fixed, 1) == 1 && a_pFile->Write(&a_fBox, 4) == 4 && a_pFile->Write(&a_i32Align, 4) == 4 &&
           a_pFile->Write(&a_i32Font, 4) == 4;
}

// Type 0: the object part, the count, each instance's id and label.
inline bool WriteTestFlashAnimation(IKFile* a_pFile, char const* a_szName, IKSerializable* a_pInterface,
                                    std::vector<std::pair<uint8_t, std::string>> const& a_Instances, bool a_bType0 = true)
{
    uint32_t const u32Count = uint32_t(a_Instances.size());
    // With a_bType0 false the record is the count alone: the object part is skipped here, and the
    // loop below runs without writing anything.
    if ((a_bType0 && !WriteTestFlashObject(a_pFile, a_szName, a_pInterface, -1)) || a_pFile->Write(&u32Count, 4) != 4)
    {
        return false;
    }
    for (auto const& [u8Id, sLabel] : a_Instances)
    {
        int16_t const i16Length = int16_t(sLabel.size());
        // One instance takes its id, a 16-bit length and the label's characters: {3, "Gauge#3"}
        // becomes 1 + 2 + 7 = 10 bytes.
        if (a_bType0 && (a_pFile->Write(&u8Id, 1) != 1 || a_pFile->Write(&i16Length, 2) != 2 ||
                         a_pFile->Write(sLabel.data(), unsigned(i16Length)) != unsigned(i16Length)))
        {
            return false;
        }
    }
    return true;
}

inline bool WriteTestFlashMessageIn(IKFile* a_pFile, char const* a_szName, IKSerializable* a_pInterface,
                                    std::vector<IKSerializable*> const& a_Events)
{
    return WriteTestFlashObject(a_pFile, a_szName, a_pInterface, -1) && WriteTestFlashList(a_pFile, a_Events);
}

struct SFlashHotSpotData
{
    // An entry holds the node, its vector and a 32-bit word, written in that order. The vector
    // takes 8 bytes here and 12 in the 3D list.
    std::vector<std::pair<IKSerializable*, std::pair<CVector2, uint32_t>>> m_2d;  // index order
    std::vector<std::pair<IKSerializable*, std::pair<CVector3, uint32_t>>> m_3d;
    IKSerializable* m_pPlace = nullptr;
    IKSerializable* m_pInterface = nullptr;
};

// Records from the last index down, as the reader expects them.
inline bool WriteTestFlashHotSpot(IKFile* a_pFile, SFlashHotSpotData const& a_Data)
{
    uint32_t u32Count = uint32_t(a_Data.m_2d.size());
    bool bWritten = a_pFile->Write(&u32Count, 4) == 4;
    // i is unsigned, so the test compares before it decrements: two records give i = 1, then 0,
    // and the loop ends without using a wrapped index. An empty list writes only its count.
    for (size_t i = a_Data.m_2d.size(); bWritten && i-- > 0;)
    {
        auto const& [pNode, rest] = a_Data.m_2d[i];
        bWritten = KWriteReference(a_pFile, pNode) && a_pFile->Write(&rest.first, 8) == 8 &&
                   a_pFile->Write(&rest.second, 4) == 4;
    }
    u32Count = uint32_t(a_Data.m_3d.size());
    bWritten = bWritten && a_pFile->Write(&u32Count, 4) == 4;
    for (size_t i = a_Data.m_3d.size(); bWritten && i-- > 0;)
    {
        auto const& [pNode, rest] = a_Data.m_3d[i];
        bWritten = KWriteReference(a_pFile, pNode) && a_pFile->Write(&rest.first, 12) == 12 &&
                   a_pFile->Write(&rest.second, 4) == 4;
    }
    return bWritten && KWriteReference(a_pFile, a_Data.m_pPlace) && KWriteReference(a_pFile, a_Data.m_pInterface);
}

// A listener that logs what it is told.
class CFlashListener : public IKSerializable
{
public:
    unsigned GetClassType() const override { return 13; }
    unsigned GetClassID() const override { return 0; }
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override
    {
        // Only the pointer is kept, not what it points to, so a test may compare it later but
        // should read through it only while the sender's data still exists.
        m_Log.push_back({a_u16Message, a_pData});
        // Several recorders can share one m_pLog, which shows the order of calls between objects;
        // m_Log shows only this listener's own.
        if (m_pLog)
        {
            m_pLog->push_back("listener " + std::to_string(a_u16Message));
        }
        return 1;
    }
    std::vector<std::pair<unsigned short, void*>> m_Log;
    std::vector<std::string>* m_pLog = nullptr;
};

// A clock the test moves.
class CFlashClock : public IKTime
{
public:
    // Time stands still until the test changes m_f64Now, so timed behaviour gives the same result
    // on every run.
    double KGetExactTime() const override { return m_f64Now; }
    int Initialize() override { return 1; }
    void Destroy() override {}
    double m_f64Now = 10.0;
};

// The 2D world (1280 x 720 unless given) with the real Flash manager, a
// loc manager on the yellow pages and an interface loaded from the writers
// over the fixture's Maestro: texts "SCORE" (id -1), animation "Gauge"
// (instances 3 and 4), messages in PRESS_A..C, out LAYOUT0..6 and STOP, one
// recording listener. Load() writes, reads and post-loads it.
struct CFlashWorld
{
    explicit CFlashWorld(uint32_t a_u32W = 1280, uint32_t a_u32H = 720, std::vector<std::u16string> a_Texts = {})
        : m_2d(a_u32W, a_u32H, std::move(a_Texts))
    {
        // m_2d is the first member and so is already built when this body runs. The yellow pages
        // keep a pointer into it, which the destructor takes back.
        g_pYellowPages->SetLocManager(&m_2d.m_Loc);
        std::strcpy(m_Text.m_szName, "SCORE");
        std::strcpy(m_Gauge.m_szName, "Gauge");
        for (uint8_t u8Id : {3, 4})
        {
            CKFlashAnimation::SFlashAnimInstanceProp* p = m_Gauge.AddInstance();
            p->m_u8InstanceId = u8Id;
            char szLabel[32];
            // The label comes from the class's own function and has to match the "Gauge#3" and
            // "Gauge#4" that FlashTestMaestro adds.
            CKFlashAnimation::GetInstanceLabelId("Gauge", u8Id, szLabel, sizeof szLabel);
            p->m_sLabel = szLabel;
        }
        char const* const aszIn[] = {"PRESS_A", "PRESS_B", "PRESS_C"};
        for (int i = 0; i < 3; ++i)
        {
            std::strcpy(m_aIn[i].m_szName, aszIn[i]);
            m_aIn[i].m_pInterface = &m_UI;
            m_Data.m_In.push_back(&m_aIn[i]);
        }
        for (size_t i = 0; i < FlashLayoutLabels().size(); ++i)
        {
            std::strcpy(m_aOut[i].m_szName, FlashLayoutLabels()[i].c_str());
            m_aOut[i].m_pInterface = &m_UI;
            m_Data.m_Out.push_back(&m_aOut[i]);
        }
        m_Text.m_pInterface = m_Gauge.m_pInterface = &m_UI;
        m_Data.m_Animations = {&m_Gauge};
        m_Data.m_Texts = {&m_Text};
        m_Data.m_Listeners = {&m_Listener};
        // References are written and read over this one table, here 4 + 3 + 8 = 15 objects. It
        // holds addresses of members, as do the m_pInterface fields, so a world must stay where it
        // was built.
        m_Objects = {&m_UI, &m_Gauge, &m_Text, &m_Listener};
        for (auto& r : m_aIn)
        {
            m_Objects.push_back(&r);
        }
        for (auto& r : m_aOut)
        {
            m_Objects.push_back(&r);
        }
        m_Saving.m_pObjects = m_Loading.m_pObjects = &m_Objects;
    }
    ~CFlashWorld()
    {
        // The manager may still list &m_UI after a Load, so it is shut down first, while the
        // interface is intact.
        if (CKFlashManager* p = Manager())
        {
            p->Destroy();
        }
        m_UI.Destroy();
        if (g_pYellowPages)
        {
            g_pYellowPages->SetLocManager(nullptr);
        }
    }
    CKFlashManager* Manager() const { return g_pYellowPages ? g_pYellowPages->GetFlashManager() : nullptr; }

    // The interface written and read (the Maestro on the file's stream),
    // listed as the manager's only interface, then post-loaded.
    int Load(bool a_bMaestro = true, Lt2dBBox const& a_Box = Lt2dBBox{0.0f, 0.0f, 16.0f, 9.0f})
    {
        // The fixture Maestro is needed only for writing. It is destroyed below whether or not the
        // write succeeded, and the pointer is cleared so that m_Data never keeps a dead one.
        m_Data.m_pMaestro = a_bMaestro ? FlashTestMaestro(a_Box) : nullptr;
        CKTestMemFile file;
        file.m_pSavingInterface = &m_Saving;
        bool const bWritten = WriteTestFlashUI(&file, m_Data);
        if (m_Data.m_pMaestro)
        {
            Lt2dMaestroDestroy(m_Data.m_pMaestro);
            m_Data.m_pMaestro = nullptr;
        }
        if (!bWritten)
        {
            // -2 marks a failure of the writers. A load result other than 1 is returned unchanged,
            // and otherwise the caller gets PostLoad's result.
            return -2;
        }
        int const iLoaded = LoadWithStream(
            m_2d.m_W, file.m_Bytes, [&](IKFile* f) { return m_UI.Load(f, eSerializationLevel); }, &m_Loading);
        if (iLoaded != 1)
        {
            return iLoaded;
        }
        if (CKFlashManager* p = Manager())
        {
            // Destroy runs before the list is replaced, so a repeated Load starts from a manager
            // that has been shut down. The count has to match the array's single entry, and both
            // are set before PostLoad runs.
            p->Destroy();
            p->m_ppInterfaces = new CKFlashUI*[1]{&m_UI};
            p->m_u32InterfaceCount = 1;
        }
        return m_UI.PostLoad(eSerializationLevel);
    }
    // Null until a Load has given the interface a Maestro, so use Child only after such a Load.
    Lt2dObject* Scene() const { return m_UI.m_pMaestro ? Lt2dMaestroGetScene(m_UI.m_pMaestro) : nullptr; }
    Lt2dObject* Child(int a_i) const { return Lt2dSceneGetChildByIndex(Scene(), a_i); }
    // The Maestro's queue as {type, index, param0, param1} records, oldest first.
    std::vector<std::vector<int>> Queue() const
    {
        std::vector<std::vector<int>> out;
        Lt2dMessageQueue const* q = m_UI.m_pMaestro ? m_UI.m_pMaestro->messageQueue : nullptr;
        // count is the end index, not the number left: with readIndex 2 and count 5 the records 2,
        // 3 and 4 are returned. Reading leaves the queue as it was, and without a Maestro or a
        // queue the result is empty.
        for (LwInt32 i = q ? q->readIndex : 0; q && i < q->count; ++i)
        {
            Lt2dMessage const& m = q->buffer[i];
            out.push_back({m.type, m.index, m.param0, m.param1});
        }
        return out;
    }

    // Declared first, so it is built before the Flash objects and destroyed after them.
    C2dWorld m_2d;
    CKFlashUI m_UI;
    CKFlashText m_Text;
    CKFlashAnimation m_Gauge;
    CKFlashMessageIn m_aIn[3];
    // One per entry of FlashLayoutLabels(): seven layouts and STOP.
    CKFlashMessageOut m_aOut[8];
    CFlashListener m_Listener;
    SFlashUIData m_Data;
    std::vector<IKSerializable*> m_Objects;
    C2dTestSaving m_Saving;
    C2dTestLoading m_Loading;
};
}  // namespace kgl
