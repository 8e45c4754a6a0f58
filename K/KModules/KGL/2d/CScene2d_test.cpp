// The 2D scene's list: moving, inserting, reordering, clearing around locked
// nodes, hiding, visibility of a node's box, and the scene's file part.
#include <gtest/gtest.h>

#include <vector>

#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/IKNode2d.h"

namespace
{
int g_iScene2dTestDeletes = 0;

// A node with a box of its own, counting its deletions.
class CScene2dTestNode : public IKNode2d
{
public:
    ~CScene2dTestNode() override { ++g_iScene2dTestDeletes; }
    unsigned GetClassID() const override { return 62; }
    void GetBoundingBox(CBox2D& a_rBox) const override { a_rBox = m_Box; }
    void Scale(CVector2 const&) override {}
    void Render(IKTime*) override {}
    CBox2D m_Box;
};

// The nodes of a scene, first to last, checking both directions' links.
std::vector<IKNode2d*> Scene2dOrder(CScene2d const& a_rScene)
{
    std::vector<IKNode2d*> v;
    IKNode2d* pPrev = nullptr;
    for (IKNode2d* p = a_rScene.GetRoot(); p; p = p->GetNext())
    {
        EXPECT_EQ(p->GetPrevious(), pPrev);
        EXPECT_EQ(p->GetOwner(), &a_rScene);
        v.push_back(p);
        pPrev = p;
    }
    EXPECT_EQ(a_rScene.GetLast(), pPrev);
    EXPECT_EQ(a_rScene.Count(), v.size());
    return v;
}

TEST(CScene2d, ListOperations)
{
    CScene2dTestNode a, b, c, d;
    CScene2d other, scene;
    ASSERT_EQ(other.AddNode(&a), 0u);
    ASSERT_EQ(other.AddNode(&d), 1u);

    // Adding a node owned elsewhere moves it.
    EXPECT_EQ(scene.AddNode(&a), 0u);
    EXPECT_EQ(other.Count(), 1u);
    EXPECT_EQ(Scene2dOrder(other), std::vector<IKNode2d*>({&d}));
    EXPECT_EQ(scene.AddNode(&b), 1u);

    // Insertion: owned node, beyond the count, at the count (appends), at 0.
    EXPECT_EQ(scene.InsertNode(&d, 0), CScene2d::c_uNone);
    EXPECT_EQ(scene.InsertNode(&c, 3), CScene2d::c_uNone);
    EXPECT_EQ(scene.InsertNode(nullptr, 0), CScene2d::c_uNone);
    EXPECT_EQ(scene.InsertNode(&c, 2), 2u);
    EXPECT_EQ(Scene2dOrder(scene), std::vector<IKNode2d*>({&a, &b, &c}));
    other.RemoveNode(&d);
    EXPECT_EQ(scene.InsertNode(&d, 1), 1u);
    EXPECT_EQ(Scene2dOrder(scene), std::vector<IKNode2d*>({&a, &d, &b, &c}));

    // Reordering at the ends fails and changes nothing.
    EXPECT_FALSE(scene.NodeGoDown(&a));
    EXPECT_FALSE(scene.NodeGoUp(&c));
    EXPECT_FALSE(other.NodeGoUp(&a));
    EXPECT_EQ(Scene2dOrder(scene), std::vector<IKNode2d*>({&a, &d, &b, &c}));
    EXPECT_TRUE(scene.NodeGoUp(&a));
    EXPECT_EQ(Scene2dOrder(scene), std::vector<IKNode2d*>({&d, &a, &b, &c}));
    EXPECT_TRUE(scene.NodeGoDown(&c));
    EXPECT_EQ(Scene2dOrder(scene), std::vector<IKNode2d*>({&d, &a, &c, &b}));
    d.MoveToFront();
    EXPECT_EQ(Scene2dOrder(scene), std::vector<IKNode2d*>({&a, &c, &b, &d}));

    // Lookups and removal.
    EXPECT_EQ(scene.GetNode(3), &d);
    EXPECT_EQ(scene.GetNode(4), nullptr);
    EXPECT_EQ(scene.RemoveNode(&a), &a);
    EXPECT_EQ(scene.RemoveNode(&a), nullptr);
    EXPECT_EQ(a.GetOwner(), nullptr);
    EXPECT_EQ(a.GetNext(), nullptr);
    EXPECT_EQ(scene.RemoveNode(7u), nullptr);
    EXPECT_EQ(scene.RemoveNode(2u), &d);
    EXPECT_EQ(Scene2dOrder(scene), std::vector<IKNode2d*>({&c, &b}));
    EXPECT_EQ(c.Detach(), nullptr);
    EXPECT_EQ(Scene2dOrder(scene), std::vector<IKNode2d*>({&b}));
    scene.RemoveNode(&b);
}

TEST(CScene2d, KindsAndHiding)
{
    CScene2dTestNode n[4];
    CScene2d scene;
    uint8_t const au8Kinds[] = {1, 2, 1, 0};
    for (int i = 0; i < 4; ++i)
    {
        n[i].m_u8Kind = au8Kinds[i];
        scene.AddNode(&n[i]);
    }
    EXPECT_EQ(scene.Count(1), 2u);
    EXPECT_EQ(scene.GetNode(1, 1), &n[2]);
    EXPECT_EQ(scene.GetNode(2, 1), nullptr);
    n[1].Lock();
    n[1].Enable();
    EXPECT_TRUE(scene.HideAll());
    EXPECT_FALSE(n[0].IsEnabled());
    EXPECT_TRUE(n[1].IsEnabled());
    n[1].Disable();
    EXPECT_TRUE(scene.ShowAll());
    EXPECT_TRUE(n[0].IsEnabled() && n[2].IsEnabled() && n[3].IsEnabled());
    EXPECT_FALSE(n[1].IsEnabled());
    for (auto& r : n)
    {
        scene.RemoveNode(&r);
    }
}

TEST(CScene2d, ClearKeepsLockedInOrder)
{
    CKTestWorld world;
    world.Register<CScene2dTestNode>();
    // Patterns of locked (1) and unlocked (0) nodes.
    std::vector<std::vector<int>> const aCases = {{1, 0, 1, 0, 1}, {0, 1, 1, 0}, {0, 0}, {1}, {0, 1}, {1, 0}};
    for (auto const& rCase : aCases)
    {
        CScene2d scene;
        std::vector<IKNode2d*> kept;
        for (int iLocked : rCase)
        {
            auto* p = new CScene2dTestNode;
            if (iLocked)
            {
                p->Lock();
                kept.push_back(p);
            }
            scene.AddNode(p);
        }
        g_iScene2dTestDeletes = 0;
        EXPECT_TRUE(scene.Clear());
        EXPECT_EQ(g_iScene2dTestDeletes, static_cast<int>(rCase.size() - kept.size()));
        EXPECT_EQ(Scene2dOrder(scene), kept);
        for (IKNode2d* p : kept)
        {
            scene.RemoveNode(p);
            delete p;
        }
    }
}

TEST(CScene2d, IsVisibleCountsCornersStrictlyInside)
{
    struct SCase
    {
        CBox2D m_Box;
        bool m_bVisible;
    };
    SCase const aCases[] = {
        {{-0.5f, -0.5f, 1.5f, 1.5f}, false},  // covers the screen, no corner inside
        {{0.5f, 0.5f, 2.0f, 2.0f}, true},     // one corner at the centre
        {{0.0f, 0.0f, 1.0f, 1.0f}, false},    // corners on the edges do not count
        {{-1.0f, 0.0f, 0.0f, 0.5f}, false},
        {{0.9f, -1.0f, 1.5f, 0.1f}, true},    // the top-left corner (0.9, 0.1)
    };
    for (auto const& r : aCases)
    {
        CScene2dTestNode n;
        n.m_Box = r.m_Box;
        EXPECT_EQ(n.IsVisible(), r.m_bVisible) << r.m_Box.m_fMinX << " " << r.m_Box.m_fMinY;
    }
}
TEST(CScene2d, SaveLoadRoundTrip)
{
    CScene2dTestNode a, b;
    CScene2d scene;
    scene.AddNode(&a);
    scene.AddNode(&b);
    scene.Disable();
    std::vector<IKSerializable*> objects = {&scene, &a, &b};
    CKTestSavingInterface saving;
    saving.m_pObjects = &objects;
    CKTestLoadingInterface loading;
    loading.m_pObjects = &objects;
    CKTestMemFile file({}, &loading);
    file.m_pSavingInterface = &saving;
    ASSERT_EQ(scene.Save(&file, eSerializationLevel), 1);
    EXPECT_EQ(file.m_Bytes.size(), 13u);

    CScene2d loaded;
    file.m_uPosition = 0;
    ASSERT_EQ(loaded.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(loaded.GetRoot(), &a);
    EXPECT_EQ(loaded.GetLast(), &b);
    EXPECT_EQ(loaded.Count(), 2u);
    EXPECT_FALSE(loaded.IsEnable());
    // A reference of another kind where a node belongs fails.
    std::vector<unsigned char> wrong = file.m_Bytes;
    wrong[0] = 0;  // the scene itself
    CKTestMemFile wrongFile(wrong, &loading);
    EXPECT_EQ(CScene2d().Load(&wrongFile, eSerializationLevel), 0);
    KForEachStrictPrefix(file.m_Bytes, [&](std::vector<unsigned char> const& a_Prefix, size_t) {
        CKTestMemFile cut(a_Prefix, &loading);
        EXPECT_EQ(CScene2d().Load(&cut, eSerializationLevel), 0);
    });
    loaded.Destroy();
    scene.RemoveNode(&a);
    scene.RemoveNode(&b);
}

// The stored order pinned by bytes of the test's own: first, last, count, enabled.
// A count above the nodes actually linked (data the scene cannot check) makes
// an insertion inside the missing part fail instead of following a null link.
// After the file is read, the list the nodes' own links make must end, hold
// as many nodes as the scene counts and finish on its last node: a node that
// names itself as its next would keep every walk over the scene for ever.
TEST(CScene2d, AListThatLoopsOrDisagreesWithItsCountFailsThePostLoad)
{
    CScene2dTestNode a, b;
    CScene2d self;
    std::vector<IKSerializable*> objects = {&self, &a, &b};
    CKTestLoadingInterface loading;
    loading.m_pObjects = &objects;
    struct Case
    {
        char const* szWhat;
        uint8_t u8First, u8Last, u8Count;
        IKNode2d* pAfterB;
        int iWanted;
    } const aCases[] = {
        {"b then a", 2, 1, 2, &a, 1},
        {"b names itself", 2, 1, 2, &b, 0},
        {"more counted than linked", 2, 1, 5, &a, 0},
        {"more linked than counted", 2, 1, 1, &a, 0},
        {"the last is not last", 2, 2, 2, &a, 0},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        CKTestMemFile file({c.u8First, 0, 0, 0, c.u8Last, 0, 0, 0, c.u8Count, 0, 0, 0, 1}, &loading);
        CScene2d loaded;
        ASSERT_EQ(loaded.Load(&file, eSerializationLevel), 1);
        b.SetNext(c.pAfterB);
        a.SetNext(nullptr);
        EXPECT_EQ(loaded.PostLoad(eSerializationLevel), c.iWanted);
        b.SetNext(nullptr);
        loaded.Destroy();
    }
}

TEST(CScene2d, LoadsFieldsInOrder)
{
    CScene2dTestNode a, b, c;
    CScene2d self;
    std::vector<IKSerializable*> objects = {&self, &a, &b};
    CKTestLoadingInterface loading;
    loading.m_pObjects = &objects;
    CKTestMemFile file({2, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 0}, &loading);
    CScene2d loaded;
    ASSERT_EQ(loaded.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(loaded.GetRoot(), &b);
    EXPECT_EQ(loaded.GetLast(), &a);
    EXPECT_EQ(loaded.Count(), 5u);
    EXPECT_FALSE(loaded.IsEnable());
    b.SetOwner(&loaded);
    EXPECT_EQ(loaded.InsertNode(&c, 3), CScene2d::c_uNone);
    EXPECT_EQ(c.GetOwner(), nullptr);
    EXPECT_EQ(loaded.Count(), 5u);
    b.SetOwner(nullptr);
    loaded.Destroy();
}
}  // namespace
