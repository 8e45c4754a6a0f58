// The timeline context's entity lookups: the first user of each kind, in
// the order the users came, whatever else is registered; null without one.
#include <gtest/gtest.h>

#include <vector>

#include "Common/Cinematic/qCinematic.h"
#include "Common/GameEntity/qEntityCinematicUsers.h"
#include "Common/GameEntity/qGameEntity_testutil.h"

TEST(qCCinematicContext, FindsTheFirstEntitySettingsAndComponentAmongItsUsers)
{
    qCEntityTestRecorderSettings oA;
    qCEntityTestRecorderSettings oA2;
    // The component base keeps a pointer to its settings, so the settings are declared first and
    // outlive the components.
    qCEntityTestRecorder oB(oA);
    qCEntityTestRecorder oB2(oA2);
    qCCinematic oOther;
    // Pairs an object's address with the meta class it reports, the form in which AddUser takes
    // users of unrelated types.
    auto Typed = [](auto& a_ro) { return qCTypedPtr(&a_ro, a_ro.GetMetaClass()); };
    qCCinematicContext oContext;
    EXPECT_EQ(oContext.FindFirstUserT<qIEntityCpntSettings>(), nullptr);
    EXPECT_EQ(oContext.FindFirstUserT<qIEntityCpnt>(), nullptr);
    struct
    {
        // Order matters here: the second row adds oB2 and oA2 before oB and oA, so it expects oA2
        // and oB2, although oA and oB2's sibling oB would also match by type.
        std::vector<qCTypedPtr> m_vUsers;
        qIEntityCpntSettings* m_pSettings;
        qIEntityCpnt* m_pCpnt;
    } const aCases[] = {
        {{Typed(oA), Typed(oB)}, &oA, &oB},
        {{Typed(oOther), Typed(oB2), Typed(oA2), Typed(oB), Typed(oA)}, &oA2, &oB2},
        {{Typed(oOther), Typed(oA)}, &oA, nullptr},
        {{Typed(oB)}, nullptr, &oB},
        {{Typed(oOther)}, nullptr, nullptr},
    };
    for (unsigned int u = 0; u < sizeof(aCases) / sizeof(aCases[0]); ++u)
    {
        // Names the failing row; each row fills its own context, so no user carries over from the
        // row before.
        SCOPED_TRACE(u);
        qCCinematicContext oCase;
        for (qCTypedPtr const& r : aCases[u].m_vUsers)
            oCase.AddUser(r);
        EXPECT_EQ(oCase.FindFirstUserT<qIEntityCpntSettings>(), aCases[u].m_pSettings);
        EXPECT_EQ(oCase.FindFirstUserT<qIEntityCpnt>(), aCases[u].m_pCpnt);
    }
}
