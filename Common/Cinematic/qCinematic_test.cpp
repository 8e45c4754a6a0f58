// The timeline: registrations, stored forms (round trips and older layouts),
// the bloc order, the data-loading protocol, cloning and target resolution.
#include "Common/Cinematic/q2dCineBloc.h"
#include "Common/Cinematic/qCinematic_testutil.h"
#include "Common/Cinematic/qFloatNoiseCineBloc.h"
#include "Common/Cinematic/qPadVibrationCineBloc.h"
#include "Common/Cinematic/qPictureFadeCineBloc.h"
#include "Common/Cinematic/qStickTimeCineBloc.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Serialization/qObjectFile_fuzz.h"
#include "Common/Serialization/qObjectFile_seeds.h"

// Registering the two test blocs puts them in the same class list as the library's kinds, so
// GetAllBlocClasses returns them and the tests below that walk that list cover them too.
qIMPLEMENT_CLASS(qCCineTestBloc);
qIMPLEMENT_CLASS(qCCineTestInstantBloc);

namespace
{
// The pointer exists so that its initialiser runs before main: googletest must be given an
// environment before RUN_ALL_TESTS, and then calls its SetUp ahead of the first test. Googletest
// owns and deletes the object, so nothing here may delete it.
testing::Environment* const s_pCineStartUp = testing::AddGlobalTestEnvironment(new qCCineReflectionStartUp);

// Returns the bloc names in list order, so that one comparison checks the count, the identity and
// the order of the blocs together.
std::vector<std::string> CineTestNames(qCCinematic const& a_ro)
{
    std::vector<std::string> v;
    for (unsigned int u = 0; u < a_ro.m_vpBlocs.GetLength(); ++u)
        v.push_back(a_ro.m_vpBlocs[u]->m_sBlocName.m_sz);
    return v;
}

// The size is passed along with the data because a binary save contains zero bytes and can't be
// treated as a C string. The same call serves text and binary saves.
bool CineTestLoad(std::string const& a_s, qISerializable& a_ro)
{
    return LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(a_s.data()), a_s.size(), a_ro);
}
} // namespace

// Walks a table of expected class data and compares each row with the registered meta class. Ids,
// names and versions are part of saved files, as the headers rewritten in OlderLayouts show, so a
// changed value here means that existing files may stop loading.
TEST(qCCinematic, Registrations)
{
    // Each row names the direct super class, not some farther base. The minor is the second half
    // of the version; the first is 1 for all rows.
    struct
    {
        qIMetaClass const* m_pClass;
        unsigned int m_uId;
        char const* m_szName;
        char const* m_szSuper;
        char const* m_szLabel;
        unsigned int m_uMinor;
        bool m_bAbstract;
        bool m_bCopyable;
    } const aCases[] = {
        {qCTRegisterClass<qCCinematic>::MetaClass(), 20520020, "qCCinematic", "qISerializable", "Cinematic", 2, false, false},
        {qCTRegisterClass<qICineBloc>::MetaClass(), 20520188, "qICineBloc", "qISerializable", "Cinematic bloc", 4, true, false},
        {qCTRegisterClass<qIDurationCineBloc>::MetaClass(), 20520189, "qIDurationCineBloc", "qICineBloc", "Duration cinematic bloc", 0, true, false},
        {qCTRegisterClass<qIFloatRampCineBloc>::MetaClass(), 119975288, "qIFloatRampCineBloc", "qIDurationCineBloc", "Float ramp", 0, true, false},
        {qCTRegisterClass<qCFloatRampMethodCineBloc>::MetaClass(), 119976521, "qCFloatRampMethodCineBloc", "qIFloatRampCineBloc", "Invoke GO method along float ramp", 0, false, false},
        {qCTRegisterClass<qCBasicFloatRampCineBloc>::MetaClass(), 231608989, "qCBasicFloatRampCineBloc", "qIFloatRampCineBloc", "Basic Float ramp", 0, false, false},
        {qCTRegisterClass<qCFloatNoiseMethodCineBloc>::MetaClass(), 119976522, "qCFloatNoiseMethodCineBloc", "qIDurationCineBloc", "Invoke GO method with float noise", 1, false, false},
        {qCTRegisterClass<qCInputPadVibrationCineBloc>::MetaClass(), 119976523, "qCInputPadVibrationCineBloc", "qIFloatRampCineBloc", "Input pad vibration along float ramp", 1, false, false},
        {qCTRegisterClass<qICineBloc2dElement>::MetaClass(), 38834579, "qICineBloc2dElement", "qICineBloc", "2d cinematic bloc", 2, true, false},
        {qCTRegisterClass<qCCineBloc2dText>::MetaClass(), 38834598, "qCCineBloc2dText", "qICineBloc2dElement", "2d text cinematic bloc", 2, false, false},
        {qCTRegisterClass<qCCineBloc2dPicture>::MetaClass(), 38835313, "qCCineBloc2dPicture", "qICineBloc2dElement", "2d text Cinematic picture", 0, false, false},
        {qCTRegisterClass<qIPictureDurationCineBloc>::MetaClass(), 20520190, "qIPictureDurationCineBloc", "qIDurationCineBloc", "Picture duration cinematic bloc", 1, true, false},
        {qCTRegisterClass<qCPictureCineBlocFadeIn>::MetaClass(), 111331870, "qCPictureCineBlocFadeIn", "qIPictureDurationCineBloc", "Picture fade in", 0, false, false},
        {qCTRegisterClass<qCPictureCineBlocFadeOut>::MetaClass(), 111331871, "qCPictureCineBlocFadeOut", "qIPictureDurationCineBloc", "Picture fade out", 0, false, false},
        {qCTRegisterClass<qCCineBlocBlackBars>::MetaClass(), 120420961, "qCCineBlocBlackBars", "qICineBloc", "Black bars", 1, false, false},
        {qCTRegisterClass<qCStickTimeBloc>::MetaClass(), 20521187, "qCStickTimeBloc", "qICineBloc", "Stick time bloc", 0, false, false},
        {qCTRegisterClass<qCLevelLoadBloc>::MetaClass(), 20521965, "qCLevelLoadBloc", "qIDurationCineBloc", "Level Load Bloc", 0, false, false},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        ASSERT_NE(r.m_pClass, nullptr);
        EXPECT_EQ(r.m_pClass->GetId(), r.m_uId);
        EXPECT_STREQ(r.m_pClass->GetName().m_sz, r.m_szName);
        // The super class is dereferenced on the next line, so a null has to end the test here
        // instead of crashing it.
        ASSERT_NE(r.m_pClass->GetSuperClass(), nullptr);
        EXPECT_STREQ(r.m_pClass->GetSuperClass()->GetName().m_sz, r.m_szSuper);
        EXPECT_STREQ(r.m_pClass->GetLabel().m_sz, r.m_szLabel);
        EXPECT_EQ(r.m_pClass->GetVersion().m_uValue, qMakeClassVersion(1, r.m_uMinor).m_uValue);
        EXPECT_EQ(r.m_pClass->HasFlag(qIMetaItem::c_uFlagAbstract), r.m_bAbstract);
        // Abstract classes have no construction; the non-copyable ones no copy.
        qCMetaClass const* const pClass = static_cast<qCMetaClass const*>(r.m_pClass);
        EXPECT_EQ(pClass->m_pfDefaultConstruct != nullptr, !r.m_bAbstract);
        // All rows have m_bCopyable false, so this demands a null copy function for each class
        // listed. A cinematic is copied through CopyFrom instead.
        EXPECT_EQ(pClass->m_pfCopyConstruct != nullptr, r.m_bCopyable);
    }
    // The instant base reports the bloc base's class.
    qCCineTestInstantBloc oInstant;
    EXPECT_EQ(qCTRegisterClass<qCCineTestInstantBloc>::MetaClass()->GetSuperClass(), qCTRegisterClass<qICineBloc>::MetaClass());
    EXPECT_EQ(oInstant.GetDuration(), 0.0f);
    EXPECT_FALSE(oInstant.CanSetDuration());
    qCTVector<qIMetaClass const*> vpClasses;
    qCCinematic::GetAllBlocClasses(vpClasses);
    // The flag is gathered over the whole list because the test doesn't depend on where in the
    // list its own class stands.
    bool bTestBloc = false;
    for (unsigned int u = 0; u < vpClasses.GetLength(); ++u)
    {
        EXPECT_TRUE(vpClasses[u]->IsKindOf(*qCTRegisterClass<qICineBloc>::MetaClass()));
        bTestBloc |= vpClasses[u] == qCTRegisterClass<qCCineTestBloc>::MetaClass();
    }
    EXPECT_TRUE(bTestBloc);
}

// The bloc base shows its start, name and switch, and the duration through
// GetDuration/SetDuration (seconds, at least 0.01). A written duration
// reaches the blocs whose duration can be set; an instant bloc keeps its 0
// instead of stopping the program.
TEST(qCCinematic, TheBlocBaseReflectsItsStartNameSwitchAndDuration)
{
    qCMetaClass const& roBase = *static_cast<qCMetaClass const*>(qCTRegisterClass<qICineBloc>::MetaClass());
    qCCineTestBloc oBloc;
    qCCineTestInstantBloc oInstant;
    // Offsets are looked up in the meta class of qICineBloc, so they must be measured from the
    // qICineBloc part of the object. The cast adjusts the pointer if that part doesn't start at
    // the object's own address.
    char const* const pBase = reinterpret_cast<char const*>(static_cast<qICineBloc*>(&oBloc));
    qCUnitConvert oSeconds;
    oSeconds.Set(qCUnit::S);
    struct
    {
        void const* pMember;
        char const* szName;
        bool bSeconds;
    } const aFields[] = {
        {&oBloc.m_fStartTime, "m_fStartTime", true},
        {&oBloc.m_sBlocName, "m_sBlocName", false},
        {&oBloc.m_bEnabled, "m_bEnabled", false},
    };
    for (auto const& r : aFields)
    {
        SCOPED_TRACE(r.szName);
        // The distance in bytes from the base part to the member is the key for the attribute
        // lookup. A field that was registered with another member's offset would come back under
        // the wrong name.
        unsigned long const uOffset = static_cast<unsigned long>(static_cast<char const*>(r.pMember) - pBase);
        qIMetaAttribute const* const p = roBase.FindAttributeByOffset(uOffset, false);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->GetName().m_sz, r.szName);
        if (r.bSeconds)
        {
            // EXPECT_STREQ takes two null pointers as equal, so without this check a missing unit
            // could pass if the symbol for seconds were null as well.
            ASSERT_NE(p->m_oUnit.GetSymbol(), nullptr);
            EXPECT_STREQ(p->m_oUnit.GetSymbol(), oSeconds.GetSymbol());
        }
    }
    qIMetaProperty const* const pDuration = roBase.FindPropertyByName("GetDuration/SetDuration", false);
    ASSERT_NE(pDuration, nullptr);
    ASSERT_NE(pDuration->m_oUnit.GetSymbol(), nullptr);
    EXPECT_STREQ(pDuration->m_oUnit.GetSymbol(), oSeconds.GetSymbol());
    // Three writes: 2.5 is stored as it is, 0.001 is raised to the minimum of 0.01, and 3.0
    // written to the instant bloc still reads 0.
    struct
    {
        qICineBloc* pBloc;
        float fWritten;
        float fRead;
    } const aWrites[] = {{&oBloc, 2.5f, 2.5f}, {&oBloc, 0.001f, 0.01f}, {&oInstant, 3.0f, 0.0f}};
    for (auto const& c : aWrites)
    {
        SCOPED_TRACE(c.fWritten);
        qCVariant oValue;
        oValue.Construct(qTGetMetaType<float>()->CopyCreateObject(&c.fWritten), *qTGetMetaType<float>(), true);
        // SetValue has to report success in all three cases, even for the instant bloc, which
        // ignores the value. A caller can't tell from the result that the duration stayed as it
        // was.
        EXPECT_TRUE(pDuration->SetValue(c.pBloc, oValue, 0xFFFFFFFFu, 0));
        EXPECT_FLOAT_EQ(c.pBloc->GetDuration(), c.fRead);
    }
}

// The player reads durations through a shortcut for the stored and instant
// bases; every bloc kind must give what its GetDuration gives.
TEST(qCCinematic, PlayDurationMatchesGetDurationForEveryBlocKind)
{
    qCTVector<qIMetaClass const*> vpClasses;
    qCCinematic::GetAllBlocClasses(vpClasses);
    unsigned int uChecked = 0;
    for (unsigned int u = 0; u < vpClasses.GetLength(); ++u)
    {
        qCMetaClass const* const pClass = static_cast<qCMetaClass const*>(vpClasses[u]);
        // Abstract classes are in the list too and have no construct function, so no object can be
        // made of them.
        if (!pClass->m_pfDefaultConstruct)
            continue;
        SCOPED_TRACE(pClass->GetName().m_sz);
        qICineBloc* const pBloc = pClass->CreateObjectPtrT<qICineBloc>();
        EXPECT_EQ(pBloc->_GetPlayDuration(), pBloc->GetDuration());
        if (pBloc->CanSetDuration())
        {
            pBloc->SetDuration(2.75f);
            // Compared again after a change, so that a shortcut returning a default or an outdated
            // value is caught, and not just one that is wrong from the start.
            EXPECT_EQ(pBloc->_GetPlayDuration(), pBloc->GetDuration());
        }
        // The bloc was not added to a cinematic, so no one else will destroy it.
        pClass->DestroyObject(pBloc);
        ++uChecked;
    }
    // Guards against an empty or shrunken class list, with which the loop would pass without
    // having compared anything.
    EXPECT_GE(uChecked, 10u);
    qCCineTestInstantBloc oInstant;
    EXPECT_EQ(oInstant._GetPlayDuration(), 0.0f);
}

// Calling SetDuration directly on an instant bloc ends the program, unlike a write through the
// reflected property, which is ignored. Code that handles blocs of unknown kind must ask
// CanSetDuration first.
TEST(qCCinematic, SetDurationOfAnInstantBlocIsFatal)
{
    // The statement runs in a child process, so the exit doesn't end the test program. POSIX
    // systems keep the low eight bits of an exit code: 1000 is 3 * 256 + 232, so 232 is what the
    // parent sees.
    EXPECT_EXIT(
        {
            qCCineTestInstantBloc o;
            o.SetDuration(1.0f);
        },
        testing::ExitedWithCode(1000 & 0xFF), "");
}

TEST(qCCinematic, RoundTripSortsBlocsAndKeepsFields)
{
    for (bool bBinary : {false, true})
    {
        SCOPED_TRACE(bBinary);
        qCCinematic o;
        o.m_fDuration = 7.5f;
        o.m_bExtra = true;
        qCineTestAdd(o, "late", 3.0f, 1.0f, 1).m_bEnabled = false;
        qCineTestAdd(o, "b", 2.0f, 0.5f, 0);
        qCineTestAdd(o, "a", 1.0f, 2.0f, 0);
        qCineTestAdd(o, "c", 2.0f, 1.0f, 0);                 // equal keys keep their order
        qCineTestAdd(o, "deep", 0.0f, 1.0f, 0x80000000u);    // a signed difference would sort it first
        // The save must come before the names are compared. Adding to an unloaded cinematic
        // doesn't sort, so it is the save that puts the blocs of o itself in order.
        std::string const s = bBinary ? SaveBinary(o) : SaveText(o);
        EXPECT_EQ(CineTestNames(o), (std::vector<std::string>{"a", "b", "c", "late", "deep"}));
        qCCinematic oLoaded;
        ASSERT_TRUE(CineTestLoad(s, oLoaded)) << s;
        EXPECT_EQ(CineTestNames(oLoaded), CineTestNames(o));
        EXPECT_EQ(oLoaded.m_fDuration, 7.5f);
        EXPECT_TRUE(oLoaded.m_bExtra);
        for (unsigned int u = 0; u < o.m_vpBlocs.GetLength(); ++u)
        {
            qCCineTestBloc const& rA = static_cast<qCCineTestBloc const&>(*o.m_vpBlocs[u]);
            // The dynamic cast proves that the loaded object is of the right class before its
            // fields are read.
            qCCineTestBloc const* const pB = dynamic_cast<qCCineTestBloc const*>(oLoaded.m_vpBlocs[u]);
            ASSERT_NE(pB, nullptr);
            // The owner is not taken from the source: each loaded bloc has to point at the
            // cinematic it was loaded into.
            EXPECT_EQ(pB->m_pCinematic, &oLoaded);
            EXPECT_EQ(pB->m_uLine, rA.m_uLine);
            // Compares the bit pattern, which is stricter than == on floats; 0 and -0, for
            // example, would differ here.
            EXPECT_EQ(std::memcmp(&pB->m_fStartTime, &rA.m_fStartTime, 4), 0);
            EXPECT_EQ(pB->m_fDuration, rA.m_fDuration);
            EXPECT_EQ(pB->m_bEnabled, rA.m_bEnabled);
        }
    }
}

TEST(qCCinematic, OlderLayouts)
{
    // A writer-made cinematic of one bloc, rewritten to older versions with
    // the fields those versions lack taken out.
    qCCinematic o;
    o.m_fDuration = 3.0f;
    qCineTestAdd(o, "named", 1.5f, 2.0f, 6).m_bEnabled = false;
    std::string const s = SaveText(o);
    std::string const sCooked = SaveText(o, true);
    // The field lines of the one bloc as the current version writes them: start, switch, name,
    // line, and last the duration, which belongs to a derived class. The text must match the save
    // exactly, as it is the search key for the replacement below.
    char const* const szBloc = "f|=1.5\nb|=0\ns|=named\nu|=6\nf|=2\n";
    struct
    {
        char const* m_szName;
        bool m_bCooked;
        char const* m_szBlocVersion;             // qICineBloc's stored version
        char const* m_szBlocFields;
        char const* m_szCineVersion;
        char const* m_szCineTail;                // after the bloc list
        bool m_bEnabled;
        char const* m_szBlocName;
        unsigned int m_uLine;
        float m_fDuration;
        bool m_bExtra;
    } const aCases[] = {
        {"bloc minor 0", false, "1.0", "f|=1.5\nf|=2\n", "1.2", "f|=3\nb|=1\n", true, "", 0, 3.0f, true},
        {"bloc minor 2", false, "1.2", "f|=1.5\nb|=0\ns|=named\nf|=2\n", "1.2", "f|=3\nb|=0\n", false, "named", 0, 3.0f, false},
        {"bloc minor 2 cooked", true, "1.2", "f|=1.5\nb|=0\nf|=2\n", "1.2", "f|=3\nb|=0\n", false, "", 0, 3.0f, false},
        {"bloc minor 3", false, "1.3", "f|=1.5\nb|=0\ns|=named\nu|=6\nf|=2\n", "1.2", "f|=3\nb|=0\n", false, "named", 6, 3.0f, false},
        {"bloc minor 3 cooked", true, "1.3", "f|=1.5\nb|=0\nu|=6\nf|=2\n", "1.2", "f|=3\nb|=0\n", false, "", 6, 3.0f, false},
        {"cinematic minor 0", false, "1.4", szBloc, "1.0", "", false, "named", 6, 5.0f, false},
        {"cinematic minor 1", false, "1.4", szBloc, "1.1", "f|=3\n", false, "named", 6, 3.0f, false},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        std::string sOld = Replace(r.m_bCooked ? sCooked : s, "qICineBloc[20520188](1.4)", std::string("qICineBloc[20520188](") + r.m_szBlocVersion + ")");
        sOld = Replace(sOld, "qCCinematic[20520020](1.2)", std::string("qCCinematic[20520020](") + r.m_szCineVersion + ")");
        sOld = Replace(sOld, szBloc, r.m_szBlocFields);
        // The tail is found by its values. The cinematic's duration is 3 and the bloc's start is
        // 1.5, so the bloc's own float and switch lines can't be mistaken for it. Giving both the
        // same value would break this search.
        sOld = Replace(sOld, "f|=3\nb|=0\n", r.m_szCineTail);
        qCCinematic oLoaded;
        ASSERT_TRUE(CineTestLoad(sOld, oLoaded)) << sOld;
        ASSERT_EQ(oLoaded.m_vpBlocs.GetLength(), 1u);
        qCCineTestBloc const& rBloc = static_cast<qCCineTestBloc const&>(*oLoaded.m_vpBlocs[0]);
        EXPECT_EQ(rBloc.m_bEnabled, r.m_bEnabled);
        EXPECT_STREQ(rBloc.m_sBlocName.m_sz, r.m_szBlocName);
        EXPECT_EQ(rBloc.m_uLine, r.m_uLine);
        // Start and duration are stored in all the layouts above, so they must survive whichever
        // fields around them are absent. A reader that takes one field too many or too few shows
        // up here.
        EXPECT_EQ(rBloc.m_fStartTime, 1.5f);
        EXPECT_EQ(rBloc.m_fDuration, 2.0f);
        EXPECT_EQ(oLoaded.m_fDuration, r.m_fDuration);
        EXPECT_EQ(oLoaded.m_bExtra, r.m_bExtra);
    }
    // The bloc base's former name, "qCCineBloc" 1.0, reads as the base.
    std::string sRenamed = Replace(s, "qICineBloc[20520188](1.4)", "qCCineBloc[20520188](1.0)");
    sRenamed = Replace(sRenamed, szBloc, "f|=1.5\nf|=2\n");
    qCCinematic oRenamed;
    ASSERT_TRUE(CineTestLoad(sRenamed, oRenamed)) << sRenamed;
    ASSERT_EQ(oRenamed.m_vpBlocs.GetLength(), 1u);
    EXPECT_EQ(oRenamed.m_vpBlocs[0]->m_fStartTime, 1.5f);
}
namespace
{
// The binary save of a cinematic of one bloc with the bloc list's count word
// replaced by an older typed header (and the end word after the element).
std::string CineTestLegacyVector(std::string const& a_sBinary, std::string const& a_sType)
{
    // The main object's block comes last: begin mark, class row 0, then the count.
    size_t const uCount = a_sBinary.rfind(Word(0xAABB1111u) + Word(0)) + 8;
    // The 8 bytes copied after the type are the count and a single element, and the closing zero
    // word goes right behind them. This holds for a cinematic of exactly one bloc; with two, the
    // zero would land between the elements.
    return a_sBinary.substr(0, uCount) + Word(0xAABB1111u) + a_sType + a_sBinary.substr(uCount, 8) + Word(0)
        + a_sBinary.substr(uCount + 8);
}

// A string in the binary format is a length word followed by its characters, with no terminating
// zero. For "qCFoo" that is the word 5 and five bytes.
std::string CineTestString(char const* a_sz)
{
    return Word(static_cast<unsigned int>(std::strlen(a_sz))) + a_sz;
}
} // namespace

TEST(qCCinematic, OlderTypedBlocVector)
{
    qCCinematic o;
    o.m_fDuration = 3.0f;
    qCineTestAdd(o, "ab", 1.5f, 2.0f, 6);
    std::string const s = SaveBinary(o);
    // The two headers differ in length: one name with two words, and two names with two words
    // each. The loader has to get past either and find the count in the right place.
    std::string const aTypes[] = {
        CineTestString("qISerializable") + Word(1) + Word(2),
        CineTestString("qCFoo") + Word(1) + Word(2) + CineTestString("qCBar") + Word(3) + Word(4),
    };
    for (std::string const& r : aTypes)
    {
        qCCinematic oLoaded;
        ASSERT_TRUE(CineTestLoad(CineTestLegacyVector(s, r), oLoaded));
        ASSERT_EQ(CineTestNames(oLoaded), std::vector<std::string>{"ab"});
        // The duration is stored behind the bloc list, so the right value here shows that the
        // reader consumed the old header and its end word completely.
        EXPECT_EQ(oLoaded.m_fDuration, 3.0f);
        EXPECT_EQ(oLoaded.m_vpBlocs[0]->m_uLine, 6u);
    }
}

// Damages a good save of two blocs in one spot per case. Loading must fail and the target must end
// up empty, even where the first bloc could be read before the bad entry was met.
TEST(qCCinematic, RefusedBlocListsLeaveNoBloc)
{
    qCCinematic o;
    qCineTestAdd(o, "a", 1.0f, 1.0f);
    qCineTestAdd(o, "b", 2.0f, 1.0f);
    std::string const s = SaveText(o);
    std::string const sBinary = SaveBinary(o);
    // Offset of the count word in the binary save, found the same way as in CineTestLegacyVector.
    // The two element words follow it directly.
    size_t const uCount = sBinary.rfind(Word(0xAABB1111u) + Word(0)) + 8;
    // A bloc listed twice must be refused because the cinematic owns its blocs and would destroy
    // that one twice. The "not a bloc" case changes both the class of the second object and its
    // fields, so that it reads as a well-formed cinematic and is refused for its class. In the
    // last case the mark of the older typed header is followed by the element words instead of a
    // type.
    struct
    {
        char const* m_szName;
        std::string m_sBytes;
    } const aCases[] = {
        {"null bloc", Replace(s, "Vector[1]=&1", "Vector[1]=NULL")},
        {"a bloc twice", Replace(s, "Vector[1]=&1", "Vector[1]=&0")},
        {"not a bloc", Replace(Replace(s, "*SingleObject1=C2", "*SingleObject1=C0"), "SingleObject1=C2\n{\nf|=2\nb|=1\ns|=b\nu|=0\nf|=1\n}",
                                       "SingleObject1=C0\n{\nu|Vector.Length=0\nf|=3\nb|=0\n}")},
        {"count 1000001", Replace(s, "Vector.Length=2", "Vector.Length=1000001")},
        {"count all ones", Replace(s, "Vector.Length=2", "Vector.Length=4294967295")},
        {"binary count 1000001", sBinary.substr(0, uCount) + Word(1000001) + sBinary.substr(uCount + 4)},
        {"binary count 0xAABB1111 alone", sBinary.substr(0, uCount) + Word(0xAABB1111u) + sBinary.substr(uCount + 4)},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qCCinematic oLoaded;
        EXPECT_FALSE(CineTestLoad(r.m_sBytes, oLoaded)) << r.m_sBytes;
        EXPECT_EQ(oLoaded.m_vpBlocs.GetLength(), 0u);
    }
    // Counts the file can hold load: none, and one.
    qCCinematic oNone;
    // Skips 12 bytes of the original, the count and the two elements, and puts a zero count in
    // their place. An empty list is valid and must not be mistaken for a failure.
    EXPECT_TRUE(CineTestLoad(sBinary.substr(0, uCount) + Word(0) + sBinary.substr(uCount + 12), oNone));
    EXPECT_EQ(oNone.m_vpBlocs.GetLength(), 0u);
}

TEST(qCCinematic, EveryTruncationFailsCleanly)
{
    qCCinematic o;
    qCineTestAdd(o, "a", 1.0f, 1.0f);
    qCineTestAdd(o, "b", 2.0f, 1.0f, 3);
    for (bool bBinary : {false, true})
    {
        std::string const s = bBinary ? SaveBinary(o) : SaveText(o);
        // Runs from the empty file up to one byte short of the whole, so the complete save is not
        // among the cuts.
        for (size_t u = 0; u < s.size(); ++u)
        {
            qCCinematic oLoaded;
            std::string const sCut = s.substr(0, u);
            // The format is passed in, so that even a cut of zero bytes is read by the loader of
            // the format it came from.
            bool const bLoaded = LoadObjectFileBytesAs(reinterpret_cast<uint8_t const*>(sCut.data()), sCut.size(), bBinary, oLoaded);
            // A cut file is allowed to load, as the last bytes may not be needed. What is required
            // is that a failed load leaves no half-read blocs behind.
            EXPECT_TRUE(bLoaded || oLoaded.m_vpBlocs.GetLength() == 0) << u;
        }
    }
}

// The cases are lambdas without captures, stored as plain function pointers. An ASSERT that fails
// inside one returns from that lambda alone, so the later cases still run.
TEST(qCCinematic, TimelineEdgeCases)
{
    // Each case builds a cinematic of named test blocs and checks what the player promises for it.
    struct
    {
        char const* m_szName;
        void (*m_pfCase)();
    } const aCases[] = {
        {"empty: max line 0, plays and copies with no effect",
         [] {
             qCCinematic o;
             EXPECT_EQ(o.GetMaxBlocLine(), 0u);
             o.m_oPlayer.Restart(true, 0.0f, true);
             o.m_oPlayer.Update(qSTime{10.0f, 0.0f});
             qCCinematic oCopy;
             oCopy.CopyFrom(o);
             EXPECT_EQ(oCopy.m_vpBlocs.GetLength(), 0u);
             EXPECT_EQ(qCineTestTakeLog(), "");
         }},
        {"AddBloc on an unloaded cinematic neither loads nor sorts",
         [] {
             qCCinematic o;
             qCineTestAdd(o, "late", 5.0f, 1.0f);
             qCCineTestBloc& r = qCineTestAdd(o, "early", 1.0f, 1.0f);
             EXPECT_EQ(CineTestNames(o), (std::vector<std::string>{"late", "early"}));
             EXPECT_EQ(r.m_uLoads, 0u);
             // The owner is set as soon as the bloc is added, whether or not the cinematic's data
             // is loaded.
             EXPECT_EQ(r.m_pCinematic, &o);
         }},
        {"AddBloc on a loaded cinematic loads and sorts",
         [] {
             qCCinematic o;
             qCineTestAdd(o, "late", 5.0f, 1.0f);
             o.LoadBlocsData();
             qCCineTestBloc& r = qCineTestAdd(o, "early", 1.0f, 1.0f);
             EXPECT_EQ(CineTestNames(o), (std::vector<std::string>{"early", "late"}));
             EXPECT_EQ(r.m_uLoads, 1u);
             EXPECT_TRUE(r.m_bDataLoaded);
         }},
        {"RemoveBloc exits an active bloc with zero times, unloads it, keeps it alive",
         [] {
             qCCinematic o;
             qCCineTestBloc& r = qCineTestAdd(o, "a", 0.0f, 5.0f);
             o.LoadBlocsData();
             // Starting at 1 s lands inside the bloc's span of 0 to 5 s and makes it active. The
             // log is then emptied, so that the exit caused by RemoveBloc is the one entry left to
             // compare.
             o.m_oPlayer.Restart(false, 1.0f, true);
             qCineTestTakeLog();
             o.RemoveBloc(r);
             EXPECT_EQ(qCineTestTakeLog(), "a exit 0 0\n");
             EXPECT_FALSE(r.m_bActive);
             EXPECT_EQ(r.m_uUnloads, 1u);
             EXPECT_EQ(o.m_vpBlocs.GetLength(), 0u);
             EXPECT_EQ(r.m_pCinematic, &o);
             // After RemoveBloc the cinematic no longer destroys the bloc, so the caller must. The
             // bloc's pointer to its former cinematic is not cleared, as the line above shows, and
             // must not be relied on once that cinematic is gone.
             qISerializer::_DestroyObject(&r);
         }},
        {"LoadBlocsData twice loads once; UnloadBlocsData of an unloaded one does nothing",
         [] {
             qCCinematic o;
             qCCineTestBloc& r = qCineTestAdd(o, "a", 0.0f, 5.0f);
             r.m_bEnabled = false;                               // loaded all the same
             o.UnloadBlocsData();
             o.LoadBlocsData();
             o.LoadBlocsData();
             EXPECT_EQ(r.m_uLoads, 1u);
             // Still zero after the UnloadBlocsData at the top, which came before any load. Loads
             // and unloads have to stay paired for each bloc.
             EXPECT_EQ(r.m_uUnloads, 0u);
             o.UnloadBlocsData();
             o.UnloadBlocsData();
             EXPECT_EQ(r.m_uUnloads, 1u);
         }},
        {"CopyFrom deletes the target's blocs and clones unloaded, inactive, owned by the target",
         [] {
             qCCinematic oSource;
             oSource.m_fDuration = 8.0f;
             oSource.m_bExtra = true;
             qCineTestAdd(oSource, "a", 1.0f, 2.0f, 2);
             oSource.LoadBlocsData();
             // At 1.5 s the source bloc, which spans 1 to 3 s, is active and loaded. A clone that
             // simply took over these flags would later be exited and unloaded without ever having
             // been entered or loaded.
             oSource.m_oPlayer.Restart(false, 1.5f, true);
             qCCinematic oTarget;
             qCineTestAdd(oTarget, "old", 0.0f, 1.0f);
             oTarget.CopyFrom(oSource);
             EXPECT_EQ(CineTestNames(oTarget), std::vector<std::string>{"a"});
             qCCineTestBloc const& r = static_cast<qCCineTestBloc const&>(*oTarget.m_vpBlocs[0]);
             EXPECT_NE(&r, oSource.m_vpBlocs[0]);
             EXPECT_EQ(r.m_pCinematic, &oTarget);
             EXPECT_FALSE(r.m_bActive || r.m_bDataLoaded);
             EXPECT_EQ(r.m_uLine, 2u);
             EXPECT_EQ(r.m_fDuration, 2.0f);
             EXPECT_EQ(oTarget.m_fDuration, 8.0f);
             EXPECT_TRUE(oTarget.m_bExtra);
             EXPECT_FALSE(oTarget.m_bBlocsDataLoaded);
             EXPECT_TRUE(oSource.m_vpBlocs[0]->m_bActive);          // the source is unchanged
             EXPECT_EQ(oSource.m_vpBlocs[0]->m_pCinematic, &oSource);
         }},
        {"CopyFrom itself changes nothing",
         [] {
             qCCinematic o;
             qICineBloc* const p = &qCineTestAdd(o, "a", 1.0f, 2.0f);
             // CopyFrom deletes the target's blocs, so without a check for itself it would destroy
             // the very blocs it is about to clone. Comparing the pointer proves that the bloc was
             // kept and not replaced by a clone.
             o.CopyFrom(o);
             ASSERT_EQ(o.m_vpBlocs.GetLength(), 1u);
             EXPECT_EQ(o.m_vpBlocs[0], p);
             EXPECT_STREQ(p->m_sBlocName.m_sz, "a");
         }},
        {"MoveBlocUp stops at line 0; MoveBlocDown always moves; max line unsigned",
         [] {
             qCCinematic o;
             qCCineTestBloc& rA = qCineTestAdd(o, "a", 1.0f, 1.0f, 0);
             qCCineTestBloc& rB = qCineTestAdd(o, "b", 0.0f, 1.0f, 1);
             // The line is unsigned, so going up from 0 without a stop would wrap to the highest
             // line and send the bloc to the end of the list.
             o.MoveBlocUp(rA);
             EXPECT_EQ(rA.m_uLine, 0u);
             EXPECT_EQ(CineTestNames(o), (std::vector<std::string>{"a", "b"}));
             o.MoveBlocUp(rB);
             EXPECT_EQ(CineTestNames(o), (std::vector<std::string>{"b", "a"}));   // same line: by start
             o.MoveBlocDown(rB);
             o.MoveBlocDown(rB);
             EXPECT_EQ(rB.m_uLine, 2u);
             EXPECT_EQ(CineTestNames(o), (std::vector<std::string>{"a", "b"}));
             // Written directly, so the list is not sorted again and a still stands before b.
             // Taking the last bloc's line, or comparing as signed numbers, would both give 2
             // instead of the true maximum.
             rA.m_uLine = 0x90000000u;
             EXPECT_EQ(o.GetMaxBlocLine(), 0x90000000u);
         }},
        {"FindBlocByName and CountBlocsOfType",
         [] {
             qCCinematic o;
             qCineTestAdd(o, "x", 0.0f, 1.0f);
             qICineBloc* const pFirstEmpty = &qCineTestAdd(o, "", 1.0f, 1.0f);
             qCineTestAdd(o, "", 2.0f, 1.0f);
             qCCineTestInstantBloc* const pInstant = qCineTestNew<qCCineTestInstantBloc>();
             o.AddBloc(*pInstant);
             // Where several blocs share a name, the first in list order is returned.
             EXPECT_EQ(o.FindBlocByName(""_qs), pFirstEmpty);
             EXPECT_EQ(o.FindBlocByName("X"_qs), nullptr);                     // case counts
             EXPECT_EQ(o.CountBlocsOfType(qCCineTestBloc::c_uClassId), 3u);
             EXPECT_EQ(o.CountBlocsOfType(qCCineTestInstantBloc::c_uClassId), 1u);
             EXPECT_EQ(o.CountBlocsOfType(qIDurationCineBloc::c_uClassId), 0u);   // exact class only
         }},
        {"names, fade points",
         [] {
             qCCinematic o;
             qCCineTestBloc& r = qCineTestAdd(o, "named", 0.0f, 4.0f);
             qCTString<char> s;
             r.BuildBlocName(s);
             EXPECT_STREQ(s.m_sz, "named");
             qCTString<char> sStack;
             _qCineBlocContextStackAppend(sStack, r);
             EXPECT_STREQ(sStack.m_sz, "qCCineTestBloc 'named'");
             qCTVector<qCVec2> v;
             r.GetFadeInOutPoints(v, 0.0f);
             EXPECT_EQ(v.GetLength(), 0u);
             // With a duration of 4 and a fade of 1 the third point, where the fade-out begins,
             // lies at 4 - 1 = 3. A fade of 0 gave no points at all.
             r.GetFadeInOutPoints(v, 1.0f);
             ASSERT_EQ(v.GetLength(), 4u);
             EXPECT_EQ(v[2].m_fX, 3.0f);
             // Separate fade-in and fade-out times: the second point is at 0.5 and the third at 4
             // - 1.5 = 2.5. The length is still 4, so the call replaces the earlier points instead
             // of appending to them.
             r.GetFadeInOutPoints(v, 0.5f, 1.5f);
             ASSERT_EQ(v.GetLength(), 4u);
             EXPECT_EQ(v[1].m_fX, 0.5f);
             EXPECT_EQ(v[2].m_fX, 2.5f);
         }},
    };
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        // Empties the shared log, so that entries left by the case before can't show up in this
        // one.
        qCineTestTakeLog();
        r.m_pfCase();
    }
}

TEST(qCCinematic, EveryBlocKindRoundTrips)
{
    // One bloc of every registered concrete kind; what is saved loads back and saves the same bytes.
    qCCinematic o;
    qCTVector<qIMetaClass const*> vpClasses;
    qCCinematic::GetAllBlocClasses(vpClasses);
    unsigned int uKinds = 0;
    for (unsigned int u = 0; u < vpClasses.GetLength(); ++u)
    {
        qCMetaClass const* const pClass = dynamic_cast<qCMetaClass const*>(vpClasses[u]);
        if (!pClass || !pClass->m_pfDefaultConstruct || pClass->HasFlag(qIMetaItem::c_uFlagAbstract))
            continue;
        qICineBloc* const p = pClass->CreateObjectPtrT<qICineBloc>();
        p->m_sBlocName = pClass->GetName();
        // Lines fall as u rises, so the blocs are added in reverse of their sorted order and the
        // save has to rearrange them. The start times rise with u, but the line takes precedence.
        // Beyond u = 20 the unsigned value would wrap to a very high line, which is still valid.
        p->m_uLine = 20 - u;
        p->m_fStartTime = 0.125f * static_cast<float>(u);
        p->m_bEnabled = (u & 1) != 0;
        // The check is needed because SetDuration on an instant bloc ends the program.
        if (p->CanSetDuration())
            p->SetDuration(1.5f + static_cast<float>(u));
        o.AddBloc(*p);
        ++uKinds;
    }
    EXPECT_GE(uKinds, 13u);                                     // the library's 12 and the tests' 2 at least
    for (bool bBinary : {false, true})
    {
        std::string const s = bBinary ? SaveBinary(o) : SaveText(o);
        qCCinematic oLoaded;
        ASSERT_TRUE(CineTestLoad(s, oLoaded)) << bBinary;
        ASSERT_EQ(oLoaded.m_vpBlocs.GetLength(), o.m_vpBlocs.GetLength());
        // Pairing by index works because the save above has already sorted o into the order in
        // which the blocs were written.
        for (unsigned int u = 0; u < o.m_vpBlocs.GetLength(); ++u)
        {
            qICineBloc const& rA = *o.m_vpBlocs[u];
            qICineBloc const& rB = *oLoaded.m_vpBlocs[u];
            EXPECT_EQ(rB.GetMetaClass(), rA.GetMetaClass());
            EXPECT_STREQ(rB.m_sBlocName.m_sz, rA.m_sBlocName.m_sz);
            EXPECT_EQ(rB.m_uLine, rA.m_uLine);
            EXPECT_EQ(rB.m_fStartTime, rA.m_fStartTime);
            EXPECT_EQ(rB.m_bEnabled, rA.m_bEnabled);
            EXPECT_EQ(rB.GetDuration(), rA.GetDuration());
        }
        // Saving the loaded cinematic again covers the fields that the loop doesn't compare, such
        // as those specific to one bloc kind: a stored field that is lost or altered on loading
        // changes the output.
        EXPECT_EQ(bBinary ? SaveBinary(oLoaded) : SaveText(oLoaded), s);
    }
}
