// Every working bloc kind: registered under its ident (the registration
// records carry the class's own name), created and deleted through the class
// factory, a kind of bloc, element and object.
#include <gtest/gtest.h>

#include "K/KCore/CKCoreFactory.h"
#include "K/KServices/KServiceCinematic/CKScreenCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/CKWalkCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/CKWorldCinematicBlocs.h"
#include "K/KServices/KServiceCinematic/KTestCinematic.h"

namespace
{
// Walks a table of ident and name pairs, builds one object per row through the class factory and
// asks it about itself. The ident is taken apart and put back together, the base kinds must answer
// yes, and the ident of each other row must answer no, so two blocs that share an ident or claim
// each other's kind show up. The name serves only as the failure message.
TEST(CKCinematicBlocRegistry, EveryBlocRegistersWithItsIdentNameAndKinds)
{
    kcin::CCinematicWorld w;
    struct SRow
    {
        unsigned m_uIdent;
        char const* m_szName;
    };
    // An ident holds the class type in its low six bits and the class ID above them: 264 = 4 x 64
    // + 8 is type 8, ID 4.
    SRow const aRows[] = {
        {264, "CKPathFindingCinematicBloc"},   {328, "CKFlaggedPathCinematicBloc"},
        {200, "CKPlayAnimCinematicBloc"},      {456, "CKGroupBlocCinematicBloc"},
        {584, "CKAttachObjectsCinematicBloc"}, {1608, "CKStartEventCinematicBloc"},
        {1864, "CKPauseCinematicBloc"},        {1928, "CKTeleportCinematicBloc"},
        {1416, "CKDisplayPictureCinematicBloc"}, {2184, "CKPlayVideoCinematicBloc"},
        {2248, "CKFlashUICinematicBloc"},      {776, "CKParticleCinematicBloc"},
        {1288, "CKSekensorCinematicBloc"},     {1480, "CKManageCameraCinematicBloc"},
        {1736, "CKLightningCinematicBloc"},    {1800, "CKPlaySoundCinematicBloc"},
    };
    for (SRow const& row : aRows)
    {
        IKBaseClass* p = InternKCreateClassIdent(row.m_uIdent);
        // Fatal, unlike the checks below, because they all dereference p.
        ASSERT_NE(p, nullptr) << row.m_szName;
        EXPECT_EQ(p->GetClassType(), 8u) << row.m_szName;
        EXPECT_EQ(KMakeIdent(p->GetClassType(), p->GetClassID()), row.m_uIdent) << row.m_szName;
        for (unsigned uKind : {row.m_uIdent, 2124u, 2056u, 12u})
        {
            EXPECT_TRUE(p->IsKindOfClass(uKind)) << row.m_szName << " " << uKind;
        }
        for (SRow const& other : aRows)
        {
            if (other.m_uIdent != row.m_uIdent)
            {
                EXPECT_FALSE(p->IsKindOfClass(other.m_uIdent)) << row.m_szName << " " << other.m_szName;
            }
        }
        EXPECT_FALSE(p->IsKindOfClass(2188)) << row.m_szName << ": no door";
        EXPECT_NE(dynamic_cast<IKCinematicBloc*>(p), nullptr) << row.m_szName;
        KDeleteClass(p);
    }
}
}  // namespace
