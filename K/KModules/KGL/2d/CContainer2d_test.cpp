// Buttons, containers and the menu manager: exclusive selection, colours of
// the colour buttons, navigation with and without looping, container order
// and box, containers by name, the 2D pass through the menu manager, and the
// stored forms.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <type_traits>
#include <string>
#include <vector>

#include "K/KModules/KGL/2d/CContainer2d.h"
#include "K/KModules/KGL/2d/CMenuManager.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KGL/2d/IKButton2d.h"
#include "K/KModules/KGL/KTest2d.h"
#include "SceneLib/tool/2d/Lt2dBrush.h"

namespace
{
using kgl::C2dWorld;

// The two colours differ clearly in red, 10 against 200, so the tests read that one channel of the
// brush to tell which is showing.
constexpr CColor c_Container2dNormal{10, 10, 10, 255};
constexpr CColor c_Container2dSelect{200, 0, 0, 255};

// A picture button at x, enabled, its box 0.1 wide and high.
void Container2dButton(CBillboardButton2d& a_rButton, float a_fX = 0.5f, bool a_bEnabled = true)
{
    a_rButton.m_u8Kind = IKNode2d::c_u8KindButton;
    // The whole flag byte is replaced, so a button that was selected before does not stay so.
    a_rButton.m_u8Flags = a_bEnabled ? IKNode2d::c_u8Enabled : 0;
    // The brush is made before the colours are set, as the tests read the resulting colour back
    // from it.
    a_rButton.m_pBrush = Lt2dBrushCreate();
    a_rButton.SetColor(c_Container2dNormal);
    a_rButton.SetSelectColor(c_Container2dSelect);
    a_rButton.m_bStretch = true;
    a_rButton.SetBillboardSize(CVector2{0.1f, 0.1f});
    a_rButton.m_vPos = CVector2{a_fX, 0.5f};
}

// A container over two scenes of its own.
struct SContainer2d
{
    SContainer2d()
    {
        m_Container.m_pButtons = &m_Buttons;
        m_Container.m_pOthers = &m_Others;
        // RenderContainer answers false for a container without this flag, so the fixture starts
        // out enabled.
        m_Container.m_u8Flags = IKNode2d::c_u8Enabled;
    }
    ~SContainer2d()
    {
        // The nodes are locals of the tests, not objects the scenes may keep, so each scene is
        // emptied from its root before it is destroyed. This needs the nodes to be alive still: a
        // test must declare its buttons before the fixture that holds them.
        while (m_Buttons.GetRoot())
        {
            m_Buttons.RemoveNode(m_Buttons.GetRoot());
        }
        while (m_Others.GetRoot())
        {
            m_Others.RemoveNode(m_Others.GetRoot());
        }
    }
    // Members are destroyed in reverse order, so the scenes stand before the container to remain
    // valid for as long as it points at them.
    CScene2d m_Buttons, m_Others;
    CContainer2d m_Container;
};

int Container2dSelected(SContainer2d const& a_rC)
{
    // Starting from -2, which is no valid answer, tells an index that was never written from the
    // -1 that means no selection.
    int i = -2;
    a_rC.m_Container.GetSelectedButton(&i);
    return i;
}

TEST(CContainer2d, SelectionIsExclusivePerSceneAndColoured)
{
    C2dWorld w(1280, 720);
    ASSERT_TRUE(w.Ready());
    CBillboardButton2d a0, a1, b0, off;  // outlive the scenes that hold them
    SContainer2d a, b;
    for (CBillboardButton2d* p : {&a0, &a1, &b0})
    {
        Container2dButton(*p);
    }
    Container2dButton(off, 0.5f, false);
    // Adding an enabled button selects it; a disabled one is not selected.
    a.m_Container.AddNode(&a0);
    a.m_Container.AddNode(&a1);
    // Both buttons were selected as they were added, first index 0 and then index 1, and the later
    // one took the selection from the earlier.
    EXPECT_EQ(Container2dSelected(a), 1);
    EXPECT_FALSE(a0.IsSelected());
    EXPECT_EQ(a0.m_pBrush->flatColor.red, 10) << "deselected: back to the normal colour";
    EXPECT_EQ(a1.m_pBrush->flatColor.red, 200);
    a.m_Container.AddNode(&off);
    EXPECT_EQ(Container2dSelected(a), 1);
    // This is selected on being added as well, in the second container's own scene, which is what
    // the independence check below relies on.
    b.m_Container.AddNode(&b0);
    // Selecting in one container leaves the other's selection alone.
    EXPECT_TRUE(a.m_Container.SelectButton(0));
    EXPECT_TRUE(a0.IsSelected());
    EXPECT_FALSE(a1.IsSelected());
    EXPECT_TRUE(b0.IsSelected());
    // The container has three buttons, so index 7 is out of range and is refused without touching
    // the selection.
    EXPECT_FALSE(a.m_Container.SelectButton(7));
    // A disabled button cannot be selected; the selection stays.
    off.Select();
    EXPECT_FALSE(off.IsSelected());
    EXPECT_TRUE(a0.IsSelected());
    // A new normal colour waits while selected.
    a0.SetColor(CColor{50, 50, 50, 255});
    EXPECT_EQ(a0.m_pBrush->flatColor.red, 200);
    // On a selected button the select colour shows at once, 200 becoming 220, whereas the normal
    // colour 50 set above reaches the brush only with Deselect.
    a0.SetSelectColor(CColor{220, 0, 0, 255});
    EXPECT_EQ(a0.m_pBrush->flatColor.red, 220);
    a0.Deselect();
    EXPECT_EQ(a0.m_pBrush->flatColor.red, 50);
    // Disabling deselects.
    a1.Select();
    a1.Disable();
    EXPECT_FALSE(a1.IsSelected());
    // Nothing takes over from the disabled button: a0 was deselected above and off cannot be
    // selected, so the container is left with no selection.
    EXPECT_EQ(Container2dSelected(a), -1);
    EXPECT_EQ(a.m_Container.GetSelectedButton(), nullptr);
}

TEST(CContainer2d, Navigation)
{
    C2dWorld w(1280, 720);
    ASSERT_TRUE(w.Ready());
    // Four buttons; e gives which are enabled, s the selected one; the answer and the selection after.
    struct SCase
    {
        // Character k belongs to button k, and '1' means enabled.
        char const* m_szEnabled;
        int m_iSelected;
        bool m_bLoop, m_bNext;
        // The answer is not the same as a changed selection: a walk that wraps round to the button
        // it started from may answer true with the selection unmoved.
        bool m_bAnswer;
        int m_iAfter;
    };
    // Two rows have the selected button as the only enabled one, with looping on, and differ on
    // purpose. In "1000" the walk leaves button 0, wraps and finds button 0 again as the first, so
    // it answers true. In "0001" it leaves button 3, wraps and meets only disabled buttons before
    // its starting point, so it answers false.
    SCase const aCases[] = {
        {"1111", 1, false, true, true, 2},
        {"1111", 3, false, true, false, 3},   // the last, no loop
        {"1111", 3, true, true, true, 0},     // loops to the first
        {"0111", 3, true, true, true, 1},     // the first enabled one
        {"1011", 0, false, true, true, 2},    // a disabled one skipped
        {"1000", 0, false, true, false, 0},   // all others disabled
        {"1000", 0, true, true, true, 0},     // the walk comes back to it as the first
        {"0001", 3, true, true, false, 3},
        {"1111", 0, false, false, false, 0},  // previous from the first, no loop
        {"1110", 0, true, false, true, 2},    // previous loops to the last enabled
        {"1111", 2, false, false, true, 1},
        {"1111", -1, true, true, false, -1},  // nothing selected
    };
    for (SCase const& r : aCases)
    {
        // Declared ahead of the container, so that the buttons are still alive when its destructor
        // unlinks them.
        CBillboardButton2d b[4];
        SContainer2d c;
        for (int i = 0; i < 4; ++i)
        {
            // The selected button of a row counts as enabled whatever its character says, as a
            // disabled one would refuse the selection.
            Container2dButton(b[i], 0.1f * float(i), r.m_szEnabled[i] == '1' || i == r.m_iSelected);
            c.m_Container.AddNode(&b[i]);
        }
        // Adding enabled buttons has left one of them selected. Every button is deselected and its
        // flags are rewritten, so each row starts from no selection, which the row with -1 needs
        // to keep.
        for (int i = 0; i < 4; ++i)
        {
            b[i].Deselect();
            b[i].m_u8Flags = r.m_szEnabled[i] == '1' || i == r.m_iSelected ? IKNode2d::c_u8Enabled : 0;
        }
        if (r.m_iSelected >= 0)
        {
            // This comes after the flags are written, because writing them would clear the
            // selected bit again.
            b[r.m_iSelected].Select();
        }
        r.m_bLoop ? c.m_Container.EnableButtonLoop() : c.m_Container.DisableButtonLoop();
        bool const bAnswer = r.m_bNext ? c.m_Container.NextButton() : c.m_Container.PreviousButton();
        EXPECT_EQ(bAnswer, r.m_bAnswer) << r.m_szEnabled << " " << r.m_iSelected << " " << r.m_bLoop << r.m_bNext;
        EXPECT_EQ(Container2dSelected(c), r.m_iAfter) << r.m_szEnabled << " " << r.m_iSelected;
    }

    // A selected button that is disabled (as data can hold it), alone with
    // disabled others and looping on: the walk ends.
    CBillboardButton2d b[2];
    SContainer2d c;
    for (CBillboardButton2d& r : b)
    {
        Container2dButton(r, 0.5f, false);
        // The nodes go straight into the scene, past the container's AddNode, so that the test
        // alone decides their flags.
        c.m_Buttons.AddNode(&r);
    }
    // Selected without being enabled is a state Select() refuses to produce, so the bit is written
    // directly.
    b[0].m_u8Flags = IKNode2d::c_u8Selected;
    c.m_Container.EnableButtonLoop();
    // With no enabled button to land on, a looping walk that waited only for one would go round
    // forever; it has to notice its own start as well.
    EXPECT_FALSE(c.m_Container.NextButton());
    EXPECT_FALSE(c.m_Container.PreviousButton());
}

TEST(CContainer2d, OrderBoxAndDrawing)
{
    C2dWorld w(1280, 720);
    ASSERT_TRUE(w.Ready());
    CBillboardButton2d b0, b1, picture;
    SContainer2d c;
    CBox2D box;
    // An empty container gives an inverted box, minimum 1 and maximum 0. Taking the minimum and
    // maximum of it with a member's box inside 0 to 1 yields just that member's box, for example
    // min(1, 0.15) = 0.15 and max(0, 0.85) = 0.85.
    c.m_Container.GetBoundingBox(box);
    EXPECT_EQ(box.m_fMinX, 1.0f);
    EXPECT_EQ(box.m_fMinY, 1.0f);
    EXPECT_EQ(box.m_fMaxX, 0.0f);
    EXPECT_EQ(box.m_fMaxY, 0.0f);
    EXPECT_EQ(c.m_Container.GetFirstObject(), nullptr);

    Container2dButton(b0, 0.2f);
    Container2dButton(b1, 0.4f);
    Container2dButton(picture, 0.8f);
    // The kind has to be changed before AddNode, which chooses the scene by it.
    picture.m_u8Kind = 0;  // not a button: the other scene
    picture.m_vPos.y = 0.9f;
    // The picture is added first but still comes last below, since container order puts every
    // button ahead of the other nodes.
    c.m_Container.AddNode(&picture);
    c.m_Container.AddNode(&b0);
    c.m_Container.AddNode(&b1);
    EXPECT_EQ(c.m_Container.ButtonsCount(), 2u);
    EXPECT_EQ(c.m_Container.NonButtonCount(), 1u);
    EXPECT_EQ(c.m_Container.Count(), 3u);
    EXPECT_EQ(c.m_Container.GetFirstObject(), &b0);
    // This step crosses from the last node of the button scene to the first of the other scene;
    // the step back from the picture crosses the same border.
    EXPECT_EQ(c.m_Container.GetNextObject(&b1), &picture);
    EXPECT_EQ(c.m_Container.GetNextObject(&picture), nullptr);
    EXPECT_EQ(c.m_Container.GetPreviousObject(&picture), &b1);
    EXPECT_EQ(c.m_Container.GetPreviousObject(&b0), nullptr);
    EXPECT_EQ(c.m_Container.GetLastObject(), &picture);
    // A node that belongs to neither scene has no neighbours, and a null node is treated alike.
    CBillboardButton2d stranger;
    EXPECT_EQ(c.m_Container.GetNextObject(&stranger), nullptr);
    EXPECT_EQ(c.m_Container.GetNextObject(nullptr), nullptr);

    // The box spans the members: x 0.15 to 0.85, y 0.45 to 0.95 (top-anchored picture at 0.9 reaches 0.8).
    b0.m_u8VAnchor = b1.m_u8VAnchor = picture.m_u8VAnchor = 1;
    b0.m_u8HAnchor = b1.m_u8HAnchor = picture.m_u8HAnchor = 1;
    c.m_Container.GetBoundingBox(box);
    EXPECT_NEAR(box.m_fMinX, 0.15f, 1e-6f);
    EXPECT_NEAR(box.m_fMaxX, 0.85f, 1e-6f);
    EXPECT_NEAR(box.m_fMinY, 0.45f, 1e-6f);
    EXPECT_NEAR(box.m_fMaxY, 0.95f, 1e-6f);
    // One member of each scene is checked, so a Scale that reached only the buttons would fail:
    // the width goes from 0.1 to 0.2 in both.
    c.m_Container.Scale(CVector2{2.0f, 1.0f});
    EXPECT_FLOAT_EQ(picture.m_vSize.x, 0.2f);
    EXPECT_FLOAT_EQ(b1.m_vSize.x, 0.2f);

    EXPECT_TRUE(c.m_Container.HideAll());
    // Hiding works through the nodes' enabled state, so a hidden member reports itself as
    // disabled.
    EXPECT_FALSE(b0.IsEnabled() || picture.IsEnabled());
    EXPECT_TRUE(c.m_Container.ShowAll());
    EXPECT_TRUE(b0.IsEnabled() && picture.IsEnabled());
    EXPECT_TRUE(c.m_Container.RenderContainer(nullptr));
    c.m_Container.m_u8Flags = 0;
    EXPECT_FALSE(c.m_Container.RenderContainer(nullptr));
    // RemoveNode hands back the node it took out, whichever of the two scenes held it. The button
    // b0 is left for the fixture's destructor to unlink.
    EXPECT_EQ(c.m_Container.RemoveNode(&picture), &picture);
    EXPECT_EQ(c.m_Container.RemoveNode(&b1), &b1);
}

// A container that logs its drawing and reaches, for the 2D pass.
class CContainer2dLogged : public CContainer2d
{
public:
    // Neither override calls the base class, so a container leaves exactly one line in the log for
    // each call and its scenes are not visited. The name must not be null, as a std::string cannot
    // be made from a null pointer.
    void Render(IKTime*) override { m_pLog->push_back("render " + std::string(GetName())); }
    void RecursiveNodeReach(unsigned char a_u8Code, void*) override
    {
        // std::to_string promotes the byte to int, so code 3 is logged as the digit "3" and not as
        // a character.
        m_pLog->push_back("reach " + std::string(GetName()) + " " + std::to_string(a_u8Code));
    }
    // Null until a test sets it; a container without a log must not be drawn or reached.
    std::vector<std::string>* m_pLog = nullptr;
};

TEST(CMenuManager, ContainersByNameAndThePass)
{
    C2dWorld w(1280, 720);
    ASSERT_TRUE(w.Ready());
    std::vector<std::string> log;
    CScene2d containers;
    CMenuManager menu;
    menu.m_pContainers = &containers;
    CContainer2dLogged unnamed, main, options;
    main.SetName("Main");
    options.SetName("Options");
    options.SetName(nullptr);  // keeps the name
    for (CContainer2dLogged* p : {&unnamed, &main, &options})
    {
        p->m_pLog = &log;
        p->m_u8Flags = IKNode2d::c_u8Enabled;
        menu.AddContainer(p);
    }
    unnamed.m_pLog = nullptr;
    // The lookup ignores case: "MAIN" finds the container named "Main".
    EXPECT_EQ(menu.GetContainer("MAIN"), &main) << "a node without a name is passed over";
    EXPECT_EQ(menu.GetContainer("options"), &options);
    EXPECT_EQ(menu.GetContainer("none"), nullptr);
    // The unsigned index picks the overload by position, and position 1 is the second container
    // added, behind the unnamed one.
    EXPECT_EQ(menu.GetContainer(1u), &main);
    EXPECT_FALSE(menu.IsMessageBoxShown());
    // The manager has no message box, so showing it has no effect and it is still reported as not
    // shown.
    menu.ShowMessageBox();
    EXPECT_FALSE(menu.IsMessageBoxShown());
    // The unnamed container has to leave before the pass is run, since its overrides would use a
    // null name and a null log.
    EXPECT_EQ(menu.RemoveContainer(&unnamed), &unnamed);

    // The 2D pass: back scene, menu manager, main scene, text boxes.
    CManager2d& m = *w.m_pManager;
    CScene2d back, mainScene, boxes;
    CContainer2dLogged b, s, t;
    b.SetName("back");
    s.SetName("main scene");
    t.SetName("text box");
    for (CContainer2dLogged* p : {&b, &s, &t})
    {
        p->m_pLog = &log;
    }
    back.AddNode(&b);
    mainScene.AddNode(&s);
    boxes.AddNode(&t);
    m.m_pBackScene = &back;
    m.m_pMainScene = &mainScene;
    m.m_pTextBoxScene = &boxes;
    m.m_pMenuManager = &menu;
    // Each pass is compared with a whole list, so the log is emptied before it.
    log.clear();
    m.Render(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"render back", "render main scene", "render text box"}))
        << "a disabled menu manager draws nothing";
    // Once enabled, the manager's containers are drawn between the back scene and the main scene,
    // in the order they were added.
    menu.Enable();
    log.clear();
    m.Render(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"render back", "render Main", "render Options", "render main scene",
                                             "render text box"}));
    log.clear();
    // The reach visits in another order than the drawing: main scene, text boxes, menu containers
    // and the back scene last. The code 3 arrives unchanged.
    m.RecursiveNodeReach(3, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"reach main scene 3", "reach text box 3", "reach Main 3",
                                             "reach Options 3", "reach back 3"}));
    // There is no message box to draw here, and that counts as success.
    EXPECT_TRUE(m.RenderMsgBox(nullptr));
    // These containers were declared after the scenes and so are destroyed before them; they are
    // unlinked first, or the scenes would be left holding dead nodes.
    for (CContainer2dLogged* p : {&main, &options})
    {
        containers.RemoveNode(p);
    }
    back.RemoveNode(&b);
    mainScene.RemoveNode(&s);
    boxes.RemoveNode(&t);
}

TEST(CColorTextButton2d, ReportsOnlyItsTextIdAndColoursItsText)
{
    C2dWorld w(1280, 720, {u"Play"});
    ASSERT_TRUE(w.Ready());
    CColorTextButton2d t;
    t.m_u8Kind = IKNode2d::c_u8KindButton;
    t.m_pLocManager = &w.m_Loc;
    t.m_pBrush = Lt2dBrushCreate();
    t.m_vBoxSize = CVector2{0.5f, 0.2f};
    t.m_fSizeFactor = 25.6f;
    t.SetColor(c_Container2dNormal);
    t.SetSelectColor(c_Container2dSelect);
    ASSERT_TRUE(t.SetFontId(0));
    // The test host logs objects by the names in this table, so the expected line below says
    // "button".
    w.m_W.m_Host.m_Names[&t] = "button";
    t.Enable();
    // The id is set while the button is enabled, which is when it is reported. The Disable and
    // Enable that follow add no second line, as the list compared below has exactly one entry.
    ASSERT_TRUE(t.SetTextId(0));
    t.Disable();
    t.Enable();
    EXPECT_EQ(w.m_W.m_Host.m_Texts, (std::vector<std::string>{"text id button 0 -1"}));
    t.Select();
    // Texts shown earlier are dropped, so the single entry checked below comes from this
    // RenderButton call.
    kgl::Shown().clear();
    EXPECT_TRUE(t.RenderButton(nullptr));
    ASSERT_EQ(kgl::Shown().size(), 1u);
    EXPECT_EQ(kgl::Shown()[0].m_sText, "Play");
    EXPECT_EQ(kgl::Shown()[0].m_Colour.red, 200);
    t.Deselect();
    EXPECT_EQ(t.m_pBrush->flatColor.red, 10);
}

// ---- Stored forms ------------------------------------------------------------------------

// Objects a test's references name, saved and read back through one table.
struct SContainer2dFiles
{
    explicit SContainer2dFiles(std::vector<IKSerializable*> a_Objects) : m_Objects(std::move(a_Objects))
    {
        // Both interfaces point at this struct's own table, so a copy of the struct would still
        // refer to the original's objects.
        m_Saving.m_pObjects = &m_Objects;
        m_Loading.m_pObjects = &m_Objects;
        // Only saving is attached to the file here; the loading interface is passed to
        // LoadWithStream with each read.
        m_File.m_pSavingInterface = &m_Saving;
    }
    std::vector<IKSerializable*> m_Objects;
    kgl::C2dTestSaving m_Saving;
    kgl::C2dTestLoading m_Loading;
    CKTestMemFile m_File;
};

// Saves an object, loads the bytes into a fresh T and lets a_Check look at it, then saves that
// copy and demands identical bytes, which also catches fields the check leaves out. Last, each
// shortened stream must fail to load. For types with a node part, a_bNode makes the test write
// that part ahead of the object's own. The ASSERT macros leave only this function, so after a
// failure the calling test carries on.
template <class T>
void Container2dRoundTrip(C2dWorld& a_W, SContainer2dFiles& a_rFiles, bool a_bNode, T& a_rOriginal,
                          std::function<void(T&)> a_Check)
{
    kgl::SNode2dData node;
    node.m_u8Kind = IKNode2d::c_u8KindButton;
    // The selected bit is stored on purpose, so that the check after loading shows it was taken
    // over from the data.
    node.m_u8Flags = IKNode2d::c_u8Enabled | IKNode2d::c_u8Selected;
    if (a_bNode)
    {
        ASSERT_TRUE(kgl::WriteTestNode2d(&a_rFiles.m_File, node));
    }
    ASSERT_TRUE(kgl::SaveWithStream(&a_rFiles.m_File, a_rOriginal));
    auto const load = [&](T& a_rOut, std::vector<unsigned char> const& a_Bytes) {
        return kgl::LoadWithStream(
            a_W.m_W, a_Bytes, [&](IKFile* f) { return a_rOut.Load(f, eSerializationLevel); }, &a_rFiles.m_Loading);
    };
    std::vector<unsigned char> const bytes = a_rFiles.m_File.m_Bytes;
    T loaded;
    ASSERT_EQ(load(loaded, bytes), 1);
    a_Check(loaded);
    // Decided at compile time, so a T that is not a 2D node, such as the menu manager, needs no
    // m_u8Flags to compile.
    if constexpr (std::is_base_of_v<IKNode2d, T>)
    {
        EXPECT_TRUE(loaded.m_u8Flags & IKNode2d::c_u8Selected) << "the selected bit as stored";
    }
    CKTestMemFile again;
    again.m_pSavingInterface = &a_rFiles.m_Saving;
    if (a_bNode)
    {
        // The second file gets the same node part, as the comparison covers the whole stream.
        ASSERT_TRUE(kgl::WriteTestNode2d(&again, node));
    }
    ASSERT_TRUE(kgl::SaveWithStream(&again, loaded));
    EXPECT_EQ(again.m_Bytes, bytes);
    // Tries each prefix from one byte up to one byte short of the whole, so a read whose failure
    // goes unnoticed shows up at the length where it happens.
    for (size_t uLength = 1; uLength < bytes.size(); ++uLength)
    {
        // A fresh object for each length keeps what an earlier failed load left behind out of the
        // next try.
        T cut;
        EXPECT_NE(load(cut, std::vector<unsigned char>(bytes.begin(), bytes.begin() + long(uLength))), 1) << uLength;
    }
}

TEST(CContainer2d, StoredFormsRoundTrip)
{
    C2dWorld w(1280, 720, {u"Play"});
    ASSERT_TRUE(w.Ready());
    CScene2d buttons, others, containers;
    {
        SContainer2dFiles files({&buttons, &others, &w.m_Loc, &containers});
        CContainer2d c;
        c.SetName("Main");
        c.m_pButtons = &buttons;
        c.m_pOthers = &others;
        c.EnableButtonLoop();
        // T is named explicitly because it cannot be deduced from a lambda passed as
        // std::function; once T is fixed, the lambda converts.
        Container2dRoundTrip<CContainer2d>(w, files, true, c, [&](CContainer2d& r) {
            EXPECT_STREQ(r.GetName(), "Main");
            EXPECT_EQ(r.m_pButtons, &buttons);
            EXPECT_EQ(r.m_pOthers, &others);
            EXPECT_TRUE(r.IsButtonLoop());
        });
    }
    {
        // A null name is stored as an empty one; a negative length reads back as none.
        SContainer2dFiles files({&buttons, &others});
        // Both scene pointers stay null, so this round trip covers null references too.
        CContainer2d c;
        Container2dRoundTrip<CContainer2d>(w, files, true, c, [](CContainer2d& r) {
            ASSERT_NE(r.GetName(), nullptr);
            EXPECT_STREQ(r.GetName(), "");
        });
        std::vector<unsigned char> negative = files.m_File.m_Bytes;
        int16_t const i16None = -1;
        // Byte 28 is where the name's 16-bit length starts, right behind the node part, so this
        // offset has to follow if the size of the node part changes. The empty name has no
        // characters stored, so the fields after the length are still read from their places.
        std::memcpy(negative.data() + 28, &i16None, 2);
        CContainer2d none;
        ASSERT_EQ(kgl::LoadWithStream(
                      w.m_W, negative, [&](IKFile* f) { return none.Load(f, eSerializationLevel); }, &files.m_Loading),
                  1);
        EXPECT_EQ(none.GetName(), nullptr);
    }
    {
        SContainer2dFiles files({&containers});
        CMenuManager menu;
        menu.m_pContainers = &containers;
        menu.Enable();
        Container2dRoundTrip<CMenuManager>(w, files, false, menu, [&](CMenuManager& r) {
            EXPECT_EQ(r.m_pContainers, &containers);
            EXPECT_EQ(r.m_pMessageBox, nullptr);
            EXPECT_TRUE(r.IsEnabled());
        });
    }
    {
        SContainer2dFiles files({&w.m_Loc});
        CColorTextButton2d t;
        t.m_pLocManager = &w.m_Loc;
        t.m_pBrush = Lt2dBrushCreate();
        t.SetColor(c_Container2dNormal);
        t.SetSelectColor(c_Container2dSelect);
        // A single word, which is why the loaded button is expected to have a word count of 1.
        t.SetText("Play");
        Container2dRoundTrip<CColorTextButton2d>(w, files, true, t, [](CColorTextButton2d& r) {
            EXPECT_EQ(r.GetSelectColor(), c_Container2dSelect);
            EXPECT_EQ(r.m_Color, c_Container2dNormal);
            EXPECT_EQ(r.m_u32WordCount, 1u);
        });
    }
    {
        // An empty object table is enough, as this button is stored without naming another object.
        SContainer2dFiles files({});
        CBillboardButton2d b;
        Container2dButton(b);
        Container2dRoundTrip<CBillboardButton2d>(w, files, true, b, [](CBillboardButton2d& r) {
            EXPECT_EQ(r.GetSelectColor(), c_Container2dSelect);
            EXPECT_EQ(r.m_vSize.x, 0.1f);
            EXPECT_TRUE(r.m_bStretch);
        });
    }
}

// The container's stored order, written here: the name, the button scene,
// the other-node scene, the loop byte.
TEST(CContainer2d, LoadsEachFieldFromItsPlace)
{
    CScene2d buttons, others;
    // The table lists the other scene first, the reverse of the stored order, so the buttons are
    // reference 1 and the others 0. A load that ignored the stored numbers and took the objects in
    // table order would mix them up.
    std::vector<IKSerializable*> objects = {&others, &buttons};
    CKTestSavingInterface saving;
    saving.m_pObjects = &objects;
    CKTestLoadingInterface loading;
    loading.m_pObjects = &objects;
    CKTestMemFile file({}, &loading);
    file.m_pSavingInterface = &saving;
    kgl::SNode2dData node;
    node.m_u8Kind = 3;
    ASSERT_TRUE(kgl::WriteTestNode2d(&file, node));
    // The length counts the characters alone: four bytes of "Menu" follow and no terminator.
    int16_t const i16Length = 4;
    uint32_t const au32Scenes[2] = {1, 0};  // buttons, then others
    uint8_t const u8Loop = 1;
    file.Write(&i16Length, 2);
    file.Write("Menu", 4);
    file.Write(au32Scenes, 8);
    file.Write(&u8Loop, 1);
    // Writing has left the position at the end, so it is set back for the load to start at the
    // node part.
    file.m_uPosition = 0;
    CContainer2d c;
    ASSERT_EQ(c.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(c.m_u8Kind, 3);
    EXPECT_STREQ(c.GetName(), "Menu");
    EXPECT_EQ(c.m_pButtons, &buttons);
    EXPECT_EQ(c.m_pOthers, &others);
    EXPECT_TRUE(c.IsButtonLoop());
    // The load must use up the stream exactly; a field read with the wrong width would leave the
    // position elsewhere.
    EXPECT_EQ(file.m_uPosition, file.m_Bytes.size());
}
}  // namespace
