// The Flash classes' rows of the ".KWN" malformed-input harness: seeds
// written by the Flash writers over a table of objects of every kind the
// readers accept, and readers that load one record and leave nothing. A
// part of KTestKwnMalformed.h, read inside its namespace after its world and
// helpers (which include what this part uses); not a header of its own. Tests only.

namespace kwnflash
{
// Handle i (from 1) names m_apAll[i - 1]: interface, animation, text,
// message in, message out, listener, dictionary, hot spot, 2D node, 3D
// node, 2D text, place object and event.
struct SObjects
{
    SObjects()
        : m_Table({&m_UI, &m_Animation, &m_Text, &m_In, &m_Out, &m_Listener, &m_Dictionary, &m_HotSpot, &m_Node2d,
                   &m_Node, &m_Text2d, &m_Play})
    {
    }
    ~SObjects()
    {
        m_UI.Destroy();
    }
    CKFlashUI m_UI;
    CKFlashAnimation m_Animation;
    CKFlashText m_Text;
    CKFlashMessageIn m_In;
    CKFlashMessageOut m_Out;
    kgl::CFlashListener m_Listener;
    CKSoundDictionaryID m_Dictionary;
    CFlashHotSpot m_HotSpot;
    CKwnNode2d m_Node2d;
    CNode m_Node;
    CText2d m_Text2d;
    CKFlashPlaySoundEvent m_Play;
    CKwnObjectTable m_Table;
};

template <class TWrite>
std::vector<Bytes> Seed(TWrite a_Write)
{
    SObjects o;
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return a_Write(f, o); })};
}

// One object of class T read from the input with the table's references.
template <class T, ESerializationType a_eType = eSerializationLevel>
int Read(CKwnWorld& a_W, Bytes const& a_Input)
{
    SObjects o;
    T object;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return object.Load(f, a_eType); }, &o.m_Table);
    object.Destroy();
    return iResult;
}

// An interface whose data must hold a Maestro: the same bytes cut before its
// chunk are the form without one, which the next row reads.
inline int ReadUIWithMaestro(CKwnWorld& a_W, Bytes const& a_Input)
{
    SObjects o;
    CKFlashUI ui;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return ui.Load(f, eSerializationLevel) == 1 && ui.GetMaestro() ? 1 : 0; },
        &o.m_Table);
    ui.Destroy();
    return iResult;
}

inline std::vector<Bytes> ManagerSeeds(CKwnWorld&)
{
    return Seed([](IKFile* f, SObjects& o) { return kgl::WriteTestFlashList(f, {&o.m_UI, &o.m_UI}); });
}

inline kgl::SFlashUIData UIData(SObjects& o)
{
    kgl::SFlashUIData d;
    d.m_Animations = {&o.m_Animation};
    d.m_Texts = {&o.m_Text, &o.m_Text};
    d.m_In = {&o.m_In};
    d.m_Out = {&o.m_Out};
    d.m_Listeners = {&o.m_Listener, &o.m_Text};
    d.m_pDictionary = &o.m_Dictionary;
    d.m_u32Flags = 0x28;
    d.m_HotSpots = {&o.m_HotSpot};
    d.m_ai32Actions[2] = 7;
    return d;
}

inline std::vector<Bytes> UISeeds(CKwnWorld&)
{
    return Seed([](IKFile* f, SObjects& o) {
        kgl::SFlashUIData d = UIData(o);
        d.m_pMaestro = kgl::FlashTestMaestro();
        bool const bWritten = kgl::WriteTestFlashUI(f, d);
        Lt2dMaestroDestroy(d.m_pMaestro);
        return bWritten;
    });
}

inline std::vector<Bytes> UIWithoutMaestroSeeds(CKwnWorld&)
{
    return Seed([](IKFile* f, SObjects& o) { return kgl::WriteTestFlashUI(f, UIData(o)); });
}

inline std::vector<Bytes> TextSeeds(CKwnWorld&)
{
    return Seed([](IKFile* f, SObjects& o) { return kgl::WriteTestFlashText(f, "SCORE", &o.m_UI, 4, 1, 0.5f, 2, 1); });
}

inline std::vector<Bytes> AnimationSeeds(CKwnWorld&)
{
    return Seed([](IKFile* f, SObjects& o) {
        return kgl::WriteTestFlashAnimation(f, "Gauge", &o.m_UI, {{3, "Gauge#3"}, {4, "Gauge#4"}});
    });
}

inline std::vector<Bytes> AnimationCountSeeds(CKwnWorld&)
{
    return Seed([](IKFile* f, SObjects&) { return kgl::WriteTestFlashAnimation(f, "", nullptr, {{3, ""}, {4, ""}}, false); });
}

inline std::vector<Bytes> HotSpotSeeds(CKwnWorld&)
{
    return Seed([](IKFile* f, SObjects& o) {
        kgl::SFlashHotSpotData d;
        d.m_2d = {{&o.m_Node2d, {CVector2{0.1f, 0.2f}, 0x1}}, {&o.m_Text2d, {CVector2{}, 0x100}}};
        d.m_3d = {{&o.m_Node, {CVector3(0.0f, 0.5f, 2.0f), 0x11}}};
        d.m_pPlace = &o.m_Animation;
        d.m_pInterface = &o.m_UI;
        return kgl::WriteTestFlashHotSpot(f, d);
    });
}

inline std::vector<Bytes> MessageInSeeds(CKwnWorld&)
{
    return Seed([](IKFile* f, SObjects& o) { return kgl::WriteTestFlashMessageIn(f, "PRESS_A", &o.m_UI, {&o.m_Play, &o.m_Play}); });
}

inline std::vector<Bytes> MessageOutSeeds(CKwnWorld&)
{
    return Seed([](IKFile* f, SObjects& o) { return kgl::WriteTestFlashObject(f, "LAYOUT3", &o.m_UI, 7); });
}

inline std::vector<Bytes> PlaySoundSeeds(CKwnWorld&)
{
    return Seed([](IKFile* f, SObjects& o) {
        int32_t const i32Sound = 2;
        return KWriteReference(f, &o.m_In) && f->Write(&i32Sound, 4) == 4;
    });
}

inline std::vector<Bytes> StartEventSeeds(CKwnWorld&)
{
    return Seed([](IKFile* f, SObjects& o) {
        uint32_t const u32Count = 2;
        return KWriteReference(f, &o.m_In) && f->Write(&u32Count, 4) == 4 && KWriteReference(f, &o.m_Listener) &&
               KWriteReference(f, &o.m_Listener);
    });
}

inline std::vector<Bytes> MessageBoxSeeds(CKwnWorld&)
{
    return Seed([](IKFile* f, SObjects& o) {
        bool bWritten = KWriteReference(f, &o.m_UI) && KWriteReference(f, &o.m_Listener) &&
                        KWriteReference(f, &o.m_Animation) && KWriteReference(f, &o.m_Animation);
        for (int i = 0; i < 7; ++i)
        {
            bWritten = bWritten && KWriteReference(f, &o.m_Out);
        }
        for (int i = 0; i < 3; ++i)
        {
            bWritten = bWritten && KWriteReference(f, &o.m_Text) && KWriteReference(f, &o.m_In);
        }
        return bWritten && KWriteReference(f, &o.m_Text2d);
    });
}

}  // namespace kwnflash
