// The flagged path: the flags crossed fire whichever way the object went,
// a reset fires nothing, and its file form (negative counts, cut files).
#include <gtest/gtest.h>

#include <vector>

#include "K/KBasic/KReference.h"
#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KModules/KGL/Path/CKFlaggedPath.h"
#include "K/KModules/KGL/Path/KPath.h"

namespace
{
using FlaggedBytes = std::vector<uint8_t>;

// Appends the object's bytes as they lie in memory, so the argument's type sets the width in the
// file: uint8_t(1) adds one byte, 10.0f adds four. Callers cast to the exact type the loader
// reads.
template <class T>
void FlaggedPut(FlaggedBytes& a_rBytes, T const& a_Value)
{
    auto const* p = reinterpret_cast<uint8_t const*>(&a_Value);
    a_rBytes.insert(a_rBytes.end(), p, p + sizeof a_Value);
}

// The bytes come by value, so the block is made over a buffer that lives until Load returns. The
// -1 keeps a file that did not open apart from a load that answered 0.
int FlaggedLoad(IKSerializable& a_Object, FlaggedBytes a_Bytes)
{
    CFileInMem block;
    block.Create(a_Bytes.data(), unsigned(a_Bytes.size()));
    CKFileMem file;
    // The name argument carries the address of the memory block, not a text.
    if (!file.Open(reinterpret_cast<char const*>(&block), IKFile::eOpenRead, nullptr))
    {
        return -1;
    }
    return a_Object.Load(&file, eSerializationLevel);
}

// An event of the trigger service's kind.
class CFlaggedEvent : public CKComparedData
{
public:
    unsigned GetClassType() const override { return 12; }
    unsigned GetClassID() const override { return 901; }
};

// A straight line of length 10 along x.
struct SFlaggedLine
{
    // EXPECT_EQ is used because the ASSERT macros return from the function, which a constructor
    // does not allow.
    SFlaggedLine()
    {
        FlaggedBytes b;
        // One segment, total length, two points, one segment length: 1 + 4 + 12 + 12 + 4 = 33
        // bytes, with no counts between them.
        FlaggedPut(b, uint8_t(1));
        FlaggedPut(b, 10.0f);
        FlaggedPut(b, CVector3(0, 0, 0));
        FlaggedPut(b, CVector3(10, 0, 0));
        FlaggedPut(b, 10.0f);
        EXPECT_EQ(FlaggedLoad(m_Line, b), 1);
    }
    CKLine m_Line;
};

// Path reference (raw), flag count, current position, positions, starters (u32 counts, raw references).
FlaggedBytes FlaggedFile(IKSerializable* a_pPath, int32_t a_i32Count, float a_fCurrent, std::vector<float> const& a_Flags)
{
    FlaggedBytes b;
    // The reference is the object's address itself, so the path must outlive every load made from
    // these bytes.
    FlaggedPut(b, reinterpret_cast<uint64_t>(a_pPath));
    FlaggedPut(b, a_i32Count);
    FlaggedPut(b, a_fCurrent);
    for (float f : a_Flags)
    {
        FlaggedPut(b, f);
    }
    // The starters follow all the positions, 12 bytes each. With two flags the whole is 8 + 4 + 4
    // + 8 + 24 = 48 bytes.
    for (size_t i = 0; i < a_Flags.size(); ++i)
    {
        FlaggedPut(b, uint32_t(1));
        FlaggedPut(b, uint64_t(0));
    }
    return b;
}
}  // namespace

TEST(CKFlaggedPathTest, TheFlagsCrossedFireInEitherDirection)
{
    SFlaggedLine line;
    CKFlaggedPath path;
    ASSERT_EQ(FlaggedLoad(path, FlaggedFile(&line.m_Line, 2, 1.0f, {2.0f, 5.0f})), 1);
    ASSERT_EQ(path.m_i32FlagCount, 2);
    EXPECT_EQ(path.m_pPath, &line.m_Line);
    EXPECT_EQ(path.m_fCurrentPosition, 1.0f);
    // The trigger service's part: an event per flag.
    CFlaggedEvent events[2];
    // Each starter gets its own one-entry list, so an event's flag tells which of the two starters
    // fired.
    CKComparedData* apEvents[2] = {&events[0], &events[1]};
    for (int i = 0; i < 2; ++i)
    {
        path.m_pTriggerStarters[i].m_ppEvents = &apEvents[i];
        path.m_pTriggerStarters[i].m_ui32Count = 1;
    }
    struct SRow
    {
        float m_fFrom, m_fTo;
        bool m_bFlag2, m_bFlag5;
    };
    // The rows pin a half-open rule for both directions: a flag at p fires when lower end <= p <
    // upper end. So 1 to 2 leaves the flag at 2 alone, while 2 to 3 and 3 to 2 both fire it.
    for (SRow const& r : {SRow{1, 6, true, true}, SRow{6, 1, true, true}, SRow{1, 2, false, false},
                          SRow{2, 3, true, false}, SRow{3, 2, true, false}, SRow{3, 3, false, false},
                          SRow{5, 6, false, true}, SRow{6, 5, false, true}, SRow{0, 1.5f, false, false}})
    {
        SCOPED_TRACE(testing::Message() << r.m_fFrom << " -> " << r.m_fTo);
        path.m_fCurrentPosition = r.m_fFrom;
        // A fired event keeps its flag, so both are cleared or one row would show in the next.
        events[0].m_ui8EventFlags = events[1].m_ui8EventFlags = 0;
        CVector3 vPosition, vTangent;
        path.ComputeNewPos(&vPosition, r.m_fTo, &vTangent);
        EXPECT_EQ(events[0].m_ui8EventFlags, r.m_bFlag2 ? 1 : 0);
        EXPECT_EQ(events[1].m_ui8EventFlags, r.m_bFlag5 ? 1 : 0);
        EXPECT_EQ(path.m_fCurrentPosition, r.m_fTo);
        EXPECT_EQ(vPosition.x, r.m_fTo);
        // The direction is the line's own, so it stays +1 even in the rows that travel backward.
        EXPECT_EQ(vTangent.x, 1.0f);
    }
    // A reset moves without firing.
    events[0].m_ui8EventFlags = events[1].m_ui8EventFlags = 0;
    // From 1 to 8 lies beyond both flags; ComputeNewPos would fire the two of them here.
    path.m_fCurrentPosition = 1.0f;
    CVector3 vPosition;
    path.ComputeResetPos(&vPosition, 8.0f, nullptr);
    EXPECT_EQ(vPosition.x, 8.0f);
    EXPECT_EQ(path.m_fCurrentPosition, 8.0f);
    EXPECT_EQ(events[0].m_ui8EventFlags | events[1].m_ui8EventFlags, 0);
    path.Destroy();
    EXPECT_EQ(path.m_pfFlagPositions, nullptr);
    EXPECT_EQ(path.m_pTriggerStarters, nullptr);
}

TEST(CKFlaggedPathTest, WithoutFlagsItAnswersThePathAndHoldsNoBlock)
{
    SFlaggedLine line;
    // A negative count must be stored as 0, not kept, and must not reach an allocation.
    for (int32_t i32Count : {0, -1, -2000000000})
    {
        SCOPED_TRACE(i32Count);
        CKFlaggedPath path;
        ASSERT_EQ(FlaggedLoad(path, FlaggedFile(&line.m_Line, i32Count, 3.0f, {})), 1);
        EXPECT_EQ(path.m_i32FlagCount, 0);
        EXPECT_EQ(path.m_pfFlagPositions, nullptr);
        EXPECT_EQ(path.m_pTriggerStarters, nullptr);
        CVector3 vPosition, vTangent;
        path.ComputeNewPos(&vPosition, 7.0f, &vTangent);
        EXPECT_EQ(vPosition.x, 7.0f);
        EXPECT_EQ(vTangent.x, 1.0f);
    }
    // 1484 is 12 + 23 * 64, the class's own identifier; 12 alone is the type.
    EXPECT_TRUE(CKFlaggedPath().IsKindOfClass(1484));
    EXPECT_TRUE(CKFlaggedPath().IsKindOfClass(12));

    // Cut anywhere, or a count beyond the bytes, or a reference that is no path: refused, nothing held.
    FlaggedBytes const whole = FlaggedFile(&line.m_Line, 2, 1.0f, {2.0f, 5.0f});
    // The cuts fall inside every field in turn, so a load that fails late must also give back what
    // it had already taken.
    for (size_t cut = 1; cut < whole.size(); ++cut)
    {
        CKFlaggedPath path;
        EXPECT_EQ(FlaggedLoad(path, FlaggedBytes(whole.begin(), whole.begin() + long(cut))), 0) << cut;
        EXPECT_EQ(path.m_pfFlagPositions, nullptr);
        EXPECT_EQ(path.m_i32FlagCount, 0);
    }
    CKFlaggedPath huge;
    // The count claims 2147483647 flags where the bytes hold one.
    EXPECT_EQ(FlaggedLoad(huge, FlaggedFile(&line.m_Line, 0x7FFFFFFF, 1.0f, {2.0f})), 0);
    EXPECT_EQ(huge.m_pfFlagPositions, nullptr);
    CKFlaggedPath notAPath;
    // The reference points to a live object of another class, so only the check of its kind can
    // refuse it.
    EXPECT_EQ(FlaggedLoad(notAPath, FlaggedFile(&huge, 0, 1.0f, {})), 0);
}
