// Flash messages and their generic events: posting an outgoing label,
// playing a 2D sound of the interface's dictionary, starting triggers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "K/KModules/KGL/KTestFlash.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KModules/KSL/KTestSound.h"

namespace
{
// The tests build messages, events and an interface by hand and check what reaches the Maestro
// queue, the sound host's log or the loaded fields. SEventWorld ties one sound, one dictionary,
// one interface and one message together with raw pointers, so an event finds its sound through
// its message and that message's interface. Sounds and the logging event write to the same log,
// which is how the order of starts becomes visible. The event lists are local arrays lent to the
// message, and they have to be detached before the fixture is destroyed. The last test loads
// records from bytes instead.
class CFlashTestEventData : public CKComparedData
{
public:
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 0; }
};

// An event that logs its start beside the sounds the host plays.
class CFlashLoggingEvent : public IKFlashGenericEvent
{
public:
    explicit CFlashLoggingEvent(std::vector<std::string>& a_rLog) : m_rLog(a_rLog) {}
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 0; }
    void StartGenericEvent() override { m_rLog.push_back("event"); }
    // A reference, not a copy: entries land in the host's own log, between the sounds, so one
    // vector shows the order.
    std::vector<std::string>& m_rLog;
};

TEST(CKFlashMessageOut, PostFlashMessagePostsItsLabelAsAButton)
{
    kgl::CFlashWorld w;
    ASSERT_EQ(w.Load(), 1);
    w.m_UI.StartInterface(true);
    // Empties the queue after the start, so the comparison sees just what the post adds.
    w.m_UI.m_pMaestro->messageQueue->count = w.m_UI.m_pMaestro->messageQueue->readIndex = 0;
    w.m_aOut[3].PostFlashMessage();
    // The label comes third and 128 last, as PostToAnimation fills them in.
    EXPECT_EQ(w.Queue(), (std::vector<std::vector<int>>{{13, 0, kgl::c_iFlashLabelLayout0 + 3, 128}}));
}

struct SEventWorld
{
    SEventWorld()
    {
        m_S.SetDictionaries({3});
        m_S.Ready(m_Sound, 1, "beep");
        m_Dictionary.m_ppSounds = new CKSound*[1]{&m_Sound};
        m_Dictionary.m_u32Count = 1;
        // The play event reaches the sound along this chain: event, message, interface,
        // dictionary, index.
        m_UI.m_pSoundDictionary = &m_Dictionary;
        m_Message.m_pInterface = &m_UI;
        m_Play.m_pMessage = &m_Message;
        m_Start.m_pMessage = &m_Message;
    }
    // This body runs before the members are destroyed, so m_Message no longer points at a test's
    // local array when its own turn comes.
    ~SEventWorld() { m_Message.m_ppEvents = nullptr; }
    ksl::CSoundWorld m_S;
    CKSound m_Sound;
    CKSoundDictionaryID m_Dictionary;
    CKFlashUI m_UI;
    CKFlashMessageIn m_Message;
    CKFlashPlaySoundEvent m_Play;
    CKFlashStartEventEvent m_Start;
};

TEST(CKFlashPlaySoundEvent, PlaysTheDictionarysSoundIn2D)
{
    struct SCase
    {
        int32_t m_i32Index;
        bool m_bDictionary;
        bool m_bPlayed;
    };
    // The dictionary holds one sound, so index 0 plays while -1 and 1 fall just outside either
    // end. The last case has a good index but no dictionary.
    SCase const aCases[] = {{0, true, true}, {-1, true, false}, {1, true, false}, {0, false, false}};
    for (SCase const& c : aCases)
    {
        // A new world for each case, since both the log and the sound's flags would carry over.
        SEventWorld s;
        ASSERT_EQ(s.m_S.m_iInitialized, 1);
        s.m_Play.m_i32SoundIndex = c.m_i32Index;
        s.m_UI.m_pSoundDictionary = c.m_bDictionary ? &s.m_Dictionary : nullptr;
        s.m_Play.StartGenericEvent();
        EXPECT_EQ(s.m_S.m_Host.m_Log, c.m_bPlayed ? std::vector<std::string>{"play beep"} : std::vector<std::string>{})
            << c.m_i32Index;
        // The two flags double as proof that a refused start left the sound untouched.
        EXPECT_EQ((s.m_Sound.GetFlags() & CKSound::eFlagOverlap) != 0, c.m_bPlayed);
        EXPECT_EQ((s.m_Sound.GetFlags() & CKSound::eFlag2D) != 0, c.m_bPlayed);
    }
}

TEST(CKFlashMessageIn, EventsRunInDataOrder)
{
    SEventWorld s;
    CFlashTestEventData event;
    CKComparedData* apEvents[] = {&event};
    s.m_Start.m_oStarter.m_ppEvents = apEvents;
    s.m_Start.m_oStarter.m_ui32Count = 1;
    s.m_Play.m_i32SoundIndex = 0;
    IKFlashGenericEvent* apOrder[] = {&s.m_Play, &s.m_Start};
    s.m_Message.m_ppEvents = apOrder;
    s.m_Message.m_u32EventCount = 2;
    uint32_t u32Count = 0;
    // The message hands out its own array, not a copy, and gives the count through the reference.
    EXPECT_EQ(s.m_Message.GetAllGenericEvents(u32Count), apOrder);
    EXPECT_EQ(u32Count, 2u);
    // Called directly, so neither the incoming queue nor the listeners take part.
    s.m_UI.LaunchGenericEvents(&s.m_Message);
    // The starter logs nothing, so its run shows in the event's flag below.
    EXPECT_EQ(s.m_S.m_Host.m_Log, std::vector<std::string>{"play beep"});
    EXPECT_EQ(event.m_ui8EventFlags & 1, 1) << "the starter's trigger flagged";
    // The data's order decides, both ways round.
    CFlashLoggingEvent logger(s.m_S.m_Host.m_Log);
    for (bool bSoundFirst : {true, false})
    {
        s.m_S.m_Host.m_Log.clear();
        IKFlashGenericEvent* apTwo[2] = {&s.m_Play, &logger};
        if (!bSoundFirst)
        {
            std::swap(apTwo[0], apTwo[1]);
        }
        // The count of 2 set earlier still holds for this array.
        s.m_Message.m_ppEvents = apTwo;
        s.m_Message.StartAllEvents();
        EXPECT_EQ(s.m_S.m_Host.m_Log, bSoundFirst ? (std::vector<std::string>{"play beep", "event"})
                                                  : (std::vector<std::string>{"event", "play beep"}));
    }
    // The arrays and the event were declared after s and so die before it. Both lists are detached
    // here, or s would be destroyed while pointing at them.
    s.m_Message.m_ppEvents = nullptr;
    s.m_Message.m_u32EventCount = 0;
    s.m_Start.m_oStarter.m_ppEvents = nullptr;
    s.m_Start.m_oStarter.m_ui32Count = 0;
}

TEST(CKFlashMessageIn, WrittenRecordsLoadEachFieldInItsPlace)
{
    kgl::CGraphicWorld g;
    CKFlashUI ui;
    CKFlashMessageIn message;
    CKFlashPlaySoundEvent play;
    CKFlashStartEventEvent start;
    kwn::Bytes const bytes = kgl::FxWrite(
        [&](IKFile* f) { return kgl::WriteTestFlashMessageIn(f, "PRESS_A", &ui, {&start, &play}); });
    ASSERT_EQ(kgl::FxRead(bytes, [&](IKFile* f) { return message.Load(f, eSerializationLevel); }), 1);
    EXPECT_STREQ(message.m_szName, "PRESS_A");
    EXPECT_EQ(message.m_pInterface, &ui);
    // Loading reads no label index; it stays -1 until an interface binds the name to its Maestro.
    EXPECT_EQ(message.m_i32LabelIndex, -1);
    ASSERT_EQ(message.GetNbGenericEvent(), 2u);
    // The events were written as start, then play, and must come back in that order.
    EXPECT_EQ(message.m_ppEvents[0], &start);
    EXPECT_EQ(message.m_ppEvents[1], &play);
    // A play record is the reference to its message followed by a four-byte index.
    kwn::Bytes const sound = kgl::FxWrite([&](IKFile* f) {
        int32_t const i32Index = 5;
        return KWriteReference(f, &message) && f->Write(&i32Index, 4) == 4;
    });
    ASSERT_EQ(kgl::FxRead(sound, [&](IKFile* f) { return play.Load(f, eSerializationLevel); }), 1);
    EXPECT_EQ(play.m_pMessage, &message);
    EXPECT_EQ(play.m_i32SoundIndex, 5);
    CKFlashPlaySoundEvent other;
    // Another serialization type still answers 1, so success alone does not mean that fields were
    // read.
    EXPECT_EQ(kgl::FxRead(sound, [&](IKFile* f) { return other.Load(f, ESerializationType(1)); }), 1);
    EXPECT_EQ(other.m_i32SoundIndex, -1) << "other types read nothing";
    message.Destroy();
}
}  // namespace
