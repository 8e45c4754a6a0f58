// Game variables: the delay's timer rules, the bounded steps of the unsigned
// variable, what is stored, and the flags manager's stored form.
#include "Common/Engine/qGameVar.h"

#include "Common/Kernel/qStream.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qKernelTypesReflection.h"
#include "Common/Reflection/qMetaMember.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Serialization/qSerializer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

// Checks game variables that pair an initial value with a current one. The delay cases pass
// explicit times, so no clock is involved. The storage cases save one object to a memory stream
// and load it into a second one seeded differently, so a load that did nothing would be noticed.
// The flags case swaps the current flags manager and puts the default one back at the end, since
// that pointer outlives the test.
TEST(qGameVar, ADelayIsATimerThatPostponesAndResets)
{
    qCDelayGameVar oDelay(2.0f);
    EXPECT_TRUE(oDelay.IsStopped(-1e30f));            // stopped at any time before the first start
    EXPECT_EQ(oDelay.GetTimeLeftToNextReady(5.0f), 0.0f);
    // Started at 10 for 2 seconds, the delay is ready at 12. It still counts as started at 11.9
    // and as stopped at exactly 12, so the end time belongs to the stopped side.
    ASSERT_TRUE(oDelay.TryStart(10.0f));
    EXPECT_TRUE(oDelay.IsStarted(11.9f));
    EXPECT_FALSE(oDelay.IsStopped(11.9f));
    EXPECT_TRUE(oDelay.IsStopped(12.0f));
    // A refused start must leave the running period alone: the ready time stays 12 and does not
    // become 11 + 2.
    EXPECT_FALSE(oDelay.TryStart(11.0f));
    EXPECT_EQ(oDelay.GetNextReadyTime(), 12.0f);
    EXPECT_FLOAT_EQ(oDelay.GetTimeLeftToNextReady(11.5f), 0.5f);

    // Postponing a running delay adds to both the ready time (12 to 13) and the current duration
    // (2 to 3).
    oDelay.PostponeNextReady(11.0f, 1.0f);
    EXPECT_EQ(oDelay.GetNextReadyTime(), 13.0f);
    EXPECT_EQ(oDelay.GetCurrentValue(), 3.0f);
    oDelay.PostponeNextReady(13.0f, 5.0f);            // no longer started: nothing changes
    EXPECT_EQ(oDelay.GetNextReadyTime(), 13.0f);
    // The restart uses the stretched current duration, not the initial one: 13 + 3 = 16.
    EXPECT_TRUE(oDelay.TryStart(13.0f));
    EXPECT_EQ(oDelay.GetNextReadyTime(), 16.0f);

    // Reset does two things: the duration returns to the initial 2, and the run that would have
    // lasted until 16 ends, so even time 0 counts as stopped.
    oDelay.Reset();
    EXPECT_EQ(oDelay.GetCurrentValue(), 2.0f);
    EXPECT_TRUE(oDelay.IsStopped(0.0f));
    oDelay.ForceStart(1.0f);
    EXPECT_TRUE(oDelay.IsStarted(2.5f));
    // Stop ends the run that began at 1 and would have lasted until 3.
    oDelay.Stop();
    EXPECT_TRUE(oDelay.IsStopped(-1e30f));
    EXPECT_EQ(oDelay.GetTimeLeftToNextReady(0.0f), 0.0f);
    EXPECT_EQ(qCDelayGameVar().GetInitialValue(), 1.0f);
}

TEST(qGameVar, UnsignedStepsStopAtTheBoundWithoutWrapping)
{
    struct qSCase
    {
        // Selects the call. The bound is a ceiling for steps up and a floor for steps down.
        bool m_bUp;
        unsigned int m_uStart, m_uStep, m_uBound, m_uExpected;
    };
    // Plain unsigned arithmetic would wrap in two rows: UINT_MAX - 1 plus 5 gives 3, and 1 minus 2
    // gives UINT_MAX. The expected results are the bounds, UINT_MAX and 0. Rows that start on
    // their bound must stay there.
    qSCase const aCases[] = {
        {true, 5, 2, 10, 7},  {true, 9, 2, 10, 10},   {true, 10, 2, 10, 10}, {true, UINT_MAX - 1, 5, UINT_MAX, UINT_MAX},
        {false, 5, 2, 0, 3},  {false, 1, 2, 0, 0},    {false, 4, 2, 3, 3},   {false, 3, 1, 3, 3},
    };
    for (qSCase const& c : aCases)
    {
        qCUIntGameVar oVar(c.m_uStart);
        if (c.m_bUp)
            oVar.IncrementValue(c.m_uStep, c.m_uBound);
        else
            oVar.DecrementValue(c.m_uStep, c.m_uBound);
        EXPECT_EQ(oVar.GetCurrentValue(), c.m_uExpected)
            << (c.m_bUp ? "up " : "down ") << c.m_uStart << " by " << c.m_uStep << " to " << c.m_uBound;
        // Steps touch only the current value, so a later reset still has the starting value to
        // return to.
        EXPECT_EQ(oVar.GetInitialValue(), c.m_uStart);
    }
}

TEST(qGameVar, OnlyTheInitialValueIsStored)
{
    qCFloatGameVar oSaved(0.25f);
    // Makes the current value differ from the initial one, so the text shows which of the two was
    // written.
    oSaved.SetCurrentValue(9.0f);
    qCMemoryTextStream oText;
    ASSERT_TRUE(qISerializable::SaveContentToTextStream(oSaved, oText));
    std::string const sText = oText.m_sContent.m_sz;
    EXPECT_NE(sText.find("Object=C0\n{\nf|=0.25\n}\n"), std::string::npos) << sText;   // one value, unnamed

    qCFloatGameVar oLoaded(7.0f);
    ASSERT_TRUE(qISerializable::LoadContentFromTextStream(oLoaded, oText));
    EXPECT_EQ(oLoaded.GetInitialValue(), 0.25f);
    // Reset copies the loaded initial value into the current one. Loading alone is not asserted to
    // change the current value.
    oLoaded.Reset();
    EXPECT_EQ(oLoaded.GetCurrentValue(), 0.25f);

    qCUIntGameVar oCount(41);
    qCMemoryBinaryStream oBinary;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(oCount, oBinary));
    qCUIntGameVar oCountLoaded;
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oCountLoaded, oBinary));
    oCountLoaded.Reset();
    EXPECT_EQ(oCountLoaded.GetCurrentValue(), 41u);
}

// A stored delay of NaN seconds would stick between started and stopped for
// good once started: the read refuses it.
TEST(qGameVar, ADelayStoredAsNotANumberIsRefused)
{
    qCDelayGameVar oSaved(2.0f);
    qCMemoryBinaryStream oBinary;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(oSaved, oBinary));
    // The length is passed explicitly because the binary content can hold zero bytes, which would
    // end a plain C string.
    std::string const sBytes(reinterpret_cast<char const*>(oBinary.m_vContent.GetData()), oBinary.m_vContent.GetLength());
    float const fTwo = 2.0f;
    // Finds where the duration sits by the byte pattern of 2.0f. The last match is taken, as the
    // same four bytes could also occur earlier in the stream.
    size_t const uAt = sBytes.rfind(std::string(reinterpret_cast<char const*>(&fTwo), sizeof(float)));
    ASSERT_NE(std::string::npos, uAt);
    // NaN compares false with every number, so a simple "less than minimum" test would let it
    // through. Both signs are tried because they differ in their bytes.
    for (float const fBad : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()})
    {
        std::string sBad = sBytes;
        sBad.replace(uAt, sizeof(float), std::string(reinterpret_cast<char const*>(&fBad), sizeof(float)));
        qCMemoryBinaryStream oBad;
        // The buffer needs its full length first, since memcpy writes straight into it.
        oBad.m_vContent.SetLength(static_cast<unsigned int>(sBad.size()), true);
        std::memcpy(oBad.m_vContent.GetData(), sBad.data(), sBad.size());
        qCDelayGameVar oLoaded;
        EXPECT_FALSE(qISerializable::LoadContentFromBinaryStream(oLoaded, oBad));
    }
    // The unpatched stream still loads, which shows that the refusals above come from the four
    // replaced bytes.
    qCDelayGameVar oLoaded;
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oLoaded, oBinary));
    EXPECT_EQ(2.0f, oLoaded.GetInitialValue());
}

TEST(qGameVar, RegistrationsAndTheDelaysDurationProperty)
{
    // The ids are pinned as literals, so a changed registration fails here.
    EXPECT_EQ(qCFloatGameVar::c_uClassId, 45513959u);
    EXPECT_EQ(qCUIntGameVar::c_uClassId, 45513961u);
    EXPECT_STREQ(qCDelayGameVar().GetMetaClass()->GetLabel().m_sz, "Delay");
    EXPECT_TRUE(qCDelayGameVar().GetMetaClass()->IsKindOf(*qIGameVar().GetMetaClass()));
    qIMetaProperty* const pDuration = qCDelayGameVar().GetMetaClass()->FindProperty(44513959, false);
    ASSERT_NE(pDuration, nullptr);
    qCDelayGameVar oDelay;
    // An input below the minimum is clamped, not rejected: SetValue returns true for -3 and the
    // initial value becomes 0.
    for (auto [fIn, fOut] : {std::pair(-3.0f, 0.0f), std::pair(4.5f, 4.5f)})   // the minimum holds
    {
        qCVariant oValue;
        oValue.Construct(&fIn, *qTGetNativeMetaClass<float>(), false);
        EXPECT_TRUE(pDuration->SetValue(&oDelay, oValue, 0xFFFFFFFFu, 0));
        EXPECT_EQ(oDelay.GetInitialValue(), fOut);
    }
}

namespace
{
// Stores one flags word through the current flags manager.
class qCFlagsHolder : public qISerializable
{
public:
    unsigned int m_uFlags = 0;
    bool Serialize(qISerializer& a_roSerializer) override
    {
        // The manager does not look at the object; it only keys the call.
        alignas(16) static unsigned char const s_abObject[64] = {};
        return qCGameFlagsMgr::Get()->SerializeFlags(a_roSerializer, *reinterpret_cast<qIGameObject const*>(s_abObject),
                                                     m_uFlags);
    }
};
} // namespace

TEST(qGameVar, FlagsAreAReservedZeroAndTheWord)
{
    qCGameFlagsMgr* const pDefault = qCGameFlagsMgr::Get();
    ASSERT_NE(pDefault, nullptr);   // the default manager, from before main

    qCFlagsHolder oSaved;
    // Four different bytes, so the byte order shows in the stored form.
    oSaved.m_uFlags = 0x12345678;
    qCMemoryBinaryStream oBinary;
    ASSERT_TRUE(qISerializable::SaveContentToBinaryStream(oSaved, oBinary));
    std::string const sBytes(reinterpret_cast<char const*>(oBinary.m_vContent.GetData()), oBinary.m_vContent.GetLength());
    // The length 8 is required: the pattern starts with zero bytes and would otherwise be taken as
    // empty. The word follows the four zeros with its low byte first.
    EXPECT_NE(sBytes.find(std::string("\0\0\0\0\x78\x56\x34\x12", 8)), std::string::npos);
    qCFlagsHolder oLoaded;
    ASSERT_TRUE(qISerializable::LoadContentFromBinaryStream(oLoaded, oBinary));
    EXPECT_EQ(oLoaded.m_uFlags, 0x12345678u);

    {
        // Constructing a manager makes it the current one at once, without a call to
        // SetAsSingleFlagsMgr.
        qCGameFlagsMgr oOther;
        EXPECT_EQ(qCGameFlagsMgr::Get(), &oOther);
        pDefault->SetAsSingleFlagsMgr();
        EXPECT_EQ(qCGameFlagsMgr::Get(), pDefault);
        // Made current again before the scope ends, so that its destructor runs while it is the
        // singleton.
        oOther.SetAsSingleFlagsMgr();
    }
    EXPECT_EQ(qCGameFlagsMgr::Get(), nullptr);   // destroying the singleton clears it
    // Later users in this process reach the manager through Get() and would otherwise find null.
    pDefault->SetAsSingleFlagsMgr();
}
