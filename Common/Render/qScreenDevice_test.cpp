/*
 * Checks how display and mode lists are built from the platform's answers, and the containment
 * tests on their bounds. Most tests install a fake display list, call Enum and then ask the
 * resulting device for its modes, so the fake has to outlive both calls. The geometry test fills
 * in bounds by hand and needs no platform. The last test runs without a fake and queries the real
 * window system, which works because each fake uninstalls itself when it goes out of scope.
 */
#include "Common/Render/qScreenDevice.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Shell/PfDisplay.h"

namespace
{
// The platform answers from this list while the object lives.
class qCFakeDisplayList
{
public:
    // The platform is given the address of the member, so the list is moved into place first and
    // the object has to stay where it was built; a copy would uninstall the list when destroyed.
    explicit qCFakeDisplayList(std::vector<Pf::FakeDisplay> a_aDisplays) : m_aDisplays(std::move(a_aDisplays))
    {
        Pf::SetFakeDisplays(&m_aDisplays);
    }
    // Resets to no fake at all, not to a list installed earlier. After a nested fake ends, the
    // outer one is no longer in effect.
    ~qCFakeDisplayList() { Pf::SetFakeDisplays(nullptr); }

    std::vector<Pf::FakeDisplay> m_aDisplays;
};

// Copies by length, so the comparison covers exactly the characters of the string, and a failed
// expectation prints readable text.
std::string _Text(qCTStr<char> const& a_rs)
{
    return std::string(a_rs.m_sz, a_rs.GetLength());
}

// "WxH@Hz/depth" of every entry, in list order.
std::string _Text(qCTVector<qCScreenResolution> const& a_rv)
{
    // Each entry ends in a space, the last one too, which is why the expected strings below have a
    // trailing space.
    std::string s;
    for (qCScreenResolution const& r : a_rv)
        s += std::to_string(r.m_u2Size.m_uX) + "x" + std::to_string(r.m_u2Size.m_uY) + "@" +
             std::to_string(r.m_uRefreshRate) + "/" + std::to_string(r.m_uDepth) + " ";
    return s;
}
} // namespace

TEST(qCScreenDevice, EnumAppendsOneDevicePerDisplayNamedByItsIdentifierWhenNameless)
{
    // The value before the mode list is not a depth in bits: 4 is expected to come back as depth
    // 32 and 3 as depth 0. The second display has no name, to force the fallback to its
    // identifier.
    qCFakeDisplayList oDisplays({
        {"Left", 0, 0, 1920, 1080, 60, 4, {}},
        {"", -1280, 0, 1280, 1024, 0, 3, {}},
    });
    qCTVector<qCScreenDevice> vDevices;
    // An entry made beforehand shows that Enum appends, and that numbering starts at "Display1"
    // regardless of it.
    vDevices.AddParam(qCTStr<char>("kept"));
    qCScreenDevice::Enum(vDevices, false);
    ASSERT_EQ(vDevices.GetLength(), 3u);
    EXPECT_EQ(_Text(vDevices[0].m_sName), "kept");

    qCScreenDevice const& r1 = vDevices[1];
    EXPECT_EQ(_Text(r1.m_sName), "Left");
    EXPECT_EQ(_Text(r1.m_sId), "Display1");
    EXPECT_TRUE(r1.m_bMain);
    EXPECT_EQ(r1.m_u2Size, qCUInt2(1920, 1080));
    EXPECT_EQ(r1.m_oBounds, qCIntRect(0, 0, 1920, 1080));
    EXPECT_EQ(r1.m_uRefreshRate, 60u);
    EXPECT_EQ(r1.m_uDepth, 32u);
    EXPECT_EQ(r1.m_uDisplayId, 0u);
    EXPECT_FALSE(r1.m_bReserved);
    EXPECT_EQ(r1.m_fReserved, 1.0f);

    qCScreenDevice const& r2 = vDevices[2];
    EXPECT_EQ(_Text(r2.m_sName), "Display2");
    EXPECT_EQ(_Text(r2.m_sId), "Display2");
    EXPECT_FALSE(r2.m_bMain);
    EXPECT_EQ(r2.m_oBounds, qCIntRect(-1280, 0, 1280, 1024));
    EXPECT_EQ(r2.m_uRefreshRate, 0u);
    EXPECT_EQ(r2.m_uDepth, 0u);
    // Display ids of the fake count from zero, while the identifiers count from one.
    EXPECT_EQ(r2.m_uDisplayId, 1u);

    // Replaces the first fake while that one is still alive. Passing true this time also covers
    // the other value of the bool; the length stays 3.
    qCFakeDisplayList oNone({});
    qCScreenDevice::Enum(vDevices, true);
    EXPECT_EQ(vDevices.GetLength(), 3u);
}

TEST(qCScreenDevice, AvailableResolutionsAreFilteredMergedAndSortedLargestFirst)
{
    // An entry placed in the list before the call. Its depth is in bits, such as 32, unlike the
    // fake modes, which write 4 for the same depth.
    struct SMode
    {
        uint32_t m_uWidth, m_uHeight, m_uHz, m_uDepth;
    };
    struct SCase
    {
        char const* m_szWhat;
        std::vector<Pf::FakeDisplayMode> m_aModes;
        bool m_bMerge;
        uint32_t m_uDepth;
        qCUInt2 m_u2MinSize;
        std::vector<SMode> m_aBefore;       // already in the list
        // Null when two orders are acceptable; the loop then checks for either one.
        char const* m_szExpected;
    };
    // Each case runs on a display of its own. In "minimum size", 1280x720 fails on its height
    // against 768, 1024x768 passes by equality, and the wider 1280x1024 sorts ahead of it.
    const SCase aCases[] = {
        {"merge, 60 then 50", {{1920, 1080, 60, 4}, {1920, 1080, 50, 4}}, true, 32, {}, {}, "1920x1080@60/32 "},
        {"merge, 50 then 60", {{1920, 1080, 50, 4}, {1920, 1080, 60, 4}}, true, 32, {}, {}, "1920x1080@60/32 "},
        {"merge keeps depths apart", {{800, 600, 60, 4}, {800, 600, 75, 2}}, true, 0, {}, {}, nullptr},
        {"merge raises an older entry", {{1280, 720, 60, 4}}, true, 0, {}, {{1280, 720, 50, 32}}, "1280x720@60/32 "},
        {"without merge both stay",
         {{1280, 720, 60, 4}, {1280, 720, 60, 4}},
         false,
         32,
         {},
         {},
         "1280x720@60/32 1280x720@60/32 "},
        {"minimum size", {{1280, 720, 60, 4}, {1024, 768, 60, 4}, {1280, 1024, 60, 4}}, false, 0, {1024, 768}, {},
         "1280x1024@60/32 1024x768@60/32 "},
        {"width then height, largest first",
         {{1920, 1080, 60, 4}, {1280, 720, 60, 4}, {1920, 1200, 60, 4}},
         false,
         0,
         {},
         {},
         "1920x1200@60/32 1920x1080@60/32 1280x720@60/32 "},
        {"only depths 32 and 16 are usable", {{800, 600, 60, 1}, {640, 480, 60, 2}, {1024, 768, 60, 3}}, false, 0, {},
         {}, "640x480@60/16 "},
        {"a depth asked for", {{800, 600, 60, 4}, {640, 480, 60, 2}}, false, 16, {}, {}, "640x480@60/16 "},
        {"older entries are sorted too", {{1280, 720, 60, 4}}, false, 0, {}, {{640, 480, 60, 32}, {1920, 1080, 0, 32}},
         "1920x1080@0/32 1280x720@60/32 640x480@60/32 "},
        {"no modes: untouched and unsorted", {}, true, 0, {}, {{640, 480, 60, 32}, {1920, 1080, 60, 32}},
         "640x480@60/32 1920x1080@60/32 "},
    };
    for (SCase const& c : aCases)
    {
        qCFakeDisplayList oDisplays({{"Only", 0, 0, 1920, 1080, 60, 4, c.m_aModes}});
        qCTVector<qCScreenDevice> vDevices;
        qCScreenDevice::Enum(vDevices, false);
        ASSERT_EQ(vDevices.GetLength(), 1u);
        qCTVector<qCScreenResolution> vResolutions;
        // Built with a null mode, so that the count at the end can tell these entries from the
        // ones the call appended.
        for (SMode const& r : c.m_aBefore)
            vResolutions.AddParam(qCUInt2(r.m_uWidth, r.m_uHeight), r.m_uHz, r.m_uDepth, nullptr);
        vDevices[0].EnumAvailableResolutions(vResolutions, c.m_bMerge, c.m_uDepth, c.m_u2MinSize);
        if (c.m_szExpected)
        {
            EXPECT_EQ(_Text(vResolutions), c.m_szExpected) << c.m_szWhat;
        }
        else
        {
            // Two entries of one size sort in no defined order.
            std::string const s = _Text(vResolutions);
            EXPECT_TRUE(s == "800x600@60/32 800x600@75/16 " || s == "800x600@75/16 800x600@60/32 ") << c.m_szWhat << s;
        }
        // Entries made here hold a mode; the ones made by the test hold none.
        size_t uWithMode = 0;
        for (qCScreenResolution const& r : vResolutions)
            uWithMode += r.m_pMode != nullptr;
        // Also proves that a raised entry keeps its own mode: in "merge raises an older entry" the
        // list has one entry, one was there before, and so none may hold a handle. The list does
        // not shrink, so the subtraction cannot go below zero.
        EXPECT_EQ(uWithMode, vResolutions.GetLength() - c.m_aBefore.size()) << c.m_szWhat;
    }
}

TEST(qCScreenDevice, ACopyHoldsItsOwnReferenceOnTheMode)
{
    qCFakeDisplayList oDisplays({{"Only", 0, 0, 640, 480, 60, 4, {{640, 480, 60, 4}}}});
    qCTVector<qCScreenDevice> vDevices;
    qCScreenDevice::Enum(vDevices, false);
    // Declared outside the block so that it outlives the list and the copy, and after the fake so
    // that it is destroyed while the fake is still installed.
    qCScreenResolution oKept;
    {
        qCTVector<qCScreenResolution> vResolutions;
        vDevices[0].EnumAvailableResolutions(vResolutions, false, 0, {});
        ASSERT_EQ(vResolutions.GetLength(), 1u);
        oKept = vResolutions[0];
        qCScreenResolution oCopy(oKept);
        // Self-assignment, then assignment between two entries sharing one handle: both would lose
        // the mode if the old handle were released before the new one was retained.
        oCopy = oCopy;
        oKept = oCopy;
    }
    // Released with the list: a handle freed too early is a use after free here.
    EXPECT_EQ(Pf::RetainDisplayMode(oKept.m_pMode), oKept.m_pMode);
    // Balances the retain made inside the expectation; the reference held by oKept is released by
    // its destructor.
    Pf::ReleaseDisplayMode(oKept.m_pMode);
}

TEST(qCScreenDevice, PointsAndRectanglesMustLieStrictlyInside)
{
    qCTVector<qCScreenDevice> vDevices;
    // Each reference is used before the next Add, as growing the list may move the devices.
    qCScreenDevice& rMain = vDevices.Add();
    rMain.m_oBounds = qCIntRect(0, 0, 100, 50);
    qCScreenDevice& rLeft = vDevices.Add();
    rLeft.m_oBounds = qCIntRect(-1280, 0, 1280, 1024);

    struct SPoint
    {
        qCInt2 m_i2;
        bool m_bMain, m_bAny;
    };
    // The displays meet at x = 0, so the point 0, 0 is in neither, while -1, 5 is only in the left
    // one. The points 100, 10 and 50, 50 lie on the right and bottom edges of the main display.
    const SPoint aPoints[] = {
        {{0, 0}, false, false},     {{1, 1}, true, true},    {{99, 49}, true, true},    {{100, 10}, false, false},
        {{50, 50}, false, false},   {{-1, 5}, false, true},  {{-1280, 5}, false, false}, {{INT_MAX, 1}, false, false},
    };
    for (SPoint const& c : aPoints)
    {
        EXPECT_EQ(vDevices[0].ContainsPixelPosition(c.m_i2), c.m_bMain) << c.m_i2.m_iX << "," << c.m_i2.m_iY;
        EXPECT_EQ(qCScreenDevice::AnyContainsPixelPosition(vDevices, c.m_i2), c.m_bAny)
            << c.m_i2.m_iX << "," << c.m_i2.m_iY;
    }

    struct SRect
    {
        qCIntRect m_o;
        bool m_bMain, m_bAny;
    };
    // The far corner of the INT_MAX case is at x = 2147483657, beyond 32 bits. The INT_MIN case
    // ends at x = -2147484648, left of both displays.
    const SRect aRects[] = {
        {{1, 1, 98, 48}, true, true},
        {{1, 1, 99, 10}, false, false},             // far corner on the right edge
        {{0, 1, 10, 10}, false, false},             // origin on the left edge
        {{-100, 10, 50, 50}, false, true},
        {{-100, 10, 150, 50}, false, false},        // across both displays
        {{10, 10, INT_MAX, 1}, false, false},       // the far corner does not wrap inside
        {{-1000, 10, INT_MIN, 1}, false, false},
    };
    for (SRect const& c : aRects)
    {
        EXPECT_EQ(vDevices[0].ContainsPixelRect(c.m_o), c.m_bMain) << c.m_o.m_i2TopLeft.m_iX;
        EXPECT_EQ(qCScreenDevice::AnyContainsPixelRect(vDevices, c.m_o), c.m_bAny) << c.m_o.m_i2TopLeft.m_iX;
    }

    qCTVector<qCScreenDevice> const vEmpty;
    EXPECT_FALSE(qCScreenDevice::AnyContainsPixelPosition(vEmpty, {1, 1}));
    EXPECT_FALSE(qCScreenDevice::AnyContainsPixelRect(vEmpty, {1, 1, 1, 1}));
}

// On a real X server (the CI's Xvfb -screen 0 1280x1024x24): one main device
// of the screen's size, depth 32, with usable modes.
TEST(qCScreenDevice, TheWindowSystemGivesTheMainDevice)
{
    char const* szExpected = std::getenv("Q_TEST_XVFB_SCREEN");
    // Skips instead of failing where no screen size was announced, so the suite can run on
    // machines without the known server. The variable holds the size as text, such as "1280x1024".
    if (!szExpected)
        GTEST_SKIP() << "Q_TEST_XVFB_SCREEN unset: no known screen to compare with";
    qCTVector<qCScreenDevice> vDevices;
    qCScreenDevice::Enum(vDevices, false);
    ASSERT_EQ(vDevices.GetLength(), 1u);
    EXPECT_TRUE(vDevices[0].m_bMain);
    EXPECT_EQ(std::to_string(vDevices[0].m_u2Size.m_uX) + "x" + std::to_string(vDevices[0].m_u2Size.m_uY), szExpected);
    EXPECT_EQ(vDevices[0].m_uDepth, 32u);
    EXPECT_EQ(_Text(vDevices[0].m_sId), "Display1");
    qCTVector<qCScreenResolution> vResolutions;
    vDevices[0].EnumAvailableResolutions(vResolutions, true, 32, {});
    // Only a lower limit is checked, because the number of modes depends on the server.
    EXPECT_GE(vResolutions.GetLength(), 1u);
}
